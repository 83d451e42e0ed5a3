#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/table.h"
#include "base/tables.h"

namespace ui {

// The columns of the group list that a picker row copies: number, name, member count, user name
// and stable id.
inline constexpr int kGroupPickerColumns = base::group_list::kSeq + 1;

// The rows of the transfer-invitation dialog's group picker for a search over the group list:
// every group whose cell in `column` equals `text` as a whole (an empty text finds only empty
// cells; letters keep their case), in list order. A group is listed once even when the list
// holds it twice (the same user name); groups that only share a name are each listed. Each row
// holds the group's columns 0 to 4.
[[nodiscard]] std::vector<std::vector<std::string>> SearchGroupsForPicker(
    std::span<const base::Row> groups, int column, std::string_view text);

}  // namespace ui
