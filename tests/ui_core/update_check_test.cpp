/*
 * Tests ui::CheckForUpdate against a scripted forum. It reads the 主程序版本 line from one published
 * text file and returns 2 when that version differs from the program's own, and 1 otherwise or on
 * any failure. Every check makes exactly one GET without cookies.
 */
#include "ui/core/update_check.h"

#include <gtest/gtest.h>

#include "forum_fixture.h"

namespace {

using testing_support::ForumFixture;
using testing_support::ScriptedReply;

TEST(CheckForUpdate, ComparesThePublishedVersionWithTheOwnOne) {
  struct Case {
    std::string name;
    ScriptedReply reply;
    int expected;
  };
  // The comparison is textual, so "V1.0.9" counts as different. The value is read only when a line
  // end follows it, so "v1.1.0" without CRLF gives 1. An empty value or a 404 also gives 1.
  const std::vector<Case> cases = {
      {"same version", ForumFixture::GbkPage("主程序版本=v1.0.9\r\n"), 1},
      {"no line end", ForumFixture::GbkPage("主程序版本=v1.1.0"), 1},
      {"upper-case V", ForumFixture::GbkPage("主程序版本=V1.0.9\r\n"), 2},
      {"newer", ForumFixture::GbkPage("说明\r\n主程序版本=v1.1.0\r\n其他=1\r\n"), 2},
      {"empty version", ForumFixture::GbkPage("主程序版本=\r\n"), 1},
      {"file missing", ScriptedReply{.status = 404, .body = "Not Found"}, 1},
  };
  for (const Case& c : cases) {
    ForumFixture forum;
    forum.server.Reply("/Software/download/xz.txt", c.reply);
    EXPECT_EQ(ui::CheckForUpdate(forum.http, forum.Root()), c.expected) << c.name;
    const auto requests = forum.server.RequestsTo("/Software/download/xz.txt");
    ASSERT_EQ(requests.size(), 1u) << c.name;
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_FALSE(requests[0].HasHeader("Cookie"));
  }
}

TEST(CheckForUpdate, AnUnreachableForumPublishesNothing) {
  ForumFixture forum;
  // Neither a closed port nor an empty root makes a request that could yield 2.
  EXPECT_EQ(ui::CheckForUpdate(forum.http, "https://forum.wx.localhost:1"), 1);
  EXPECT_EQ(ui::CheckForUpdate(forum.http, ""), 1);
}

}  // namespace
