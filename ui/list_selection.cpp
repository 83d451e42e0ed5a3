/*
 * Turns the user's selection in a list view into a row index of the base::Table behind its
 * TableModel. It goes through the id of the shown row, because the view's row number can differ
 * from the table's. SelectedTableRow first finds that view by scanning every widget of the
 * application.
 */
#include "ui/list_selection.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QItemSelectionModel>

#include "ui/table_model.h"

namespace ui {

int SelectedRowOf(const QAbstractItemView& view) {
  const auto* model = qobject_cast<const TableModel*>(view.model());
  const QItemSelectionModel* selection = view.selectionModel();
  if (model == nullptr || selection == nullptr) return -1;
  const QModelIndexList rows = selection->selectedRows();
  if (rows.isEmpty()) return -1;
  // When several rows are selected, only the first one in the selection model's list counts.
  return model->table().IndexOfId(model->IdAt(rows.first().row()));
}

int SelectedTableRow(const base::Table& table) {
  for (QWidget* widget : QApplication::allWidgets()) {
    const auto* view = qobject_cast<const QAbstractItemView*>(widget);
    if (view == nullptr) continue;
    const auto* model = qobject_cast<const TableModel*>(view->model());
    // The first view found that shows this table decides the result.
    if (model != nullptr && &model->table() == &table) return SelectedRowOf(*view);
  }
  return -1;
}

}  // namespace ui
