/*
 * Exercises ui::RecommendedPostsLoader against the forum that ForumFixture serves: a refresh
 * clears the table, reads the section index, fetches each section page in order, appends one
 * numbered row per post, then reads the published version text, which may start the updater
 * callback. PostsFixture scripts one forum, and tests override single replies before building the
 * loader. Loading runs on the fixture's ThreadHost, so tests wait on WaitUntilIdle before reading
 * results.
 */
#include "ui/core/recommended_posts.h"

#include <gtest/gtest.h>

#include <atomic>

#include "base/table.h"
#include "base/thread_host.h"
#include "forum_fixture.h"

namespace {

using testing_support::ForumFixture;
using testing_support::ScriptedReply;
using Rows = std::vector<std::vector<std::string>>;

// Puts each section link in an h2 anchor inside the bm_c div, the markup the index reply is served
// in.
std::string SectionIndex(const std::vector<std::string>& sections) {
  std::string page = "<div class=\"bm_c\">";
  for (const std::string& s : sections) page += "<h2><a href=\"" + s + "\">版块</a></h2>\n";
  return page + "</div>";
}

// Each post is a th cell holding an anchor of class "s xst"; links go in verbatim, so they may be
// relative, absolute or script links.
std::string SectionPage(const std::vector<std::pair<std::string, std::string>>& posts) {
  std::string page = "<table>";
  for (const auto& [link, title] : posts)
    page += "<th> <a href=\"" + link + "\" onclick=\"atarget(this)\" class=\"s xst\">" + title +
            "</a></th>\n";
  return page + "</table>";
}

Rows TableRows(const base::Table& table) {
  Rows rows;
  for (const base::Row& row : table.GetAllRows()) rows.push_back(row.cells);
  return rows;
}

struct PostsFixture : ForumFixture {
  PostsFixture() {
    // The script link among the sections yields no rows in any test below, and the failing forum-3
    // sits between two sections that do load.
    server.Reply("/forum.php", GbkPage(SectionIndex({"forum-2-1.html", "forum-3-1.html",
                                                     "javascript:void(0)", "forum-4-1.html"})));
    // The relative post link is expected back resolved against the root, and the script link as a
    // row with an empty link.
    server.Reply(
        "/forum-2-1.html",
        GbkPage(SectionPage({{"thread-10-1-1.html", "入门教程"}, {"javascript:x()", "坏链接"}})));
    // A section that fails adds nothing; the others still come.
    server.Reply("/forum-3-1.html", ScriptedReply{.status = 502});
    server.Reply("/forum-4-1.html",
                 GbkPage(SectionPage({{"https://other.example/t.html", "外站"}})));
    // With this published text the updater is not called in the first test; the later tests
    // replace it to make it fire.
    server.Reply("/Software/download/xz.txt", GbkPage("主程序版本=v1.0.9\r\n"));
  }

  base::Table table{"超级列表框_精品推荐", {{"序号", 50}, {"标题", 300}, {"链接", 300}}};
  std::atomic<int> updates{0};
  base::ThreadHost threads;  // last: joined before the table and the fake go
};

TEST(RecommendedPosts, FillsTheTableFromEverySectionInOrder) {
  PostsFixture forum;
  ui::RecommendedPostsLoader loader(forum.threads, forum.http, forum.table,
                                    [&](const std::string&) { ++forum.updates; });
  const std::string root = forum.Root();
  // Three rows: forum-2's two posts, then forum-4's external link unchanged; forum-3 and the
  // script section add none.
  const Rows expected = {{"1", "入门教程", root + "/thread-10-1-1.html"},
                         {"2", "坏链接", ""},
                         {"3", "外站", "https://other.example/t.html"}};

  // A second run clears the table first, so it is numbered from 1 again.
  for (int run = 0; run < 2; ++run) {
    loader.Refresh(root);
    ASSERT_TRUE(loader.WaitUntilIdle(std::chrono::seconds(20)));
    EXPECT_EQ(TableRows(forum.table), expected);
  }
  EXPECT_EQ(forum.updates, 0);

  for (const auto& request : forum.server.Requests()) {
    EXPECT_EQ(request.method, "GET");
    EXPECT_FALSE(request.HasHeader("Cookie")) << request.path;
  }
  EXPECT_EQ(forum.server.RequestsTo("/forum.php")[0].query, "gid=37");
  // One version read per refresh, so two runs make two requests.
  EXPECT_EQ(forum.server.RequestsTo("/Software/download/xz.txt").size(), 2u);
}

TEST(RecommendedPosts, AnotherPublishedVersionStartsTheUpdaterAfterTheSections) {
  PostsFixture forum;
  forum.server.Reply("/Software/download/xz.txt", ForumFixture::GbkPage("主程序版本=v1.1.0\r\n"));
  std::size_t rows_at_update = 0;
  ui::RecommendedPostsLoader loader(forum.threads, forum.http, forum.table,
                                    [&](const std::string& root) {
                                      EXPECT_EQ(root, forum.Root());
                                      // Row count at the moment of the callback; 3 shows every
                                      // section was written before the updater started.
                                      rows_at_update = forum.table.RowCount();
                                      ++forum.updates;
                                    });
  loader.Refresh(forum.Root());
  ASSERT_TRUE(loader.WaitUntilIdle(std::chrono::seconds(20)));
  EXPECT_EQ(forum.updates, 1);
  EXPECT_EQ(rows_at_update, 3u);
}

TEST(RecommendedPosts, ARefreshDuringALoadStopsItWithoutMixingRows) {
  PostsFixture forum;
  // The first load hangs on its first section until stopped.
  std::atomic<int> served{0};
  forum.server.Handle("/forum-2-1.html", [&](const auto&) {
    ScriptedReply reply = ForumFixture::GbkPage(SectionPage({{"thread-10-1-1.html", "入门教程"}}));
    // Only the first request hangs; the second load's request to the same section is answered at
    // once.
    reply.hang = served++ == 0;
    return reply;
  });
  forum.server.Reply("/Software/download/xz.txt", ForumFixture::GbkPage("主程序版本=v2\r\n"));
  ui::RecommendedPostsLoader loader(forum.threads, forum.http, forum.table,
                                    [&](const std::string&) { ++forum.updates; });

  loader.Refresh(forum.Root());
  // Two requests mean the first load is already stuck in forum-2 when the second refresh arrives.
  ASSERT_TRUE(forum.server.WaitForRequests(2));  // index, then the hanging section
  loader.Refresh(forum.Root());
  ASSERT_TRUE(loader.WaitUntilIdle(std::chrono::seconds(10)));  // the hang was cut, not waited out
  // Frees the first request so the server can close; rows must still not come from the stopped
  // load.
  forum.server.ReleaseHangs();

  EXPECT_EQ(TableRows(forum.table), (Rows{{"1", "入门教程", forum.Root() + "/thread-10-1-1.html"},
                                          {"2", "外站", "https://other.example/t.html"}}));
  EXPECT_EQ(forum.updates, 1);  // the stopped load checked no version
}

TEST(RecommendedPosts, AnUnreachableForumLeavesTheTableEmpty) {
  PostsFixture forum;
  forum.table.AppendRow({"1", "旧", "x"});
  ui::RecommendedPostsLoader loader(forum.threads, forum.http, forum.table,
                                    [&](const std::string&) { ++forum.updates; });
  // Port 1 here cannot be reached, so the index fetch itself fails.
  loader.Refresh("https://forum.wx.localhost:1");
  ASSERT_TRUE(loader.WaitUntilIdle(std::chrono::seconds(20)));
  // The row present before the refresh is cleared even though nothing loads.
  EXPECT_EQ(forum.table.RowCount(), 0);
  EXPECT_EQ(forum.updates, 0);
}

}  // namespace
