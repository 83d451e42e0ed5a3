#pragma once

#include <string>

#include "base/table.h"

namespace ui {

// Refills `target` with the rows of `source` whose cell in `column` contains `text` (bytes,
// with case); an empty text takes every row. The source is read once and the target replaced in
// one step, so its view repaints once and rows a worker appends meanwhile are not torn apart.
// Columns 0 to 8 are copied, the row number included; check states are not.
void FilterListRows(int column, const std::string& text, const base::Table& source,
                    base::Table& target);

// Mode 1 ticks every row, any other mode unticks every row ("反选" unticks; it does not invert).
// The row count.
int SetAllCheckStates(base::Table& table, int mode);

// What an official account holds in the remark column of a friend row.
inline constexpr const char* kOfficialAccountRemark = "公众号";
// Mode 1 removes the official accounts from the shown friend list, mode 2 keeps only them, in
// one pass over the list as it is at that moment.
void FilterOfficialAccounts(base::Table& shown_friends, int mode);

// Keeps the first row of each member user name (column 8) and removes every later one, so a
// member of several groups is listed once. One pass, with one change for the views: the list
// may hold the members of every group.
void RemoveDuplicateMembers(base::Table& members);

// Column 2 of the first friend row holding the user name in column 7 := the new remark. The
// row's index, -1 when the friend is no longer listed.
int SetFriendRemark(base::Table& shown_friends, const std::string& user_name,
                    const std::string& remark);

}  // namespace ui
