#include "ui/forum_features.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>

#include "base/app_state.h"
#include "ui/about_window.h"
#include "ui/core/desktop_shortcut.h"
#include "ui/core/feedback.h"
#include "ui/core/forum_news.h"
#include "ui/core/forum_page.h"
#include "ui/core/page_hints.h"
#include "ui/core/recommended_posts.h"
#include "ui/core/updater_launcher.h"
#include "ui/feedback_window.h"
#include "ui/main_window.h"
#include "ui/open_in_browser.h"

namespace ui {

ForumFeatures::ForumFeatures(MainWindow& window)
    : QObject(&window),
      window_(window),
      app_(window.app()),
      news_(std::make_shared<base::Guarded<ForumValues>>()),
      updater_(std::make_shared<UpdaterLauncher>(app_.paths.program_dir,
                                                 window.options().updater_archive, app_.port)),
      feedback_(std::make_shared<FeedbackClient>(app_.http)) {
  // The program's start fetches the news before the window shows them.
  StartNewsFetch();
  posts_ = std::make_unique<RecommendedPostsLoader>(
      app_.threads, app_.http, app_.tables.超级列表框_精品推荐,
      [updater = updater_](const std::string& root) { (void)updater->Start(root); });
  WireControls();
}

ForumFeatures::~ForumFeatures() {
  // The windows opened from here use the program's state; they go with the main window.
  delete feedback_window_;
  delete about_window_;
  posts_.reset();  // stops its loads and waits for them
}

const FeedbackClient& ForumFeatures::Feedback() const { return *feedback_; }

std::string ForumFeatures::ForumRoot() const { return app_.settings.forum_root; }

void ForumFeatures::WireControls() {
  connect(window_.Control<QTimer>(QStringLiteral("时钟1")), &QTimer::timeout, this,
          &ForumFeatures::OnForumTimer);
  connect(window_.Control<QTimer>(QStringLiteral("时钟_公告")), &QTimer::timeout, this,
          &ForumFeatures::OnAnnouncementTimer);
  window_.WireButton("超级按钮1", [this] { OpenForumAddress(news_->Get().AnnouncementUrl); });
  window_.WireButton("图形按钮1", [this] { OpenWebsite(); });

  QTreeView* posts = window_.List("超级列表框_精品推荐");
  connect(posts, &QTreeView::clicked, this,
          [this] { ApplyPostAction(OnPostClicked(SelectedPost())); });
  connect(posts, &QTreeView::doubleClicked, this,
          [this] { ApplyPostAction(OnPostOpened(SelectedPost())); });
  window_.WireMenuItem("精品推荐", "打开链接",
                       [this] { ApplyPostAction(OnPostOpened(SelectedPost())); });
  window_.WireMenuItem("精品推荐", "复制标题",
                       [this] { ApplyPostAction(OnPostTitleCopied(SelectedPost())); });
  window_.WireMenuItem("精品推荐", "复制链接",
                       [this] { ApplyPostAction(OnPostLinkCopied(SelectedPost())); });
  window_.WireMenuItem("精品推荐", "刷新内容", [this] { LoadRecommendedPosts(); });
  window_.WireMenuItem("精品推荐", "查看更多", [this] { OpenForumAddress(kRecommendedIndexPath); });

  window_.WireMenuItem("设置", "意见反馈", [this] { ShowFeedbackWindow(); });
  window_.WireMenuItem("设置", "使用教程", [this] { OpenForumAddress(kTutorialPath); });
  window_.WireMenuItem("设置", "快捷方式", [this] { CreateShortcut(); });
  window_.WireMenuItem("设置", "检测更新", [this] { StartUpdater(); });
  window_.WireMenuItem("设置", "官方网站", [this] { OpenWebsite(); });
  window_.WireMenuItem("设置", "关于我们", [this] { ShowAboutWindow(); });
}

void ForumFeatures::ShowNewsAtStart() {
  news_->Update([](ForumValues& v) { v.AnnouncementIndex = 0; });
  (void)ShowNextAnnouncement(*news_, app_.port);
  ShowForumStatistics(*news_, app_.port);
}

void ForumFeatures::LoadRecommendedPosts() { posts_->Refresh(ForumRoot()); }

void ForumFeatures::StartNewsFetch() {
  base::AppState& app = app_;
  // Runs on by itself, in the forum's lane: a forum that does not answer holds one worker, not
  // one per tick. A fetch that cannot start or wait there now is made on the next tick.
  (void)app_.forum.Post([&app, root = ForumRoot(), news = news_](std::stop_token) {
    FetchForumNews(app.http, root, *news);
  });
}

void ForumFeatures::OnForumTimer() {
  // The line shows the values of the previous fetch; this fetch serves the next tick. Showing
  // them reads memory only, so it needs no worker of its own.
  ShowForumStatistics(*news_, app_.port);
  StartNewsFetch();
}

void ForumFeatures::OnAnnouncementTimer() { (void)ShowNextAnnouncement(*news_, app_.port); }

void ForumFeatures::OpenForumAddress(std::string_view address) const {
  if (const auto url = ResolveForumAddress(ForumRoot(), address)) OpenInBrowser(*url);
}

void ForumFeatures::OpenWebsite() const {
  if (const auto url = ResolveForumAddress("", app_.settings.website_root)) OpenInBrowser(*url);
}

std::vector<std::string> ForumFeatures::SelectedPost() const {
  const int row = window_.SelectedRow("超级列表框_精品推荐");
  if (row < 0) return {};
  const auto cells = app_.tables.超级列表框_精品推荐.GetRow(row);
  return cells ? cells->cells : std::vector<std::string>{};
}

void ForumFeatures::ApplyPostAction(const PostListAction& action) {
  if (action.clipboard)
    QGuiApplication::clipboard()->setText(QString::fromStdString(*action.clipboard));
  if (action.open_url) OpenInBrowser(*action.open_url);
  if (action.status) app_.port.SetText(base::Controls::标签_提示, *action.status);
}

void ForumFeatures::CreateShortcut() {
  const std::filesystem::path program = QCoreApplication::applicationFilePath().toStdString();
  const bool made = CreateDesktopShortcut(DesktopFolder(), program);
  app_.port.SetText(base::Controls::标签_提示,
                    std::string(made ? kShortcutCreatedText : kShortcutFailedText));
}

void ForumFeatures::StartUpdater() {
  // It writes files and starts a program: never on the window thread.
  // Runs on by itself: it ends by starting the updater program.
  if (app_.threads
          .Start("updater", [updater = updater_,
                             root = ForumRoot()](std::stop_token) { (void)updater->Start(root); })
          .Release() == 0)
    app_.port.SetText(base::Controls::标签_提示, kWorkerRefusedText);
}

void ForumFeatures::ShowFeedbackWindow() {
  if (feedback_window_ == nullptr)
    feedback_window_ = new FeedbackWindow(app_, feedback_, ForumRoot());
  feedback_window_->show();
  feedback_window_->raise();
  feedback_window_->activateWindow();
}

void ForumFeatures::ShowAboutWindow() {
  if (about_window_ == nullptr) about_window_ = new AboutWindow(app_.settings.website_root);
  about_window_->show();
  about_window_->raise();
  about_window_->activateWindow();
}

}  // namespace ui
