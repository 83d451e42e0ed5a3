// A page of the maker's forum, as every reader of it takes one: the first line is the reply's
// header block, the rest its body.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/encoding.h"
#include "ui/core/feedback.h"
#include "ui/core/forum_news.h"
#include "ui/core/forum_page.h"
#include "ui/core/recommended_posts.h"
#include "ui/core/update_check.h"

namespace {

bool IsUtf8(std::string_view text) { return base::SanitizeUtf8(text) == text; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t line_end = input.find('\n');
  const std::string_view headers = input.substr(0, line_end);
  const std::string_view body =
      line_end == std::string_view::npos ? std::string_view() : input.substr(line_end + 1);
  constexpr std::string_view root = "https://bbs.example.com";

  for (const ui::PageCharset fallback : {ui::PageCharset::Gbk, ui::PageCharset::Utf8}) {
    const std::string page = ui::DecodeForumPage(body, headers, fallback);
    if (!IsUtf8(page)) std::abort();

    const ui::ForumNews news = ui::ParseForumHomePage(page);
    for (const std::string& entry : news.announcements)
      if (entry.find(ui::kAnnouncementSeparator) == std::string::npos) std::abort();
    // Whatever a page holds, what is opened or fetched from it is a web address.
    for (const std::string& section : ui::ParseSectionIndexPage(page, root))
      if (!ui::ResolveForumAddress("", section)) std::abort();
    for (const ui::ForumPost& post : ui::ParseSectionPage(page, root))
      if (!post.link.empty() && !ui::ResolveForumAddress("", post.link)) std::abort();
    (void)ui::ResolveForumAddress(root, page);
    (void)ui::ParsePublishedVersion(page);
    (void)ui::ParseFeedbackFormHash(page);
    (void)ui::FeedbackReplyShowsThread(page, "标题");
  }
  return 0;
}
