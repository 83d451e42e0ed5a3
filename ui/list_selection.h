#pragma once

#include "base/table.h"

class QAbstractItemView;

namespace ui {

// The row of the table that the user has selected in its view, as the table's own index (the
// view's mirror may lag behind the table); -1 when nothing is selected.
[[nodiscard]] int SelectedRowOf(const QAbstractItemView& view);
// The same for the view that shows `table`, wherever it is; -1 when no open window shows it.
[[nodiscard]] int SelectedTableRow(const base::Table& table);

}  // namespace ui
