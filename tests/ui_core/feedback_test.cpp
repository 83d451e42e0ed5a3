/*
 * Tests FeedbackClient, which posts a new thread to the feedback board. FetchFormHash reads the
 * formhash token from board page /forum-43-1.html using the client's own cookie jar, kept apart
 * from the session's WxCookies. Post then sends the token, a 13-digit time, subject and message as
 * a URL-encoded form. It judges success by whether the reply page title begins with the subject,
 * and writes the outcome to 标签_提示. A failed token read clears any earlier token, and a timed-out
 * or unreachable post counts as a failure.
 */
#include "ui/core/feedback.h"

#include <gtest/gtest.h>

#include <regex>

#include "forum_fixture.h"

namespace {

using testing_support::ForumFixture;
using testing_support::ScriptedReply;

constexpr char kPostPath[] = "/forum.php";
constexpr char kPostQuery[] = "mod=post&action=newthread&fid=43&extra=&topicsubmit=yes";

struct FeedbackFixture : ForumFixture {
  // Session cookies are set up front so each test can check that forum requests neither send nor
  // change them.
  FeedbackFixture() { http.WxCookies.Set("wxuin=1; wxsid=abc"); }
  // The client holds `token`, as a fetch of a board page that shows it leaves it.
  void FetchToken(const std::string& token) {
    server.Reply("/forum-43-1.html", ScriptedReply{.body = "<a href=\"?formhash=" + token + "\">"});
    client.FetchFormHash(Root());
  }
  ui::FeedbackClient client{http};
};

TEST(FeedbackFormHash, IsReadFromTheBoardWithTheForumsOwnCookies) {
  FeedbackFixture forum;
  // Forum cookies are set before the fetch so the test can see them sent in its Cookie header.
  forum.client.Cookies().Set("auth=xyz");
  forum.server.Reply("/forum-43-1.html",
                     ScriptedReply{.body = "<a href=\"member.php?mod=logging&action=logout&"
                                           "formhash=9f3ab27c\">退出</a>",
                                   .headers = {{"Set-Cookie", "lastvisit=5; path=/"}}});

  forum.client.FetchFormHash(forum.Root());

  EXPECT_EQ(forum.client.FormHash(), "9f3ab27c");
  const auto requests = forum.server.RequestsTo("/forum-43-1.html");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].host, ForumFixture::kForumHost);
  EXPECT_EQ(requests[0].Header("Cookie"), "auth=xyz");
  // The reply's Set-Cookie is merged into the forum jar ahead of the existing entry, while
  // WxCookies stays as it was.
  EXPECT_EQ(forum.client.Cookies().Get(), "lastvisit=5; auth=xyz");
  EXPECT_EQ(forum.http.WxCookies.Get(), "wxuin=1; wxsid=abc");
}

TEST(FeedbackFormHash, AnUnreadableBoardLeavesNoToken) {
  FeedbackFixture forum;
  forum.FetchToken("old");
  ASSERT_EQ(forum.client.FormHash(), "old");
  forum.server.Reply("/forum-43-1.html", ScriptedReply{.body = "<html>no token</html>"});
  forum.client.FetchFormHash(forum.Root());
  // An unreadable board empties the token rather than keeping "old", so a later post does not
  // reuse a stale one.
  EXPECT_EQ(forum.client.FormHash(), "");
}

struct PostCase {
  std::string name;
  ScriptedReply reply;
  bool sent;
};

class FeedbackPostTest : public ::testing::TestWithParam<PostCase> {};

TEST_P(FeedbackPostTest, JudgesTheOutcomeByTheReplyTitle) {
  const PostCase& c = GetParam();
  FeedbackFixture forum;
  forum.FetchToken("9f3ab27c");
  forum.client.Cookies().Set("auth=xyz");
  forum.server.Reply(kPostPath, c.reply);

  // The subject and message hold spaces, an ampersand and CRLF to exercise the form encoding.
  EXPECT_EQ(forum.client.Post(forum.Root(), "群发 bug", "第一行\r\n二 & 三", forum.port), c.sent);

  EXPECT_EQ(forum.port.Text(base::Controls::标签_提示),
            c.sent ? "提交成功！非常感谢您的意见，我们会尽快回复，请在论坛查看回复结果！"
                   : "提交失败！请在论坛提交，谢谢！");
  const auto requests = forum.server.RequestsTo(kPostPath);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].query, kPostQuery);
  EXPECT_EQ(requests[0].Header("Cookie"), "auth=xyz");
  EXPECT_EQ(requests[0].Header("Content-Type"), "application/x-www-form-urlencoded");
  // Space is encoded as %20, not +. The ampersand becomes %26 so it cannot split a field, CRLF
  // becomes %0D%0A, and non-ASCII text is sent as percent-escaped UTF-8 bytes. posttime is any 13
  // digits.
  const std::regex body(
      "formhash=9f3ab27c&posttime=[0-9]{13}&wysiwyg=1"
      "&subject=%E7%BE%A4%E5%8F%91%20bug"
      "&message=%E7%AC%AC%E4%B8%80%E8%A1%8C%0D%0A%E4%BA%8C%20%26%20%E4%B8%89");
  EXPECT_TRUE(std::regex_match(requests[0].body, body)) << requests[0].body;
  EXPECT_EQ(forum.http.WxCookies.Get(), "wxuin=1; wxsid=abc");
}

// A title beginning with the subject means success, including a GBK page decoded by its declared
// charset. Another title, a title with the subject later in it, or an HTTP 403 means failure.
INSTANTIATE_TEST_SUITE_P(
    Replies, FeedbackPostTest,
    ::testing::Values(
        PostCase{"ThreadPage",
                 ScriptedReply{.body = "<head><title>群发 bug - 意见反馈 - 论坛</title>"}, true},
        // The forum's own code page: the title still matches once the page is decoded.
        PostCase{"GbkThreadPage",
                 ScriptedReply{.body = base::Utf8ToGb18030("<title>群发 bug - 意见反馈</title>"),
                               .content_type = "text/html; charset=gbk"},
                 true},
        PostCase{"OtherTitle", ScriptedReply{.body = "<title>提示信息 - 论坛</title>"}, false},
        PostCase{"TitleNotFirst", ScriptedReply{.body = "<title>回复: 群发 bug</title>"}, false},
        PostCase{"Refused", ScriptedReply{.status = 403, .body = ""}, false}),
    [](const auto& info) { return info.param.name; });

TEST(FeedbackPost, ATokenFromThePageAddsNoFieldOfItsOwn) {
  // A token read from the page is percent-encoded like the other fields. An ampersand or equals
  // sign inside it therefore stays within formhash instead of adding a field.
  EXPECT_EQ(ui::BuildFeedbackPostBody("ab&subject=x", "1700000000000", "t", "m"),
            "formhash=ab%26subject%3Dx&posttime=1700000000000&wysiwyg=1&subject=t&message=m");
}

// A forum that trickles its reply, two bytes a second, holds the post (and the window's disabled
// 提交) no longer than the post's time-out: the reply would show the thread, but too late. The
// board page is read first, as the window does, and opens the connection, so that the two-second
// limit falls on the post alone however slowly a loaded machine shakes hands.
TEST(FeedbackPost, ATrickledReplyIsCutAtTheTimeOut) {
  FeedbackFixture forum;
  // The second argument is the post's time-out, which the comment above gives as two seconds.
  ui::FeedbackClient client(forum.http, 2);
  forum.server.Reply("/forum-43-1.html", ScriptedReply{.body = "<a href=\"?formhash=9f3ab27c\">"});
  client.FetchFormHash(forum.Root());
  ASSERT_EQ(client.FormHash(), "9f3ab27c");
  forum.server.Reply(kPostPath, ScriptedReply{.body = "<head><title>群发 bug - 意见反馈</title>",
                                              .trickle = std::chrono::milliseconds(1000)});
  EXPECT_FALSE(client.Post(forum.Root(), "群发 bug", "内容", forum.port));
  EXPECT_EQ(forum.port.Text(base::Controls::标签_提示), "提交失败！请在论坛提交，谢谢！");
  // Exactly one post request arrives, so a timed-out post is not retried.
  EXPECT_EQ(forum.server.RequestsTo(kPostPath).size(), 1u);
}

TEST(FeedbackPost, AnUnreachableForumFails) {
  FeedbackFixture forum;
  // Port 1 gives a connection failure, and an empty root gives a request that cannot even be
  // addressed. Both end in the same failure text.
  EXPECT_FALSE(forum.client.Post("https://forum.wx.localhost:1", "标题", "内容", forum.port));
  EXPECT_FALSE(forum.client.Post("", "标题", "内容", forum.port));
  EXPECT_EQ(forum.port.Text(base::Controls::标签_提示), "提交失败！请在论坛提交，谢谢！");
}

}  // namespace
