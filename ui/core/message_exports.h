#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "base/table.h"

namespace ui {

// The group filter's search: the target := columns 0 to 4 of every source row whose cell in
// `column` equals `text` as a whole, in source order; the source is read once.
void SearchGroupMessages(int column, const std::string& text, const base::Table& source,
                         base::Table& target);

// The export texts (UTF-8, one line per row, CR LF ends), from rows of the real-time layout:
// 1 sender, 2 receiver or group, 3 content, 4 time. A line break inside a cell is written as
// "<br/>", so that every hit stays one line.
// ExportMessageListToText writes FriendExportText with WriteExportFile.
// Friend: sender + "对 " + receiver + "说：" + content + "..." + time.
[[nodiscard]] std::string FriendExportText(const std::vector<base::Row>& rows);
// Group: sender + " 说：" + content + " " + time (the group is not written).
[[nodiscard]] std::string GroupExportText(const std::vector<base::Row>& rows);

// Writes an export as GB18030 text, replacing the file whole or leaving it as it was; false when
// it could not be written. An empty text writes nothing and is no success.
bool WriteExportFile(const std::filesystem::path& path, const std::string& utf8_text);

// The viewer always appends ".txt" to the chosen name ("记录" -> "记录.txt",
// "记录.txt" -> "记录.txt.txt").
[[nodiscard]] std::filesystem::path ViewerSavePath(const std::filesystem::path& chosen);

// The status line after a friend export of `rows` lines.
[[nodiscard]] std::string FriendExportDoneText(int rows);
inline constexpr const char* kExportNoPathText = "导出聊天记录失败！没有选择路径....";
inline constexpr const char* kExportFailedText = "导出聊天记录失败！";

// The row the viewer moves to from `selected` by `step` (+1 or -1) in a list of `count` rows:
// the first row when none is selected, the same row at either end, -1 for an empty list.
[[nodiscard]] int StepRow(int selected, int step, int count);

}  // namespace ui
