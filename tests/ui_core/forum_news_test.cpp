/*
 * Tests the forum news shown in the main window. FetchForumNews GETs the forum home page without
 * cookies and reads the online count, member count, newest member and announcements into a Guarded
 * ForumValues. Fields are replaced, or emptied when the page fails or lacks its markers, and
 * AnnouncementIndex is kept. ShowForumStatistics turns the stored counts into the 标签_提示 line.
 * ShowNextAnnouncement steps through the stored entries into 标签70 and AnnouncementUrl.
 * StoreForumNews swaps in new entries, and a later show restarts from the first entry when the
 * index runs past the new end.
 */
#include "ui/core/forum_news.h"

#include <gtest/gtest.h>

#include "base/reply_ceiling.h"
#include "forum_fixture.h"
#include "support/gzip.h"

namespace {

using testing_support::ForumFixture;
using testing_support::ScriptedReply;

// The parts of the forum's home page the news come from.
std::string HomePage(std::string_view announcements) {
  // Every case built from this page expects the same three statistics, 87 online, 10234 members
  // and 小青, taken from the chart paragraph and the online-count span.
  return std::string(
             "<div id=\"chart\"><p class=\"chart z\">今日: <em>3</em><span class=\"pipe\">|"
             "</span>会员: <em>10234</em><span class=\"pipe\">|</span>欢迎新会员: "
             "<em><a href=\"space-username-x.html\" target=\"_blank\" class=\"xi2\">"
             "小青</a></em></p></div>\n") +
         "<ul id=\"anc\">" + std::string(announcements) + "</ul>\n" +
         "<span class=\"xs1\">- 总计 <strong>87</strong> 人在线</span>";
}

// The page after enough blank lines to take it past the ceiling of a forum reply.
std::string PastTheCeiling(const std::string& page) {
  // Prepending kOutsideReplyCeiling newlines alone makes the reply longer than the ceiling, while
  // the markers stay intact after them.
  return std::string(base::kOutsideReplyCeiling, '\n') + page;
}

struct HomeCase {
  std::string name;
  ScriptedReply reply;
  std::string online, members, newest;
  std::vector<std::string> announcements;
};

class ForumNewsTest : public ::testing::TestWithParam<HomeCase> {};

// The values start with stale entries and index 1. After a fetch each of the four fields matches
// the case, even when that means empty, while the index is left at 1.
TEST_P(ForumNewsTest, ReadsStatisticsAndAnnouncements) {
  const HomeCase& c = GetParam();
  ForumFixture forum;
  forum.server.Reply("/", c.reply);
  base::Guarded<ui::ForumValues> values(ui::ForumValues{
      .ForumOnlineCount = "old", .ForumAnnouncements = {"old======old"}, .AnnouncementIndex = 1});

  ui::FetchForumNews(forum.http, forum.Root(), values);

  const ui::ForumValues got = values.Get();
  EXPECT_EQ(got.ForumOnlineCount, c.online);
  EXPECT_EQ(got.ForumMemberCount, c.members);
  EXPECT_EQ(got.ForumNewestMember, c.newest);
  EXPECT_EQ(got.ForumAnnouncements, c.announcements);
  EXPECT_EQ(got.AnnouncementIndex, 1);
}

// Each announcement is stored as href, six equals signs, then the link text. The second link's
// class is in capitals and is still read.
const std::string kTwo =
    "<li><a href=\"forum.php?mod=announcement&id=2#2\" target=\"_blank\" class=\"xi2\">新版本发布"
    "</a></li><li><a href=\"https://forum.example/t-9.html\" target=\"_blank\" class=\"XI2\">"
    "活动</a></li>";

// The cases cover a separator inside a title (kept whole), an empty title (trailing separator), a
// page without the markers, an HTTP 500, and pages past the ceiling, either plain or gzip-encoded.
// Every failure case leaves all fields empty.
INSTANTIATE_TEST_SUITE_P(
    Pages, ForumNewsTest,
    ::testing::Values(
        HomeCase{"GbkPage",
                 ForumFixture::GbkPage(HomePage(kTwo)),
                 "87",
                 "10234",
                 "小青",
                 {"forum.php?mod=announcement&id=2#2======新版本发布",
                  "https://forum.example/t-9.html======活动"}},
        // A page that says it is UTF-8 is not read as GBK.
        HomeCase{"DeclaredUtf8Page",
                 ScriptedReply{.body = HomePage(kTwo), .content_type = "text/html; charset=UTF-8"},
                 "87",
                 "10234",
                 "小青",
                 {"forum.php?mod=announcement&id=2#2======新版本发布",
                  "https://forum.example/t-9.html======活动"}},
        HomeCase{"TitleHoldingSeparator",
                 ForumFixture::GbkPage(
                     HomePage("<a href=\"a.html\" target=\"_blank\" class=\"xi2\">上======下</a>")),
                 "87",
                 "10234",
                 "小青",
                 {"a.html======上======下"}},
        HomeCase{"EmptyTitle",
                 ForumFixture::GbkPage(
                     HomePage("<a href=\"a.html\" target=\"_blank\" class=\"xi2\"></a>")),
                 "87",
                 "10234",
                 "小青",
                 {"a.html======"}},
        HomeCase{"MarkersMissing",
                 ForumFixture::GbkPage("<html><body>维护中</body></html>"),
                 "",
                 "",
                 "",
                 {}},
        HomeCase{"Unreachable", ScriptedReply{.status = 500, .body = ""}, "", "", "", {}},
        // A page past what a forum page may be is not read, although all it needs is in it.
        HomeCase{"PagePastTheCeiling",
                 ScriptedReply{.body = PastTheCeiling(HomePage(kTwo)),
                               .content_type = "text/html; charset=UTF-8"},
                 "",
                 "",
                 "",
                 {}},
        // The same from a few kilobytes of gzip: the ceiling counts the page as decoded.
        HomeCase{"GzipPagePastTheCeiling",
                 ScriptedReply{.body = testing_support::Gzip(PastTheCeiling(HomePage(kTwo))),
                               .headers = {{"Content-Encoding", "gzip"}},
                               .content_type = "text/html; charset=UTF-8"},
                 "",
                 "",
                 "",
                 {}}),
    [](const auto& info) { return info.param.name; });

TEST(ForumNewsRequest, IsAPlainGetWithoutCookiesAndKeepsNone) {
  ForumFixture forum;
  // The reply sets a cookie and WxCookies is filled before the request. This checks that neither
  // leaks into the request and that the session cookies are left as they were.
  forum.server.Reply("/", ScriptedReply{.body = "x", .headers = {{"Set-Cookie", "f=1; path=/"}}});
  forum.http.WxCookies.Set("wxuin=1; wxsid=abc");
  base::Guarded<ui::ForumValues> values;

  ui::FetchForumNews(forum.http, forum.Root(), values);

  const auto requests = forum.server.RequestsTo("/");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].host, ForumFixture::kForumHost);
  EXPECT_FALSE(requests[0].HasHeader("Cookie"));
  EXPECT_EQ(forum.http.WxCookies.Get(), "wxuin=1; wxsid=abc");
}

TEST(ForumNewsRequest, NoForumOrAnUnreachableOneEmptiesTheValues) {
  // An empty root, a port that refuses connections and a non-HTTPS scheme all clear the stored
  // member count and announcements.
  for (const std::string root : {"", "https://forum.wx.localhost:1", "ftp://forum.wx.localhost"}) {
    ForumFixture forum;
    base::Guarded<ui::ForumValues> values(
        ui::ForumValues{.ForumMemberCount = "5", .ForumAnnouncements = {"a======b"}});
    ui::FetchForumNews(forum.http, root, values);
    EXPECT_EQ(values.Get().ForumMemberCount, "") << root;
    EXPECT_TRUE(values.Get().ForumAnnouncements.empty()) << root;
  }
}

TEST(ForumStatistics, LineCarriesTheStoredValues) {
  ForumFixture forum;
  base::Guarded<ui::ForumValues> values(ui::ForumValues{
      .ForumOnlineCount = "87", .ForumMemberCount = "10234", .ForumNewestMember = "小青"});
  ui::ShowForumStatistics(values, forum.port);
  // The line is built only from the three stored values, with no request made.
  EXPECT_EQ(forum.port.Text(base::Controls::标签_提示),
            "会员总数：10234 人；在线人数：87 位；让我们以雷鸣般的掌声欢迎新会员：小青 的加入");
}

// Four ticks over three entries show 一, 二, 三, then 一 again. The URL each show returns is also the
// one stored.
TEST(Announcements, CycleThroughTheListAndRestartAfterAShorterOne) {
  ForumFixture forum;
  base::Guarded<ui::ForumValues> values(
      ui::ForumValues{.ForumAnnouncements = {"u1======一", "u2======二", "u3======三"}});
  std::vector<std::string> labels, urls;
  for (int tick = 0; tick < 4; ++tick) {
    const ui::ShownAnnouncement shown = ui::ShowNextAnnouncement(values, forum.port);
    labels.push_back(forum.port.Text(base::Controls::标签70));
    urls.push_back(values.Get().AnnouncementUrl);
    EXPECT_EQ(shown.url, urls.back());
  }
  EXPECT_EQ(labels, (std::vector<std::string>{"一", "二", "三", "一"}));
  EXPECT_EQ(urls, (std::vector<std::string>{"u1", "u2", "u3", "u1"}));

  // Index 1 now; a refresh with two entries goes on at 2, then past the end back to 1.
  ui::StoreForumNews(values, ui::ForumNews{.announcements = {"a======甲", "b======乙"}});
  // At index 1, the next show steps to index 2 and shows 乙, the second of the new two entries.
  ui::ShowNextAnnouncement(values, forum.port);
  EXPECT_EQ(forum.port.Text(base::Controls::标签70), "乙");
  ui::StoreForumNews(values, ui::ForumNews{.announcements = {"c======丙"}});
  // Index 3 now passes the single new entry, so the show wraps to index 1 and shows 丙.
  ui::ShowNextAnnouncement(values, forum.port);
  EXPECT_EQ(forum.port.Text(base::Controls::标签70), "丙");
  EXPECT_EQ(values.Get().AnnouncementIndex, 1);
}

TEST(Announcements, EntryShapes) {
  struct Case {
    std::string entry, label, url;
  };
  // As the cases show, the URL is the text before the first separator and the label the text after
  // the last one. An entry without a separator gives an empty label and URL.
  const std::vector<Case> cases = {
      {"a.html======", "", "a.html"},
      {"a.html======上======下", "下", "a.html"},
      {"no separator", "", ""},
  };
  for (const Case& c : cases) {
    ForumFixture forum;
    base::Guarded<ui::ForumValues> values(ui::ForumValues{.ForumAnnouncements = {c.entry}});
    ui::ShowNextAnnouncement(values, forum.port);
    EXPECT_EQ(forum.port.Text(base::Controls::标签70), c.label) << c.entry;
    EXPECT_EQ(values.Get().AnnouncementUrl, c.url) << c.entry;
  }
}

TEST(Announcements, NoneGivesTheFailureTextAndChangesNothing) {
  ForumFixture forum;
  base::Guarded<ui::ForumValues> values(
      ui::ForumValues{.AnnouncementIndex = 2, .AnnouncementUrl = "kept"});
  // With no entries, the show reports nothing shown, puts the failure text in 标签70, and leaves the
  // index and URL as they were.
  EXPECT_FALSE(ui::ShowNextAnnouncement(values, forum.port).shown);
  EXPECT_EQ(forum.port.Text(base::Controls::标签70), "读取公告失败，请联系我们反馈该条信息");
  EXPECT_EQ(values.Get().AnnouncementIndex, 2);
  EXPECT_EQ(values.Get().AnnouncementUrl, "kept");
}

}  // namespace
