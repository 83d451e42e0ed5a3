#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/guarded.h"
#include "base/http_context.h"
#include "base/window_port.h"

namespace ui {

// What the main window shows of the forum: the statistics and announcements of the last fetch,
// and the announcement on show.
struct ForumValues {
  std::string ForumOnlineCount, ForumMemberCount, ForumNewestMember;
  std::vector<std::string> ForumAnnouncements;
  int AnnouncementIndex = 0;
  std::string AnnouncementUrl;
};

// The forum's statistics and announcements, read from its home page.
struct ForumNews {
  std::string online_count, member_count, newest_member;
  // Each the announcement's address, "======", then its title.
  std::vector<std::string> announcements;
};

inline constexpr std::string_view kAnnouncementSeparator = "======";
inline constexpr std::string_view kAnnouncementFailureText = "读取公告失败，请联系我们反馈该条信息";

// Reads the values off the home page (UTF-8). A value whose markers are missing is empty.
[[nodiscard]] ForumNews ParseForumHomePage(std::string_view page);

// FetchForumNews, run on a worker of its own (FetchForumNewsThread); the same fetch refreshes
// the statistics (RefreshForumStatistics, RefreshForumStatisticsThread): GETs the home page at the
// forum root without cookies and replaces the three statistics texts and the announcement list in
// one step (all empty when the page cannot be read). The position of the announcement on show is
// kept.
void FetchForumNews(base::HttpContext& http, const std::string& forum_root,
                    base::Guarded<ForumValues>& forum);
void StoreForumNews(base::Guarded<ForumValues>& forum, ForumNews news);

// The statistics line of 标签_提示.
[[nodiscard]] std::string FormatForumStatistics(const ForumValues& values);
// ShowForumStatistics: writes that line from the values stored now.
void ShowForumStatistics(const base::Guarded<ForumValues>& forum, base::WindowPort& port);

// What an announcement tick shows.
struct ShownAnnouncement {
  bool shown = false;  // false: no announcements, 标签70 got the failure text
  std::string url;     // what "查看公告" opens (AnnouncementUrl)
  std::string title;
};
// ShowNextAnnouncement: moves AnnouncementIndex on by one (back to 1 past the end), sets
// AnnouncementUrl and writes 标签70; with no announcements writes the failure text only.
ShownAnnouncement ShowNextAnnouncement(base::Guarded<ForumValues>& forum, base::WindowPort& port);

}  // namespace ui
