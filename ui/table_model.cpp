/*
 * Shows a base::Table to Qt views as a flat model whose rows are table row ids in ids_, with cells
 * read live from the table by id. The constructor attaches an observer and takes the current ids.
 * Each table change wakes the model through a queued Sync(), which takes the journal of changes
 * since the last call and replays them as Qt row signals. A mutex-guarded wake target keeps a
 * callback that arrives after the model's destruction from reaching it. Helpers turn a view's
 * user-selected row into an id or table index and set a tree view up for such a model.
 */
#include "ui/table_model.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTreeView>

namespace ui {

TableModel::TableModel(base::Table& table, QObject* parent)
    : QAbstractTableModel(parent), table_(table), wake_target_(std::make_shared<WakeTarget>()) {
  wake_target_->model = this;
  // The observer holds only a weak pointer, so once the model and its target are gone the callback
  // does nothing.
  std::weak_ptr<WakeTarget> target = wake_target_;
  base::Table::Attached attached = table_.AttachObserver([target] {
    auto live = target.lock();
    if (!live) return;
    // Holding the mutex while queuing the call means the destructor cannot clear the pointer and
    // free the model between the check and the invoke.
    std::lock_guard lock(live->mutex);
    if (live->model)
      QMetaObject::invokeMethod(live->model, &TableModel::Sync, Qt::QueuedConnection);
  });
  observer_ = attached.id;
  // These ids are the starting point that later journals describe changes from.
  ids_ = std::move(attached.rows);
}

TableModel::~TableModel() {
  {
    std::lock_guard lock(wake_target_->mutex);
    wake_target_->model = nullptr;
  }
  table_.DetachObserver(observer_);
}

int TableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(ids_.size());
}

int TableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : table_.ColumnCount();
}

QVariant TableModel::data(const QModelIndex& index, int role) const {
  if (!checkIndex(index, CheckIndexOption::IndexIsValid)) return {};
  // A row that a worker deleted a moment ago, before this model heard of it, reads empty.
  const base::RowId id = ids_[index.row()];
  if (role == Qt::DisplayRole || role == Qt::EditRole)
    return QString::fromStdString(table_.GetCellById(id, index.column()));
  if (role == Qt::CheckStateRole && index.column() == 0 && checkable_)
    return table_.GetCheckById(id) == 1 ? Qt::Checked : Qt::Unchecked;
  return {};
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
      section >= table_.ColumnCount())
    return {};
  return QString::fromStdString(table_.Columns()[section].caption);
}

Qt::ItemFlags TableModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (index.column() == 0 && checkable_) f |= Qt::ItemIsUserCheckable;
  return f;
}

bool TableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::CheckStateRole || index.column() != 0 || !checkable_ ||
      !checkIndex(index, CheckIndexOption::IndexIsValid))
    return false;
  // Only Qt::Checked stores 1; unchecked and partially checked both store 0.
  const int state = value.toInt() == Qt::Checked ? 1 : 0;
  // The mirror follows through the journal, like every other change.
  return table_.SetCheckById(ids_[index.row()], state);
}

base::RowId TableModel::IdAt(int row) const {
  // An out-of-range row gives 0, the id that means no row.
  return row >= 0 && row < static_cast<int>(ids_.size()) ? ids_[row] : 0;
}

bool TableModel::DeleteShownRow(int row) {
  const base::RowId id = IdAt(row);
  // False for a row not shown or a delete the table refused.
  return id != 0 && table_.DeleteRowById(id);
}

void TableModel::Sync() {
  // The cells are read from the table as the view asks for them: no other thread may change
  // them between a change's announcement and its replay here.
  const base::Table::WriterGate hold = table_.HoldWriters();
  base::Table::Journal journal = table_.TakeChanges(observer_);
  // A reset replaces the whole id list first; the changes that follow are replayed, in order, on
  // that new list.
  if (journal.reset_rows) {
    beginResetModel();
    ids_ = std::move(*journal.reset_rows);
    endResetModel();
  }
  using Kind = base::TableChange::Kind;
  for (base::TableChange& change : journal.changes) {
    const int row = change.row;
    switch (change.kind) {
      case Kind::Insert:
        beginInsertRows({}, row, row);
        // With ids_ {7,9}, an insert at row 1 of id 12 gives {7,12,9}.
        ids_.insert(ids_.begin() + row, change.data.id);
        endInsertRows();
        break;
      case Kind::Delete:
        beginRemoveRows({}, row, row);
        ids_.erase(ids_.begin() + row);
        endRemoveRows();
        break;
      case Kind::SetCell:
        emit dataChanged(index(row, change.column), index(row, change.column), {Qt::DisplayRole});
        break;
      case Kind::SetCheck:
        emit dataChanged(index(row, 0), index(row, 0), {Qt::CheckStateRole});
        break;
      case Kind::ShowRow:
        // The row is checked against ids_ before the view is asked to scroll to it.
        if (row < static_cast<int>(ids_.size())) emit rowShowRequested(row);
        break;
      case Kind::Reset:
        break;  // arrives as reset_rows
    }
  }
}

base::RowId SelectedTableRowId(const QAbstractItemView* view) {
  if (view == nullptr || !view->currentIndex().isValid()) return 0;
  // A view gives itself a current row when it first takes the focus, without selecting it: only
  // a row the user selected counts.
  const QItemSelectionModel* selection = view->selectionModel();
  // A current index with no selection behind it still gives 0.
  if (selection == nullptr || !selection->isRowSelected(view->currentIndex().row())) return 0;
  const auto* model = qobject_cast<const TableModel*>(view->model());
  return model == nullptr ? 0 : model->IdAt(view->currentIndex().row());
}

int SelectedTableRow(const QAbstractItemView* view) {
  const base::RowId id = SelectedTableRowId(view);
  const auto* model = id == 0 ? nullptr : qobject_cast<const TableModel*>(view->model());
  // -1 when nothing is selected or the view's model is not a TableModel.
  return model == nullptr ? -1 : model->table().IndexOfId(id);
}

void ConfigureTableView(QTreeView* view, TableModel* model) {
  view->setModel(model);
  view->setRootIsDecorated(false);
  view->setUniformRowHeights(true);
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->header()->setStretchLastSection(false);
  const auto& columns = model->table().Columns();
  for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
    // A width of 0 hides the column; a negative width leaves it shown at the view's default width;
    // e.g. widths {0,120} hide column 0 and set column 1 to 120 px.
    view->setColumnHidden(c, columns[c].width == 0);
    if (columns[c].width > 0) view->setColumnWidth(c, columns[c].width);
  }
  // The scroll runs on the view's thread whenever Sync replays a show-row change.
  QObject::connect(model, &TableModel::rowShowRequested, view,
                   [view, model](int row) { view->scrollTo(model->index(row, 0)); });
}

}  // namespace ui
