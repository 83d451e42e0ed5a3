/*
 * Ties a stock editor to a row of the card class table and checks, before each save, that the row
 * still holds the class under the name it had when the editor opened. BindStockEditor makes the
 * binding and CheckStockBinding compares the row and name again. FindStockEditorOf keeps one live
 * editor per class. SaveBoundCardStock passes to SaveCardStock only for a current binding with a
 * readable file, and StockSaveRefusalText gives the text for each refusal.
 */
#include "ui/core/stock_editor_binding.h"

#include "ui/core/prepaid_stock_edit.h"

namespace ui {
namespace {

namespace prepaid = base::prepaid_class;

bool SameClass(const base::Table& cards, const StockEditorBinding& a,
               const StockEditorBinding& b) {
  // The same row matches without any check; different rows match only while both still hold this
  // name, because such rows share one stock file.
  if (a.row == b.row) return true;
  return a.class_name == b.class_name && CheckStockBinding(cards, a) == StockBinding::kCurrent &&
         CheckStockBinding(cards, b) == StockBinding::kCurrent;
}

}  // namespace

std::optional<StockEditorBinding> BindStockEditor(const base::Table& cards, base::RowId row) {
  const std::optional<base::Row> found = cards.GetRowById(row);
  // A row with no class name gives no binding, so no editor is ever bound to an empty name.
  if (!found || found->cells[prepaid::kName].empty()) return std::nullopt;
  return StockEditorBinding{found->id, found->cells[prepaid::kName]};
}

StockBinding CheckStockBinding(const base::Table& cards, const StockEditorBinding& binding) {
  const std::optional<base::Row> row = cards.GetRowById(binding.row);
  if (!row) return StockBinding::kDeleted;
  return row->cells[prepaid::kName] == binding.class_name ? StockBinding::kCurrent
                                                          : StockBinding::kRenamed;
}

int FindStockEditorOf(const base::Table& cards, std::span<const StockEditorBinding> open,
                      const StockEditorBinding& wanted) {
  for (std::size_t i = 0; i < open.size(); ++i) {
    // A renamed or deleted class's editor is skipped, so a new class that took an old name gets an
    // editor of its own.
    if (CheckStockBinding(cards, open[i]) != StockBinding::kCurrent) continue;
    if (SameClass(cards, open[i], wanted)) return static_cast<int>(i);
  }
  return -1;
}

StockSave SaveBoundCardStock(base::AppState& app, const StockEditorBinding& binding,
                             const std::optional<std::string>& opened, std::string& edited) {
  // Renames and deletions of classes run on the window thread, as the editors do, so the class
  // cannot change between this look and the write.
  switch (CheckStockBinding(app.tables.超级列表框_转帐_卡密_规则列表, binding)) {
    case StockBinding::kRenamed:
      return {StockSave::Outcome::kClassRenamed};
    case StockBinding::kDeleted:
      return {StockSave::Outcome::kClassDeleted};
    case StockBinding::kCurrent:
      break;
  }
  // This check comes after the binding check, so a renamed or deleted class reports that even when
  // its file was also unreadable.
  if (!opened) return {StockSave::Outcome::kUnreadable};
  return SaveCardStock(app, binding.class_name, *opened, edited);
}

std::string StockSaveRefusalText(StockSave::Outcome outcome) {
  switch (outcome) {
    case StockSave::Outcome::kClassRenamed:
      return "卡类已改名，卡密未保存：请关闭本窗口，从卡类列表重新打开。";
    case StockSave::Outcome::kClassDeleted:
      return "卡类已删除，卡密未保存。";
    case StockSave::Outcome::kUnreadable:
      return "卡密文件无法读取，卡密未保存：请检查该文件后重新打开本窗口。";
    case StockSave::Outcome::kJournalUnreadable:
      return "未确认发送的卡密记录无法读取，卡密未保存：请检查该卡类的 .journal "
             "文件后重新打开本窗口。";
    // Outcomes that are not refusals fall through to the empty text.
    case StockSave::Outcome::kSaved:
    case StockSave::Outcome::kNotWritten:
      break;
  }
  return {};
}

}  // namespace ui
