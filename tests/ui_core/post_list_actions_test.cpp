/*
 * Tests the handlers of the post list and the feedback form. Each handler takes the selected row's
 * cells (number, title, link) and returns a PostListAction holding a status text, a URL to open
 * and text for the clipboard; the tests compare whole actions. CheckFeedbackInput decides which
 * box takes the focus or whether the feedback is posted.
 */
#include "ui/core/post_list_actions.h"

#include <gtest/gtest.h>

namespace {

using Cells = std::vector<std::string>;
using Action = ui::PostListAction;

TEST(PostListActions, FollowTheSelectedRow) {
  const Cells post = {"1", "入门教程", "https://bbs.example.com/thread-1.html"};
  const Cells no_link = {"2", "坏链接", ""};
  // A javascript: address is refused in the same way as a missing link.
  const Cells script = {"3", "脚本", "javascript:alert(1)"};
  const Cells none = {};
  struct Case {
    std::string name;
    Action (*act)(const Cells&);
    Cells cells;
    Action expected;
  };
  const std::vector<Case> cases = {
      {"click", ui::OnPostClicked, post, {.status = "入门教程"}},
      {"click without link", ui::OnPostClicked, no_link, {}},
      {"open", ui::OnPostOpened, post, {.status = "已调用默认浏览器打开链接", .open_url = post[2]}},
      {"open without link", ui::OnPostOpened, no_link, {.status = "打开失败，没有内容"}},
      {"open a script address", ui::OnPostOpened, script, {.status = "打开失败，没有内容"}},
      {"copy title",
       ui::OnPostTitleCopied,
       post,
       {.status = "复制标题完成！", .clipboard = "入门教程"}},
      {"copy link", ui::OnPostLinkCopied, post, {.status = "复制链接完成！", .clipboard = post[2]}},
      {"copy missing link", ui::OnPostLinkCopied, no_link, {.status = "复制失败，没有内容"}},
      {"copy from no row", ui::OnPostTitleCopied, none, {.status = "复制失败，没有内容"}},
  };
  for (const Case& c : cases) EXPECT_TRUE(c.act(c.cells) == c.expected) << c.name;
}

TEST(FeedbackInput, AsksForWhatIsMissing) {
  // The title is checked before the text, and a title of only spaces counts as filled in.
  EXPECT_EQ(ui::CheckFeedbackInput("", "text"), ui::FeedbackSubmit::FocusTitle);
  EXPECT_EQ(ui::CheckFeedbackInput("", ""), ui::FeedbackSubmit::FocusTitle);
  EXPECT_EQ(ui::CheckFeedbackInput("title", ""), ui::FeedbackSubmit::FocusText);
  EXPECT_EQ(ui::CheckFeedbackInput("   ", "text"), ui::FeedbackSubmit::Post);
}

}  // namespace
