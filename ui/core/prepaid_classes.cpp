#include "ui/core/prepaid_classes.h"

#include <mutex>
#include <system_error>

#include "base/file_io.h"
#include "base/text.h"
#include "rules/prepaid_code_journal.h"
#include "rules/prepaid_stock.h"
#include "rules/rule_catalogue.h"
#include "rules/rule_file.h"
#include "ui/core/rule_dialog_description.h"

namespace ui {

using rules::FieldForm;
using rules::GetRuleFamily;
using rules::IsSafeClassName;
using rules::RuleFamily;
using rules::RuleFamilyId;
using rules::StockFilePath;
using rules::StoredFieldText;
using rules::WriteRuleTable;

namespace {

namespace prepaid = base::prepaid_class;

bool NameHeldByOtherRow(const base::Table& table, const std::string& name, int row) {
  for (int start = 0;;) {
    const int found = table.FindRow(name, start, prepaid::kName);
    if (found < 0) return false;
    if (found != row) return true;
    start = found + 1;
  }
}

// Moves the old class's stock file to the new name under both files' locks, so no sale takes a
// code from a file half way through the move, and its journal with it, so codes never confirmed
// stay out of the class's stock under its new name. False when the move must not happen.
bool MoveStockFile(const std::filesystem::path& from, const std::filesystem::path& to,
                   const std::string& class_name) {
  std::scoped_lock lock(base::LockForPath(from), base::LockForPath(to));
  std::error_code error;
  if (std::filesystem::exists(std::filesystem::symlink_status(to, error))) return false;
  return rules::MoveStockAndJournal(from, to, class_name);
}

}  // namespace

CardClassField ValidateTransferSellTicketRule(const CardClassInput& input) {
  // The prices are taken as the transfer dialogs take amounts.
  if (!base::IsPlainDecimal(input.low)) return CardClassField::kLow;
  if (!base::IsPlainDecimal(input.high)) return CardClassField::kHigh;
  if (!IsSafeClassName(input.name)) return CardClassField::kName;
  return CardClassField::kNone;
}

std::string CardClassProblem(CardClassField field) {
  switch (field) {
    case CardClassField::kLow:
    case CardClassField::kHigh:
      return std::string(kAmountNotANumber);
    case CardClassField::kName:
      return "卡密名称不可为空，也不能含有路径符号";
    case CardClassField::kNone:
      break;
  }
  return {};
}

int WriteTransferSellTicketRuleRow(base::AppState& app, CardClassWrite mode, int selected_row,
                                   const CardClassInput& input) {
  if (ValidateTransferSellTicketRule(input) != CardClassField::kNone) return -1;
  const std::optional<std::filesystem::path> path = StockFilePath(app.paths, input.name);
  if (!path) return -1;
  base::Table& table = app.tables.超级列表框_转帐_卡密_规则列表;
  std::vector<std::string> cells(static_cast<std::size_t>(table.ColumnCount()));
  cells[prepaid::kName] = input.name;
  cells[prepaid::kPrice] = input.low + " - " + input.high;
  cells[prepaid::kExtra] = StoredFieldText(input.content, FieldForm::kBreaksAsBr);
  cells[prepaid::kAddress] = path->string();

  if (mode == CardClassWrite::kAdd) {
    cells[prepaid::kStock] = "0";
    const base::RowId id =
        table.InsertFilledRow(-1, std::move(cells), 1, base::Table::Numbering::kPosition);
    return table.IndexOfId(id);
  }

  const std::optional<base::Row> row = table.GetRow(selected_row);
  if (!row) return -1;
  const std::string& old_name = row->cells[prepaid::kName];
  if (!old_name.empty() && old_name != input.name) {
    if (NameHeldByOtherRow(table, input.name, selected_row)) return -1;
    // A name loaded from a rule file may name no file of ours; then there is nothing to move.
    if (const auto old_path = StockFilePath(app.paths, old_name)) {
      if (!MoveStockFile(*old_path, *path, input.name)) return -1;
    }
  }
  // The row is followed by its id: a sale or a deletion may move it meanwhile.
  for (const int column : {prepaid::kName, prepaid::kPrice, prepaid::kExtra, prepaid::kAddress}) {
    if (!table.SetCellById(row->id, column, cells[static_cast<std::size_t>(column)])) return -1;
  }
  table.SetCheckById(row->id, 1);
  return table.IndexOfId(row->id);
}

bool SaveTransferSellTicketRules(base::AppState& app) {
  const RuleFamily& family = GetRuleFamily(RuleFamilyId::kTransferSellTicket);
  return WriteRuleTable(family, app.paths.rule_dir / std::string(family.file_name),
                        app.tables.超级列表框_转帐_卡密_规则列表);
}

}  // namespace ui
