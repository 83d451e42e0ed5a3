#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

// What the window does for a user action on a row of 超级列表框_精品推荐 (cells 序号, 标题, 链接):
// the status line text (none: leave it), the address to open in the browser and the text to
// put on the clipboard.
struct PostListAction {
  std::optional<std::string> status;
  std::optional<std::string> open_url;
  std::optional<std::string> clipboard;
  friend bool operator==(const PostListAction&, const PostListAction&) = default;
};

// A left click: the title on the status line when the row has a link.
[[nodiscard]] PostListAction OnPostClicked(const std::vector<std::string>& cells);
// A double click or 打开链接: the link opened, when it is a web address.
[[nodiscard]] PostListAction OnPostOpened(const std::vector<std::string>& cells);
// 复制标题 and 复制链接.
[[nodiscard]] PostListAction OnPostTitleCopied(const std::vector<std::string>& cells);
[[nodiscard]] PostListAction OnPostLinkCopied(const std::vector<std::string>& cells);

// The forum's tutorial section (使用教程), relative to the forum root.
inline constexpr std::string_view kTutorialPath = "forum.php?gid=42";

// What the submit button of the feedback window does with the texts as typed.
enum class FeedbackSubmit { FocusTitle, FocusText, Post };
[[nodiscard]] FeedbackSubmit CheckFeedbackInput(std::string_view title, std::string_view text);

}  // namespace ui
