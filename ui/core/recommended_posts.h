#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "base/http_context.h"
#include "base/table.h"
#include "base/thread_host.h"

namespace ui {

// One recommended post: its title and the absolute address that opens it (empty when the page
// gave none that could be opened).
struct ForumPost {
  std::string title, link;
};

// The index of the recommended sections, relative to the forum root.
inline constexpr std::string_view kRecommendedIndexPath = "forum.php?gid=37";

// The section addresses on the index page (UTF-8), absolute, in page order; addresses that
// cannot be opened are left out.
[[nodiscard]] std::vector<std::string> ParseSectionIndexPage(std::string_view page,
                                                             std::string_view forum_root);
// The posts on a section page (UTF-8), in page order.
[[nodiscard]] std::vector<ForumPost> ParseSectionPage(std::string_view page,
                                                      std::string_view forum_root);

// LoadForumSectionThreads: GETs one section page without cookies and reads its posts.
[[nodiscard]] std::vector<ForumPost> LoadForumSectionThreads(base::HttpContext& http,
                                                             const std::string& forum_root,
                                                             const std::string& section_url);

// Fills 超级列表框_精品推荐 (columns 序号, 标题, 链接) from the recommended sections, one load at a
// time: Refresh clears the table, stops the load that is still running and starts a new one on
// a worker, without waiting for either. Rows of a stopped load never reach the table, so a
// refresh never shows rows of two loads. After its sections a load that was not stopped runs the
// version check, and `on_update_published` with the forum root when the forum publishes another
// version (on the worker).
//
// The window thread owns the loader; the destructor stops its loads and waits for them, so
// nothing the worker uses goes before it.
class RecommendedPostsLoader {
 public:
  RecommendedPostsLoader(base::ThreadHost& threads, base::HttpContext& http, base::Table& table,
                         std::function<void(const std::string& forum_root)> on_update_published);
  RecommendedPostsLoader(const RecommendedPostsLoader&) = delete;
  RecommendedPostsLoader& operator=(const RecommendedPostsLoader&) = delete;
  ~RecommendedPostsLoader();

  // LoadRecommendedPosts, started anew.
  void Refresh(std::string forum_root);
  // Waits until no load of this loader is running; true when none is left.
  bool WaitUntilIdle(std::chrono::milliseconds deadline);

 private:
  // A stop also ends the request in flight (the host's token is the thread's own).
  void Load(const std::stop_token& stop, std::uint64_t generation, const std::string& forum_root);
  // Appends the posts when the load is still the current one; numbering follows the table.
  bool Append(std::uint64_t generation, const std::vector<ForumPost>& posts);

  base::ThreadHost& threads_;
  base::HttpContext& http_;
  base::Table& table_;
  std::function<void(const std::string& forum_root)> on_update_published_;

  std::mutex mutex_;  // the generation and the table's rows change together under it
  std::uint64_t generation_ = 0;
  std::vector<base::Worker> loads_;  // window thread only
};

}  // namespace ui
