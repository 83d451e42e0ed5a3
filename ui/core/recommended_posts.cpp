/*
 * Fills the post table from the forum's recommended sections. Regexes pick section addresses out
 * of the index page and title and link pairs out of each section page. A worker started by Refresh
 * appends each section's posts as it fetches them. A generation number, raised under the mutex
 * together with the table clear, lets Append refuse posts from a superseded load. loads_ keeps the
 * workers so that the destructor and WaitUntilIdle can join them.
 */
#include "ui/core/recommended_posts.h"

#include "base/regex_matcher.h"
#include "base/tables.h"
#include "ui/core/forum_page.h"
#include "ui/core/update_check.h"

namespace ui {
namespace {

// Capture 1 is the href of a link inside an h2 heading; \S+ stops at whitespace, so the address is
// never split.
constexpr std::string_view kSectionPattern = R"re(<h2><a href="(\S+)">)re";
// Capture 1 is the post's href and capture 2 its title text.
constexpr std::string_view kPostPattern =
    R"re( <a href="(\S+)" ?onclick="atarget\(this\)" ?class="s xst">(.*)</a>)re";

}  // namespace

std::vector<std::string> ParseSectionIndexPage(std::string_view page, std::string_view forum_root) {
  std::vector<std::string> sections;
  base::RegexMatcher matcher;
  if (!matcher.Match(kSectionPattern, page)) return sections;
  // Match indexes run from 1; a match whose address cannot be resolved adds nothing.
  for (int i = 1; i <= matcher.GetMatchCount(); ++i) {
    if (auto url = ResolveForumAddress(forum_root, matcher.GetSubMatchText(i, 1)))
      sections.push_back(std::move(*url));
  }
  return sections;
}

std::vector<ForumPost> ParseSectionPage(std::string_view page, std::string_view forum_root) {
  std::vector<ForumPost> posts;
  base::RegexMatcher matcher;
  if (!matcher.Match(kPostPattern, page)) return posts;
  for (int i = 1; i <= matcher.GetMatchCount(); ++i) {
    posts.push_back(ForumPost{
        .title = matcher.GetSubMatchText(i, 2),
        .link = ResolveForumAddress(forum_root, matcher.GetSubMatchText(i, 1)).value_or("")});
  }
  return posts;
}

std::vector<ForumPost> LoadForumSectionThreads(base::HttpContext& http,
                                               const std::string& forum_root,
                                               const std::string& section_url) {
  return ParseSectionPage(FetchForumPage(http, section_url, PageCharset::Gbk), forum_root);
}

RecommendedPostsLoader::RecommendedPostsLoader(
    base::ThreadHost& threads, base::HttpContext& http, base::Table& table,
    std::function<void(const std::string&)> on_update_published)
    : threads_(threads),
      http_(http),
      table_(table),
      on_update_published_(std::move(on_update_published)) {}

RecommendedPostsLoader::~RecommendedPostsLoader() {
  // Each load reads this loader: all are asked to stop, then waited for.
  for (const base::Worker& load : loads_) load.RequestStop();
  // Each join is limited to 30 seconds, so a stuck request cannot hold the destructor forever.
  for (const base::Worker& load : loads_) threads_.Join(load.Id(), std::chrono::seconds(30));
}

void RecommendedPostsLoader::Refresh(std::string forum_root) {
  std::uint64_t generation = 0;
  {
    std::lock_guard lock(mutex_);
    // The increment and the clear share the lock, so an old load's Append lands either before the
    // clear or not at all.
    generation = ++generation_;
    table_.DeleteAllRows();
  }
  // Finished workers are dropped so loads_ does not grow with every refresh; the ones still
  // running are then asked to stop.
  std::erase_if(loads_, [&](const base::Worker& load) { return !threads_.IsRunning(load.Id()); });
  for (const base::Worker& load : loads_) load.RequestStop();
  // Without a thread the list stays empty until the next refresh.
  base::Worker load = threads_.Start(
      "recommended posts", [this, generation, root = std::move(forum_root)](std::stop_token stop) {
        Load(stop, generation, root);
      });
  // A worker that failed to start is not kept.
  if (load) loads_.push_back(std::move(load));
}

bool RecommendedPostsLoader::WaitUntilIdle(std::chrono::milliseconds deadline) {
  // One deadline covers all joins: with 100 ms and a first join that takes 70 ms, the second gets
  // about 30 ms, and never less than zero.
  const auto until = std::chrono::steady_clock::now() + deadline;
  for (const base::Worker& load : loads_) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    if (!threads_.Join(load.Id(), std::max(left, std::chrono::milliseconds(0)))) return false;
  }
  // Cleared only when every join succeeded, so a load that timed out can still be waited on later.
  loads_.clear();
  return true;
}

void RecommendedPostsLoader::Load(const std::stop_token& stop, std::uint64_t generation,
                                  const std::string& forum_root) {
  const auto index = ResolveForumAddress(forum_root, kRecommendedIndexPath);
  if (index) {
    const auto sections =
        ParseSectionIndexPage(FetchForumPage(http_, *index, PageCharset::Gbk), forum_root);
    for (const std::string& section : sections) {
      if (stop.stop_requested()) return;
      // Append returns false once a newer refresh has raised the generation, and the load then
      // ends without fetching more sections.
      if (!Append(generation, LoadForumSectionThreads(http_, forum_root, section))) return;
    }
  }
  if (stop.stop_requested()) return;
  // The callback runs on the worker, only for a result of 2 and only if no stop came during the
  // check.
  if (CheckForUpdate(http_, forum_root) == 2 && !stop.stop_requested() && on_update_published_)
    on_update_published_(forum_root);
}

bool RecommendedPostsLoader::Append(std::uint64_t generation, const std::vector<ForumPost>& posts) {
  std::lock_guard lock(mutex_);
  if (generation != generation_) return false;
  for (const ForumPost& post : posts)
    table_.AppendRow(
        base::CellsByName({{base::post_list::kNumber, std::to_string(table_.RowCount() + 1)},
                           {base::post_list::kTitle, post.title},
                           {base::post_list::kLink, post.link}}));
  return true;
}

}  // namespace ui
