#pragma once

#include <QAbstractTableModel>
#include <memory>
#include <mutex>
#include <vector>

#include "base/table.h"

class QAbstractItemView;
class QTreeView;

namespace ui {

// Shows one base::Table. The model keeps the ids of the rows it shows, in the order it shows
// them, and reads each cell from the table by id when the view paints it: the rows are held
// once, by the table, however long the list grows. The ids follow the table's change journal on
// the window thread: workers never wait for the window, and a burst of their writes costs one
// update here. The user's edits go to the table by row id, so they reach the intended row even
// when other threads have moved it meanwhile.
class TableModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit TableModel(base::Table& table, QObject* parent = nullptr);
  ~TableModel() override;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;

  [[nodiscard]] base::Table& table() const { return table_; }
  // Whether the rows show check boxes the user can tick: only lists whose ticks mean something
  // (targets picked by their tick, rules switched on and off) show them. On by default.
  void SetCheckable(bool checkable) { checkable_ = checkable; }
  [[nodiscard]] bool Checkable() const { return checkable_; }
  // The id of the row shown at `row`; 0 when there is none.
  [[nodiscard]] base::RowId IdAt(int row) const;
  // Deletes the row the user sees at `row` from the table.
  bool DeleteShownRow(int row);
  // Applies what the table recorded since the last update (also run by the queued wake-up).
  void Sync();

 signals:
  void rowShowRequested(int row);

 private:
  // Lets a worker's wake-up reach the model only while the model exists.
  struct WakeTarget {
    std::mutex mutex;
    TableModel* model = nullptr;
  };

  base::Table& table_;
  base::Table::ObserverId observer_ = 0;
  std::shared_ptr<WakeTarget> wake_target_;
  std::vector<base::RowId> ids_;
  bool checkable_ = true;
};

// The table index of the row selected in a view of a TableModel, found by the row's id, so that
// rows the workers inserted or deleted meanwhile do not matter; -1 when none is selected, the
// row is gone or the view shows no TableModel.
[[nodiscard]] int SelectedTableRow(const QAbstractItemView* view);
// The id of that row, for an action that reaches the table later or from a worker: 0 when none
// is selected or the view shows no TableModel.
[[nodiscard]] base::RowId SelectedTableRowId(const QAbstractItemView* view);

// Sets the view up for the model: captions, widths, and the zero-width columns hidden.
void ConfigureTableView(QTreeView* view, TableModel* model);

}  // namespace ui
