#include "ui/core/group_picker_search.h"

#include <set>

namespace ui {
namespace {

std::string CellOf(const base::Row& row, int column) {
  return column >= 0 && column < static_cast<int>(row.cells.size())
             ? row.cells[static_cast<std::size_t>(column)]
             : std::string();
}

}  // namespace

std::vector<std::vector<std::string>> SearchGroupsForPicker(std::span<const base::Row> groups,
                                                            int column, std::string_view text) {
  std::vector<std::vector<std::string>> found;
  if (column < 0) return found;
  // A group is known by its user name; a row without one can only be told apart by its cells.
  std::set<std::vector<std::string>> seen;
  for (const base::Row& group : groups) {
    if (CellOf(group, column) != text) continue;
    std::vector<std::string> cells;
    cells.reserve(kGroupPickerColumns);
    for (int c = 0; c < kGroupPickerColumns; ++c) cells.push_back(CellOf(group, c));
    const std::string& user_name = cells[base::group_list::kUserName];
    const std::vector<std::string> key =
        user_name.empty() ? cells : std::vector<std::string>{user_name};
    if (!seen.insert(key).second) continue;
    found.push_back(std::move(cells));
  }
  return found;
}

}  // namespace ui
