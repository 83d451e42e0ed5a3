#pragma once

#include <array>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/app_state.h"

namespace ui {

// The emoji picker's page data/rule/qqbq.html: a picture of the emoticon sheet with an image
// map whose areas link to the emoticons' codes ("[微笑]"). The page is written once by the main
// window and read by the picker, which takes its areas and picture address from it.

inline constexpr int kEmojiSheetRows = 7;
inline constexpr int kEmojiSheetColumns = 15;
inline constexpr std::string_view kEmojiPageFileName = "qqbq.html";
inline constexpr std::string_view kEmojiSheetPath = "/Software/download/qqfacePanel31e225.png";

// The 105 emoticon names, row by row of the sheet, left to right.
[[nodiscard]] const std::array<std::string_view, kEmojiSheetRows * kEmojiSheetColumns>&
EmojiNames();

struct EmojiArea {
  int left = 0, top = 0, right = 0, bottom = 0;  // the area's rectangle on the sheet
  std::string link;                              // the code, the area's relative link
  std::string name;                              // the alternative text
  bool operator==(const EmojiArea&) const = default;
};

struct EmojiPage {
  std::string picture_address;  // the sheet's address as the page gives it
  std::vector<EmojiArea> areas;
};

// The page's text; the sheet is addressed under the forum root.
[[nodiscard]] std::string BuildEmojiPage(std::string_view forum_root);
// data/rule/qqbq.html
[[nodiscard]] std::filesystem::path EmojiPagePath(const base::Paths& paths);
// Writes the page (GB18030) when it does not exist; an existing page is left as it is. False
// only when a missing page could not be written.
bool WriteEmojiPageIfMissing(const base::Paths& paths, std::string_view forum_root);

// Reads what the picker needs from a page's text: the first picture's address and every
// rectangular area with four whole-number coordinates and a link. Anything else is skipped.
[[nodiscard]] EmojiPage ParseEmojiPage(std::string_view html);

// The code a navigation to `address` stands for: its part after the last "\" or "/".
[[nodiscard]] std::string EmojiCodeOfTarget(std::string_view address);

// The windows whose text boxes receive a picked code, in the order they receive it: the seven
// editors of the page, then the two transfer rule dialogs.
struct EmojiEditor {
  std::string_view window;
  std::string_view text_box;
};
[[nodiscard]] std::span<const EmojiEditor> EmojiEditors();

}  // namespace ui
