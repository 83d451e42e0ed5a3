/*
 * Turns a user action on a recommended-posts row into a PostListAction value for the window to
 * apply, reading cells through Cell so that a short row reads as empty text. It also decides which
 * feedback box must be filled first.
 */
#include "ui/core/post_list_actions.h"

#include "base/tables.h"
#include "ui/core/forum_page.h"

namespace ui {
namespace {

// A column past the row's end yields a reference to a static empty string, so the returned
// reference outlives the call.
const std::string& Cell(const std::vector<std::string>& cells, std::size_t column) {
  static const std::string empty;
  return column < cells.size() ? cells[column] : empty;
}

// Empty text gives only a failure status and leaves clipboard unset, so the window copies nothing.
PostListAction Copy(const std::string& text, const char* done) {
  if (text.empty()) return {.status = "复制失败，没有内容"};
  return {.status = done, .clipboard = text};
}

namespace post = base::post_list;

}  // namespace

PostListAction OnPostClicked(const std::vector<std::string>& cells) {
  // A row without a link returns an action with every member unset, so the status line is left as
  // it was.
  if (Cell(cells, post::kLink).empty()) return {};
  return {.status = Cell(cells, post::kTitle)};
}

PostListAction OnPostOpened(const std::vector<std::string>& cells) {
  // The link was made absolute when the row was read; anything else is not opened.
  const auto url = ResolveForumAddress("", Cell(cells, post::kLink));
  // No resolvable address leaves open_url unset and only reports the failure.
  if (!url) return {.status = "打开失败，没有内容"};
  return {.status = "已调用默认浏览器打开链接", .open_url = *url};
}

PostListAction OnPostTitleCopied(const std::vector<std::string>& cells) {
  return Copy(Cell(cells, post::kTitle), "复制标题完成！");
}

PostListAction OnPostLinkCopied(const std::vector<std::string>& cells) {
  return Copy(Cell(cells, post::kLink), "复制链接完成！");
}

// The title is checked first, so both boxes empty gives FocusTitle.
FeedbackSubmit CheckFeedbackInput(std::string_view title, std::string_view text) {
  if (title.empty()) return FeedbackSubmit::FocusTitle;
  if (text.empty()) return FeedbackSubmit::FocusText;
  return FeedbackSubmit::Post;
}

}  // namespace ui
