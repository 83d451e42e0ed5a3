/*
 * Tests the message search, the chat export formats and the record viewer's helpers.
 * SearchGroupMessages refills a hits table with whole-cell matches. FriendExportText and
 * GroupExportText turn message rows into lines, and WriteExportFile writes them to disk; the
 * written bytes are compared exactly. The viewer tests cover the .txt save path and StepRow's
 * moves through a list.
 */
#include "ui/core/message_exports.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/temp_folder.h"

namespace {

// Binary mode keeps CR LF untranslated on reading, so the byte comparison sees exactly what was
// written.
std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Cells 1 to 4 hold sender, receiver, content and time, the columns the export texts read.
base::Row Message(std::string sender, std::string receiver, std::string content, std::string time) {
  return base::Row{0, 0, {"1", sender, receiver, content, time, "id", "", "", ""}};
}

TEST(GroupMessageSearch, TakesOnlyWholeCellMatchesInSourceOrder) {
  base::Table source("live", std::vector<base::Column>(10, base::Column{"c", 10}));
  for (int row = 0; row < 10; ++row) {
    const bool hit = row == 2 || row == 5;
    // Rows 2 and 5 hold exactly 你好; every other row holds 你好吗, which contains the search text
    // without being equal to it.
    source.AppendRow({std::to_string(row), hit ? "张三" : "李四", "群", hit ? "你好" : "你好吗",
                      "12:0" + std::to_string(row), "h5", "h6", "h7", "h8", "h9"});
  }
  base::Table hits("hits", std::vector<base::Column>(5, base::Column{"c", 10}));
  // This stale row must disappear: a search replaces the hits table's rows instead of appending to
  // them.
  hits.AppendRow({"old"});
  ui::SearchGroupMessages(3, "你好", source, hits);
  ASSERT_EQ(hits.RowCount(), 2);
  EXPECT_EQ(hits.GetCell(0, 0), "2");
  EXPECT_EQ(hits.GetCell(1, 0), "5");
  EXPECT_EQ(hits.GetCell(1, 4), "12:05");

  ui::SearchGroupMessages(1, "张", source, hits);  // a part of the cell is no match
  EXPECT_EQ(hits.RowCount(), 0);
  ui::SearchGroupMessages(1, "李四", source, hits);
  EXPECT_EQ(hits.RowCount(), 8);
}

// The files are GB18030 with CR LF: the golden bytes are spelled out.
TEST(MessageExports, WriteTheExactFormatsAsGb18030WithCrLf) {
  testing_support::TempFolder folder;
  const std::vector<base::Row> rows = {Message("张三", "我", "你好", "2026-1-2 3:04:05"),
                                       Message("Bob", "我", "ok", "t")};
  // A line break inside a cell (a multi-line text sent from the chat window, a name) stays on
  // the hit's line, as "<br/>".
  const std::vector<base::Row> broken = {Message("小\n明", "我", "一\r\n二\r三\n四", "t")};
  struct Case {
    std::string text;
    std::string bytes;
  };
  // Each case has a single-line message and a line with several kinds of line break; the second
  // pair shows CR LF, lone CR and lone LF each written as <br/>.
  const Case cases[] = {
      {ui::FriendExportText(rows),
       "\xD5\xC5\xC8\xFD\xB6\xD4 \xCE\xD2\xCB\xB5\xA3\xBA\xC4\xE3\xBA\xC3...2026-1-2 3:04:05\r\n"
       "Bob\xB6\xD4 \xCE\xD2\xCB\xB5\xA3\xBAok...t\r\n"},
      {ui::GroupExportText(rows),
       "\xD5\xC5\xC8\xFD \xCB\xB5\xA3\xBA\xC4\xE3\xBA\xC3 2026-1-2 3:04:05\r\n"
       "Bob \xCB\xB5\xA3\xBAok t\r\n"},
      {ui::FriendExportText(broken),
       "\xD0\xA1<br/>\xC3\xF7\xB6\xD4 \xCE\xD2\xCB\xB5\xA3\xBA"
       "\xD2\xBB<br/>\xB6\xFE<br/>\xC8\xFD<br/>\xCB\xC4...t\r\n"},
      {ui::GroupExportText(broken),
       "\xD0\xA1<br/>\xC3\xF7 \xCB\xB5\xA3\xBA\xD2\xBB<br/>\xB6\xFE<br/>\xC8\xFD<br/>\xCB\xC4 "
       "t\r\n"},
  };
  for (const Case& c : cases) {
    // The same path is reused for every case, so each write must replace the previous file
    // completely for the exact byte match to hold.
    const auto path = folder.path() / "导出";  // no extension is added
    ASSERT_TRUE(ui::WriteExportFile(path, c.text));
    EXPECT_EQ(ReadBytes(path), c.bytes);
  }
}

TEST(MessageExports, AFailedOrEmptyWriteIsNoSuccessAndLeavesNoFile) {
  testing_support::TempFolder folder;
  EXPECT_FALSE(ui::WriteExportFile(folder.path() / "empty.txt", ""));
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "empty.txt"));
  EXPECT_FALSE(ui::WriteExportFile(folder.path() / "missing" / "x.txt", "line\r\n"));
  // The folder must still be empty, so the failed write left no partial or side file behind.
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
  EXPECT_EQ(ui::FriendExportDoneText(3), "所有聊天记录保存完成,成功导出：3 条....");
}

TEST(ViewerSave, AlwaysAppendsTxtAndWritesTheTextAsShown) {
  testing_support::TempFolder folder;
  EXPECT_EQ(ui::ViewerSavePath(folder.path() / "记录"), folder.path() / "记录.txt");
  // The suffix is appended even when the name already ends in .txt.
  EXPECT_EQ(ui::ViewerSavePath(folder.path() / "记录.txt"), folder.path() / "记录.txt.txt");
  // The text has no final line break, and the expected bytes show that none is added.
  ASSERT_TRUE(ui::WriteExportFile(ui::ViewerSavePath(folder.path() / "记录"), "第一行\r\n好"));
  EXPECT_EQ(ReadBytes(folder.path() / "记录.txt"), "\xB5\xDA\xD2\xBB\xD0\xD0\r\n\xBA\xC3");
}

TEST(ViewerStep, StopsAtEitherEndAndStartsAtTheFirstRow) {
  struct Case {
    int selected, step, count, expected;
  };
  // Inside the list, a step moves one row; at either end it stays put (2+1 stays 2, 0-1 stays 0).
  // No selection (-1) or a row past the end (5 of 3) goes to row 0, and an empty list gives -1.
  const Case cases[] = {
      {1, 1, 3, 2},  {1, -1, 3, 0},  {2, 1, 3, 2}, {0, -1, 3, 0},
      {-1, 1, 3, 0}, {-1, -1, 3, 0}, {5, 1, 3, 0}, {0, 1, 0, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ui::StepRow(c.selected, c.step, c.count), c.expected)
        << c.selected << " " << c.step << " " << c.count;
}

}  // namespace
