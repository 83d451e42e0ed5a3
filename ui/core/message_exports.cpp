#include "ui/core/message_exports.h"

#include "base/file_io.h"
#include "base/ini_line.h"
#include "base/tables.h"

namespace ui {
namespace {

// A hit keeps the message up to its time.
constexpr int kGroupHitColumns = base::group_row::kTime + 1;

const std::string& Cell(const base::Row& row, std::size_t column) {
  static const std::string kEmpty;
  return column < row.cells.size() ? row.cells[column] : kEmpty;
}

// A cell as an export writes it: on the hit's line, a line break inside it (CR LF, CR or LF) as
// "<br/>", as stored messages are. A sent text is listed as typed, line breaks and all.
std::string ExportCell(const base::Row& row, std::size_t column) {
  return base::ini_line::OneLine(Cell(row, column));
}

}  // namespace

void SearchGroupMessages(int column, const std::string& text, const base::Table& source,
                         base::Table& target) {
  std::vector<std::vector<std::string>> hits;
  for (base::Row& row : source.GetAllRows()) {
    if (column < 0 || Cell(row, static_cast<std::size_t>(column)) != text) continue;
    if (row.cells.size() > kGroupHitColumns) row.cells.resize(kGroupHitColumns);
    hits.push_back(std::move(row.cells));
  }
  target.ReplaceAllRows(std::move(hits));
}

std::string FriendExportText(const std::vector<base::Row>& rows) {
  std::string text;
  namespace list = base::friend_row;
  for (const base::Row& row : rows)
    text += ExportCell(row, list::kSenderName) + "对 " + ExportCell(row, list::kReceiverName) +
            "说：" + ExportCell(row, list::kText) + "..." + ExportCell(row, list::kTime) + "\r\n";
  return text;
}

std::string GroupExportText(const std::vector<base::Row>& rows) {
  std::string text;
  namespace list = base::group_row;
  for (const base::Row& row : rows)
    text += ExportCell(row, list::kSenderNick) + " 说：" + ExportCell(row, list::kText) + " " +
            ExportCell(row, list::kTime) + "\r\n";
  return text;
}

bool WriteExportFile(const std::filesystem::path& path, const std::string& utf8_text) {
  if (utf8_text.empty() || path.empty()) return false;
  return base::WriteGbkTextFileAtomically(path, utf8_text);
}

std::filesystem::path ViewerSavePath(const std::filesystem::path& chosen) {
  std::filesystem::path path = chosen;
  path += ".txt";
  return path;
}

std::string FriendExportDoneText(int rows) {
  return "所有聊天记录保存完成,成功导出：" + std::to_string(rows) + " 条....";
}

int StepRow(int selected, int step, int count) {
  if (count <= 0) return -1;
  if (selected < 0 || selected >= count) return 0;
  const int next = selected + step;
  return next < 0 || next >= count ? selected : next;
}

}  // namespace ui
