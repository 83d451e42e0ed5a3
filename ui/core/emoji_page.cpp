/*
 * Writes and reads the emoji picker's page. BuildEmojiPage lays the 105 names, row by row, over
 * the sheet as the rectangles of an image map, and WriteEmojiPageIfMissing stores that page once.
 * ParseEmojiPage reads a page back with small scanners that ignore ASCII case: ForEachTag yields
 * each tag's text, Attribute picks a value from it and Coordinates checks the four numbers.
 * EmojiCodeOfTarget turns the address the picker navigates to back into an area's code.
 */
#include "ui/core/emoji_page.h"

#include <charconv>
#include <filesystem>
#include <optional>

#include "base/file_io.h"

namespace ui {
namespace {

// Indexed as row * 15 + column, the order in which BuildEmojiPage reads it.
constexpr std::array<std::string_view, kEmojiSheetRows * kEmojiSheetColumns> kNames = {
    "微笑", "撇嘴", "色",   "发呆", "得意", "流泪", "害羞", "闭嘴", "睡",   "大哭",   "尴尬",
    "发怒", "调皮", "吡牙", "惊讶", "难过", "酷",   "冷汗", "抓狂", "吐",   "偷笑",   "愉快",
    "白眼", "傲慢", "饥饿", "困",   "惊恐", "流汗", "憨笑", "大兵", "奋斗", "咒骂",   "疑问",
    "嘘",   "晕",   "疯了", "衰",   "骷髅", "敲打", "再见", "擦汗", "抠鼻", "鼓掌",   "糗大了",
    "坏笑", "左哼哼", "右哼哼", "哈欠", "鄙视", "委屈", "快哭了", "阴险", "亲亲", "吓", "可怜",
    "菜刀", "西瓜", "啤酒", "蓝球", "乒乓", "咖啡", "饭",   "猪头", "玫瑰", "凋谢", "嘴唇",
    "爱心", "心碎", "蛋糕", "闪电", "炸弹", "匕首", "足球", "瓢虫", "便便", "月亮", "太阳",
    "礼物", "拥抱", "强",   "弱",   "握手", "胜利", "抱拳", "勾引", "拳头", "差劲", "爱你",
    "NO",   "OK",   "爱情", "飞吻", "跳跳", "发抖", "怄火", "转圈", "磕头", "回头", "跳绳",
    "投降", "激动", "乱舞", "献吻", "左太极", "右太极"};

constexpr std::array<EmojiEditor, 9> kEditors = {{
    {"ChatWindow", "编辑框_好友消息内容"},
    {"FriendTimedSendRulesWindow", "编辑框_回复的内容"},
    {"FriendBulkSendWindow", "编辑框_发送内容"},
    {"FriendAutoReplyRulesWindow", "编辑框_回复的内容"},
    {"GroupAutoReplyRulesWindow", "编辑框_回复的内容"},
    {"GroupTimedSendRulesWindow", "编辑框_回复的内容"},
    {"GroupBulkSendWindow", "编辑框_发送内容"},
    {"TransferAutoReplyRulesWindow", "编辑框3"},
    {"TransferInviteRulesWindow", "编辑框4"},
}};

// The sheet's grid: cells 25 x 24 pixels, 29 pixels apart, the first at (2, 2).
constexpr int kCellWidth = 25, kCellHeight = 24, kPitch = 29, kOrigin = 2;

// The sheet's table; `areas` is the map's content.
std::string SheetTable(std::string_view picture, std::string_view areas) {
  // The 434 x 202 picture holds the whole grid: the last column ends at 2 + 14 * 29 + 25 = 433 and
  // the last row at 2 + 6 * 29 + 24 = 200.
  std::string table;
  table += "<table width=\"438\" border=\"0\">\r\n  <tr>\r\n    <td>";
  table += "<img src=\"";
  table += picture;
  table += "\" width=\"434\" height=\"202\" border=\"0\" usemap=\"#Map\">\r\n";
  table += "      <map name=\"Map\">\r\n";
  table += areas;
  table += "      </map></td>\r\n  </tr>\r\n</table>\r\n";
  return table;
}

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The position of `word` in `text` at or after `from`, ignoring the case of ASCII letters.
std::size_t FindNoCase(std::string_view text, std::string_view word, std::size_t from) {
  // Only `text` is lowered, so `word` must already be lowercase; every caller here passes
  // lowercase words.
  if (word.empty() || text.size() < word.size()) return std::string_view::npos;
  for (std::size_t i = from; i + word.size() <= text.size(); ++i) {
    bool same = true;
    for (std::size_t k = 0; k < word.size() && same; ++k) {
      same = AsciiLower(text[i + k]) == word[k];
    }
    if (same) return i;
  }
  return std::string_view::npos;
}

// Marks matches inside longer names: in "data-src" the "src" follows '-', so Attribute skips it.
bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

// The value of an attribute of one tag's text (quoted with " or ', or bare); nullopt when the
// tag has no such attribute.
std::optional<std::string> Attribute(std::string_view tag, std::string_view name) {
  std::size_t at = 0;
  while ((at = FindNoCase(tag, name, at)) != std::string_view::npos) {
    // A match at index 0 or after a name character lies inside another word; tag texts start right
    // after the tag name, so a real attribute follows some other character.
    const bool starts = at > 0 && !IsNameChar(tag[at - 1]);
    std::size_t i = at + name.size();
    // `at` moves past this match before the checks, so each failed candidate is tried once and the
    // loop ends.
    at = i;
    if (!starts) continue;
    while (i < tag.size() && (tag[i] == ' ' || tag[i] == '\t' || tag[i] == '\r' || tag[i] == '\n'))
      ++i;
    if (i >= tag.size() || tag[i] != '=') continue;
    ++i;
    while (i < tag.size() && (tag[i] == ' ' || tag[i] == '\t' || tag[i] == '\r' || tag[i] == '\n'))
      ++i;
    // A "name=" at the very end gives an empty value.
    if (i >= tag.size()) return std::string();
    if (tag[i] == '"' || tag[i] == '\'') {
      const std::size_t end = tag.find(tag[i], i + 1);
      // An unclosed quote ends the search with no value.
      if (end == std::string_view::npos) return std::nullopt;
      return std::string(tag.substr(i + 1, end - i - 1));
    }
    std::size_t end = i;
    while (end < tag.size() && tag[end] != ' ' && tag[end] != '>' && tag[end] != '\t') ++end;
    return std::string(tag.substr(i, end - i));
  }
  return std::nullopt;
}

// Four whole numbers separated by commas (blanks allowed around them).
std::optional<std::array<int, 4>> Coordinates(std::string_view text) {
  std::array<int, 4> numbers{};
  std::size_t i = 0;
  for (int n = 0; n < 4; ++n) {
    while (i < text.size() && text[i] == ' ') ++i;
    // from_chars takes an optional '-' but no '+', and it fails on overflow, so "+1" or a number
    // beyond int rejects the whole list.
    const auto [end, error] = std::from_chars(text.data() + i, text.data() + text.size(), numbers[n]);
    if (error != std::errc()) return std::nullopt;
    i = static_cast<std::size_t>(end - text.data());
    while (i < text.size() && text[i] == ' ') ++i;
    if (n < 3) {
      if (i >= text.size() || text[i] != ',') return std::nullopt;
      ++i;
    }
  }
  // Trailing text rejects the list: "2,2,27,26," fails.
  if (i != text.size()) return std::nullopt;
  return numbers;
}

// Calls `each` with the text of every tag of that name (from "<" to ">").
template <class Each>
void ForEachTag(std::string_view html, std::string_view tag_name, Each each) {
  const std::string opening = "<" + std::string(tag_name);
  std::size_t at = 0;
  while ((at = FindNoCase(html, opening, at)) != std::string_view::npos) {
    const std::size_t after = at + opening.size();
    // A longer tag name such as "<areas" is skipped, and the scan goes on after it.
    if (after < html.size() && IsNameChar(html[after])) {
      at = after;
      continue;
    }
    const std::size_t end = html.find('>', after);
    // An unclosed tag ends the scan; no later tag is seen.
    if (end == std::string_view::npos) return;
    each(html.substr(after, end - after));
    at = end + 1;
  }
}

}  // namespace

const std::array<std::string_view, kEmojiSheetRows * kEmojiSheetColumns>& EmojiNames() {
  return kNames;
}

std::span<const EmojiEditor> EmojiEditors() { return kEditors; }

std::string BuildEmojiPage(std::string_view forum_root) {
  // The root is joined as given, in front of the sheet path's leading '/'.
  const std::string picture = std::string(forum_root) + std::string(kEmojiSheetPath);
  std::string areas;
  for (int row = 0; row < kEmojiSheetRows; ++row) {
    for (int column = 0; column < kEmojiSheetColumns; ++column) {
      const std::string_view name = kNames[static_cast<std::size_t>(row * kEmojiSheetColumns + column)];
      // Row 1, column 2 gives left 2 + 2 * 29 = 60, top 31, right 85, bottom 55.
      const int left = kOrigin + column * kPitch;
      const int top = kOrigin + row * kPitch;
      // The link is the relative "[name]"; once the picker has navigated to it, EmojiCodeOfTarget
      // strips the resolved directories back off.
      areas += "        <area shape=\"rect\" coords=\"" + std::to_string(left) + "," +
               std::to_string(top) + "," + std::to_string(left + kCellWidth) + "," +
               std::to_string(top + kCellHeight) + "\" href=\"[" + std::string(name) +
               "]\" alt=\"" + std::string(name) + "\">\r\n";
    }
  }
  std::string page =
      "<html>\r\n<head>\r\n<meta http-equiv=\"Content-Type\" content=\"text/html; "
      "charset=gb2312\">\r\n<title>qqbq</title>\r\n</head>\r\n"
      "<body leftmargin=\"0\" topmargin=\"0\">\r\n";
  page += SheetTable(picture, areas);
  page += SheetTable(picture, "");
  page += "</body>\r\n</html>\r\n";
  return page;
}

std::filesystem::path EmojiPagePath(const base::Paths& paths) {
  return paths.rule_dir / std::string(kEmojiPageFileName);
}

bool WriteEmojiPageIfMissing(const base::Paths& paths, std::string_view forum_root) {
  const std::filesystem::path path = EmojiPagePath(paths);
  std::error_code error;
  // An existing page returns true untouched; a failed existence check returns false without
  // writing.
  if (std::filesystem::exists(path, error) || error) return !error;
  // A failure here is not checked on its own; the write's result decides.
  std::filesystem::create_directories(path.parent_path(), error);
  return base::WriteGbkTextFileAtomically(path, BuildEmojiPage(forum_root));
}

EmojiPage ParseEmojiPage(std::string_view html) {
  EmojiPage page;
  bool have_picture = false;
  ForEachTag(html, "img", [&](std::string_view tag) {
    // Only the first img that has a src supplies the address.
    if (have_picture) return;
    if (std::optional<std::string> src = Attribute(tag, "src")) {
      page.picture_address = std::move(*src);
      have_picture = true;
    }
  });
  ForEachTag(html, "area", [&](std::string_view tag) {
    const std::optional<std::string> shape = Attribute(tag, "shape");
    std::string lowered;
    // A missing shape counts as rect; "RECT" or "Rectangle" pass after lowering.
    for (char c : shape.value_or("rect")) lowered += AsciiLower(c);
    if (lowered != "rect" && lowered != "rectangle") return;
    const std::optional<std::string> coords = Attribute(tag, "coords");
    const std::optional<std::string> link = Attribute(tag, "href");
    // An area without coords, or with a missing or empty href, is skipped.
    if (!coords || !link || link->empty()) return;
    const std::optional<std::array<int, 4>> box = Coordinates(*coords);
    if (!box) return;
    // A missing alt gives an empty name.
    page.areas.push_back(EmojiArea{(*box)[0], (*box)[1], (*box)[2], (*box)[3], *link,
                                   Attribute(tag, "alt").value_or("")});
  });
  return page;
}

std::string EmojiCodeOfTarget(std::string_view address) {
  // Either separator counts, whichever comes last: "x/rule/[微笑]" gives "[微笑]", and an address with
  // neither comes back whole.
  const std::size_t last = address.find_last_of("\\/");
  return std::string(last == std::string_view::npos ? address : address.substr(last + 1));
}

}  // namespace ui
