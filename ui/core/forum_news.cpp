/*
 * Reads the forum's home page into statistics and announcements, stores them in the shared forum
 * values, and turns those values into the status line and the rotating announcement label.
 * FetchForumNews resolves the root, fetches the page with GBK as the fallback charset and parses
 * it. StoreForumNews then swaps all four fields in a single Update. ShowNextAnnouncement reads the
 * list under the same guard and advances AnnouncementIndex, which a fetch leaves untouched.
 */
#include "ui/core/forum_news.h"

#include "base/regex_matcher.h"
#include "base/text.h"
#include "ui/core/forum_page.h"

namespace ui {
namespace {

// Group 1 is the link's href and group 2 its text; the text group is optional, so a link with no
// text gives an empty title.
constexpr std::string_view kAnnouncementPattern =
    R"re(href="(\S+)" target="_blank" class="xi2">(.[^\<]*)?\</a>)re";

}  // namespace

ForumNews ParseForumHomePage(std::string_view page) {
  ForumNews news;
  news.online_count = base::GetTextBetween(page, "- 总计 <strong>", "</strong>");
  news.member_count = base::GetTextBetween(page, "会员: <em>", "</em>");
  // The name is the link text inside the welcome paragraph, so the "xi2\">" marker is looked for
  // only within that paragraph.
  news.newest_member =
      base::GetTextBetween(base::GetTextBetween(page, "欢迎新会员: ", "</p>"), "xi2\">", "</a>");
  // Announcement links are matched only inside this list, so links of the same class elsewhere on
  // the page are not taken.
  const std::string block = base::GetTextBetween(page, "<ul id=\"anc", "</ul>");
  base::RegexMatcher matcher;
  if (!block.empty() && matcher.Match(kAnnouncementPattern, block)) {
    // Matches are numbered from 1; each entry joins address and title with the separator, which
    // ShowNextAnnouncement splits again.
    for (int i = 1; i <= matcher.GetMatchCount(); ++i) {
      news.announcements.push_back(matcher.GetSubMatchText(i, 1) +
                                   std::string(kAnnouncementSeparator) +
                                   matcher.GetSubMatchText(i, 2));
    }
  }
  return news;
}

void StoreForumNews(base::Guarded<ForumValues>& forum, ForumNews news) {
  forum.Update([&](ForumValues& values) {
    values.ForumOnlineCount = std::move(news.online_count);
    values.ForumMemberCount = std::move(news.member_count);
    values.ForumNewestMember = std::move(news.newest_member);
    values.ForumAnnouncements = std::move(news.announcements);
  });
}

void FetchForumNews(base::HttpContext& http, const std::string& forum_root,
                    base::Guarded<ForumValues>& forum) {
  const auto url = ResolveForumAddress(forum_root, "/");
  // A root that does not resolve gives an empty page, which parses to empty values, so the stored
  // values are still replaced.
  const std::string page = url ? FetchForumPage(http, *url, PageCharset::Gbk) : std::string();
  StoreForumNews(forum, ParseForumHomePage(page));
}

std::string FormatForumStatistics(const ForumValues& values) {
  return "会员总数：" + values.ForumMemberCount + " 人；在线人数：" + values.ForumOnlineCount +
         " 位；让我们以雷鸣般的掌声欢迎新会员：" + values.ForumNewestMember + " 的加入";
}

void ShowForumStatistics(const base::Guarded<ForumValues>& forum, base::WindowPort& port) {
  port.SetText(base::Controls::标签_提示, FormatForumStatistics(forum.Get()));
}

ShownAnnouncement ShowNextAnnouncement(base::Guarded<ForumValues>& forum, base::WindowPort& port) {
  ShownAnnouncement shown = forum.Update([](ForumValues& values) {
    ShownAnnouncement next;
    const int count = static_cast<int>(values.ForumAnnouncements.size());
    if (count == 0) return next;
    // The index is 1-based: with 3 announcements, 0 becomes 1 and 3 wraps to 1; a negative index,
    // or one left past the end of a shorter new list, restarts at 1.
    values.AnnouncementIndex = values.AnnouncementIndex + 1 > count || values.AnnouncementIndex < 0
                                   ? 1
                                   : values.AnnouncementIndex + 1;
    const std::string& entry = values.ForumAnnouncements[values.AnnouncementIndex - 1];
    next.shown = true;
    next.url = base::GetTextBefore(entry, kAnnouncementSeparator);
    next.title = base::GetTextAfterLast(entry, kAnnouncementSeparator);
    values.AnnouncementUrl = next.url;
    return next;
  });
  // The label is written after Update returns, so the guard is not held during the window call.
  port.SetText(base::Controls::标签70,
               shown.shown ? shown.title : std::string(kAnnouncementFailureText));
  return shown;
}

}  // namespace ui
