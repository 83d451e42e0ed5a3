/*
 * Tests the emoticon picker page. BuildEmojiPage produces HTML for a site root, and ParseEmojiPage
 * reads back its sheet picture address and the clickable areas. WriteEmojiPageIfMissing stores the
 * page, GB18030-encoded, under the rule folder only when no file is there yet. EmojiCodeOfTarget
 * takes the bracketed code out of a clicked link target.
 */
#include "ui/core/emoji_page.h"

#include <gtest/gtest.h>

#include <set>

#include "base/encoding.h"
#include "base/file_io.h"
#include "support/temp_folder.h"

namespace {

using ui::EmojiArea;

// The search resumes one character past each hit, so overlapping occurrences are each counted.
std::size_t Count(std::string_view text, std::string_view word) {
  std::size_t count = 0;
  for (std::size_t at = text.find(word); at != std::string_view::npos;
       at = text.find(word, at + 1))
    ++count;
  return count;
}

TEST(EmojiPageTest, PageMapsEveryEmoticonOnItsSheetCell) {
  const std::string html = ui::BuildEmojiPage("https://forum.example");
  const ui::EmojiPage page = ui::ParseEmojiPage(html);

  EXPECT_EQ(page.picture_address,
            "https://forum.example/Software/download/qqfacePanel31e225.png");
  // The sheet's table twice, the second time with an empty map of the same name.
  EXPECT_EQ(Count(html, "<table width=\"438\" border=\"0\">"), 2u);
  EXPECT_EQ(Count(html, "<map name=\"Map\">"), 2u);
  EXPECT_EQ(Count(html, "usemap=\"#Map\""), 2u);
  EXPECT_EQ(Count(html, "width=\"434\" height=\"202\""), 2u);

  // 105 areas fill the 15 x 7 grid exactly, one per entry of EmojiNames, in the same order.
  ASSERT_EQ(page.areas.size(), 105u);
  std::set<std::string> codes;
  for (std::size_t i = 0; i < page.areas.size(); ++i) {
    const EmojiArea& area = page.areas[i];
    const std::string name(ui::EmojiNames()[i]);
    EXPECT_EQ(area.link, "[" + name + "]");
    EXPECT_EQ(area.name, name);
    codes.insert(area.link);
    // Each area is one cell of the 15 x 7 grid, inside the 434 x 202 sheet.
    const int row = static_cast<int>(i) / 15, column = static_cast<int>(i) % 15;
    EXPECT_EQ(area.right - area.left, 25);
    EXPECT_EQ(area.bottom - area.top, 24);
    // Cells are 29 apart from an offset of 2, with a tolerance of 1. For example, column 3 must
    // start between 88 and 90, and its 25-wide area ends about 4 short of the next cell.
    EXPECT_NEAR(area.left, 2 + 29 * column, 1);
    EXPECT_NEAR(area.top, 2 + 29 * row, 1);
    EXPECT_LE(area.right, 434);
    EXPECT_LE(area.bottom, 202);
  }
  // A set of 105 links proves no two areas share a code.
  EXPECT_EQ(codes.size(), 105u);
  // These spellings are checked one by one because the sheet's own names use them, including the
  // Latin-letter codes.
  for (const char* spelled : {"[吡牙]", "[蓝球]", "[NO]", "[OK]", "[左太极]", "[右太极]"})
    EXPECT_EQ(codes.count(spelled), 1u) << spelled;
}

TEST(EmojiPageTest, WrittenOnceInGb18030AndNeverRewritten) {
  testing_support::TempFolder folder;
  const base::Paths paths(folder.path());
  const std::filesystem::path page = ui::EmojiPagePath(paths);
  // The page lives in the rule folder, where its area links resolve to paths ending in the
  // bracketed code.
  EXPECT_EQ(page, paths.rule_dir / "qqbq.html");

  ASSERT_TRUE(ui::WriteEmojiPageIfMissing(paths, "https://forum.example"));
  const std::string bytes = base::ReadFileBytes(page).value();
  // The stored bytes are exactly the built page converted from UTF-8, so the file is not kept in
  // UTF-8.
  EXPECT_EQ(bytes, base::Utf8ToGb18030(ui::BuildEmojiPage("https://forum.example")));
  EXPECT_NE(bytes.find("\xCE\xA2\xD0\xA6"), std::string::npos);  // 微笑 in GBK

  ASSERT_TRUE(base::WriteFileAtomically(page, "<p>own page</p>"));
  // Once a file exists, even one with other contents, a later call with a different site root
  // still returns true and leaves the file untouched.
  EXPECT_TRUE(ui::WriteEmojiPageIfMissing(paths, "https://other.example"));
  EXPECT_EQ(base::ReadFileBytes(page).value(), "<p>own page</p>");
}

struct ParseCase {
  const char* what;
  std::string html;
  std::string picture;
  std::vector<EmojiArea> areas;
};

TEST(EmojiPageTest, ParserTakesWellFormedAreasOnly) {
  // Tag and attribute names match in any letter case, values may be single-quoted, double-quoted
  // or bare, and spaces around coordinates are allowed. Only the first img source is taken, a
  // missing alt gives an empty name, and a missing shape counts as a rectangle.
  const ParseCase cases[] = {
      {"quoting and letter case",
       "<IMG SRC='a.png'><img src=\"b.png\"><AREA SHAPE=RECT COORDS=\"1,2,3,4\" HREF='[色]' "
       "ALT=色><area coords=\" 5 , 6,7,8\" href=\"[NO]\">",
       "a.png",
       {{1, 2, 3, 4, "[色]", "色"}, {5, 6, 7, 8, "[NO]", ""}}},
      {"other shapes, bad coordinates and missing links are skipped",
       "<area shape=\"circle\" coords=\"1,2,3\" href=\"[a]\">"
       "<area shape=\"rect\" coords=\"1,2,3\" href=\"[b]\">"
       "<area shape=\"rect\" coords=\"1,2,3,x\" href=\"[c]\">"
       "<area shape=\"rect\" coords=\"1,2,3,4\">"
       "<area shape=\"rect\" coords=\"1,2,3,4\" href=\"\">"
       "<areas coords=\"1,2,3,4\" href=\"[d]\">"
       "<area shape=\"rect\" coords=\"9,9,19,19\" nohref=\"[x]\" href=\"[e]\">",
       "",
       {{9, 9, 19, 19, "[e]", ""}}},
      {"a tag cut short ends the reading", "<img src=\"p.png\"><area coords=\"1,2,3,4\" href=\"[a]\"",
       "p.png", {}},
      {"no page", "", "", {}},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.what);
    // An unterminated area tag drops that area but keeps the picture read before it.
    const ui::EmojiPage page = ui::ParseEmojiPage(c.html);
    EXPECT_EQ(page.picture_address, c.picture);
    EXPECT_EQ(page.areas, c.areas);
  }
}

// The code is whatever follows the last slash or backslash, across Windows paths, POSIX paths and
// file URLs. A target ending in a separator gives an empty code.
TEST(EmojiPageTest, CodeIsTheTargetsLastPart) {
  const std::pair<const char*, const char*> cases[] = {
      {"C:\\程序\\data\\rule\\[微笑]", "[微笑]"},
      {"/opt/qinglan/data/rule/[OK]", "[OK]"},
      {"file:///opt/data/rule/[左太极]", "[左太极]"},
      {"[NO]", "[NO]"},
      {"/opt/data/rule/", ""},
  };
  for (const auto& [target, code] : cases) EXPECT_EQ(ui::EmojiCodeOfTarget(target), code);
}

}  // namespace
