/*
 * Edits rows of the program's list tables: it filters one table into another, sets check states in
 * bulk, drops official accounts or duplicate members, and sets a friend's remark. Each edit goes
 * through one of the table's bulk calls rather than row by row. Cells are read through a
 * bounds-checked view that gives an empty cell for a missing column.
 */
#include "ui/core/list_operations.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>

#include "base/tables.h"

namespace ui {
namespace {

// Cells past column 8 are cut off before the row is moved into the target.
constexpr int kCopiedColumns = 9;

// A view of the cell, as the row holds it: the tests below run once per row of long lists.
std::string_view CellOf(const base::Row& row, int column) {
  if (column < 0 || column >= static_cast<int>(row.cells.size())) return {};
  return row.cells[static_cast<std::size_t>(column)];
}

int SetCellWhere(base::Table& table, int key_column, const std::string& key, int column,
                 const std::string& text) {
  // An empty key would match the first row with an empty cell: never a target.
  if (key.empty()) return -1;
  return table.UpdateCellWhere(key_column, key, column,
                               [&text](const std::string&) { return text; });
}

}  // namespace

void FilterListRows(int column, const std::string& text, const base::Table& source,
                    base::Table& target) {
  std::vector<std::vector<std::string>> taken;
  // The rows come back as a vector of their own, so their cells can be moved out while the source
  // stays const.
  for (base::Row& row : source.GetAllRows()) {
    if (!text.empty() && CellOf(row, column).find(text) == std::string_view::npos) continue;
    if (row.cells.size() > kCopiedColumns) row.cells.resize(kCopiedColumns);
    taken.push_back(std::move(row.cells));
  }
  target.ReplaceAllRows(std::move(taken));
}

int SetAllCheckStates(base::Table& table, int mode) {
  const int state = mode == 1 ? 1 : 0;
  const std::vector<base::Row> rows = table.GetAllRows();
  // Only rows whose state differs are set; the returned count covers every row, changed or not.
  for (const base::Row& row : rows)
    if (row.check != state) table.SetCheckById(row.id, state);
  return static_cast<int>(rows.size());
}

void FilterOfficialAccounts(base::Table& shown_friends, int mode) {
  shown_friends.DeleteRowsWhere([mode](const base::Row& row) {
    const bool official = CellOf(row, base::friend_list::kRemark) == kOfficialAccountRemark;
    // Any mode other than 1 deletes the non-official rows, so it keeps only official accounts.
    return mode == 1 ? official : !official;
  });
}

void RemoveDuplicateMembers(base::Table& members) {
  std::unordered_set<std::string> seen;
  seen.reserve(static_cast<std::size_t>(members.RowCount()));  // no rehash midway
  members.DeleteRowsWhere([&seen](const base::Row& row) {
    // emplace fails for a user name already seen, so that later row is deleted; rows without a
    // user name share the empty key, and all but the first of them go.
    return !seen.emplace(CellOf(row, base::member_list::kUserName)).second;
  });
}

int SetFriendRemark(base::Table& shown_friends, const std::string& user_name,
                    const std::string& remark) {
  return SetCellWhere(shown_friends, base::friend_list::kUserName, user_name,
                      base::friend_list::kRemark, remark);
}

}  // namespace ui
