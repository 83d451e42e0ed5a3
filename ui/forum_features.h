#pragma once

#include <QObject>
#include <QPointer>
#include <memory>
#include <string>

#include "base/guarded.h"
#include "ui/core/forum_news.h"
#include "ui/core/post_list_actions.h"

namespace base {
class AppState;
}

namespace ui {

class AboutWindow;
class FeedbackClient;
class FeedbackWindow;
class MainWindow;
class RecommendedPostsLoader;
class UpdaterLauncher;

// The main window's side of the maker's forum and site: the news on the first page and the
// status line, the recommended-post list of the help page and its menu, the settings menu's
// links, the desktop shortcut, the updater start, the about box and the feedback window. Every
// read of the forum runs on a worker; the window thread only shows what came back.
//
// Lives as long as the main window; its destructor stops the post loads and closes the windows
// it opened. The news, the updater and the feedback client are shared with the workers that use
// them.
class ForumFeatures : public QObject {
  Q_OBJECT

 public:
  explicit ForumFeatures(MainWindow& window);
  ~ForumFeatures() override;

  // The start: the first announcement (or its failure text) and the statistics line from what
  // the start's fetch has stored by now.
  void ShowNewsAtStart();
  // The recommended posts and, after them, the version check, on a worker
  // (LoadRecommendedPostsThread).
  void LoadRecommendedPosts();

  // 时钟1: the statistics line from the last fetch, then a fetch for the next tick.
  void OnForumTimer();
  // 时钟_公告.
  void OnAnnouncementTimer();

  // The forum's values as the first page shows them now.
  [[nodiscard]] ForumValues News() const { return news_->Get(); }
  [[nodiscard]] const FeedbackClient& Feedback() const;

 private:
  void WireControls();
  // The news of the forum's home page, on a worker.
  void StartNewsFetch();
  // Opens an address of the forum (relative ones under its root) in the browser, when it is a
  // web address.
  void OpenForumAddress(std::string_view address) const;
  void OpenWebsite() const;
  void ApplyPostAction(const PostListAction& action);
  [[nodiscard]] std::vector<std::string> SelectedPost() const;
  void CreateShortcut();
  void StartUpdater();
  void ShowFeedbackWindow();
  void ShowAboutWindow();
  [[nodiscard]] std::string ForumRoot() const;

  MainWindow& window_;
  base::AppState& app_;
  const std::shared_ptr<base::Guarded<ForumValues>> news_;
  std::shared_ptr<UpdaterLauncher> updater_;
  std::shared_ptr<FeedbackClient> feedback_;
  std::unique_ptr<RecommendedPostsLoader> posts_;
  QPointer<FeedbackWindow> feedback_window_;
  QPointer<AboutWindow> about_window_;
};

}  // namespace ui
