/*
 * Checks ui::TableModel, the Qt item model over a base::Table that workers may change from other
 * threads. Table changes are queued as a journal and applied to the model on the window thread, so
 * a view sees them only when events run or Sync is called. User edits address rows by id, not by
 * the possibly stale shown index. The tests cover a long random worker run under
 * QAbstractItemModelTester, id addressing, signal timing, two models on one table, and headers
 * with hidden columns.
 */
#include "ui/table_model.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTreeView>
#include <atomic>
#include <memory>
#include <thread>

#include "ui_test_support.h"

namespace {

// The zero width of UserName makes ConfigureTableView hide that column.
std::vector<base::Column> Columns() { return {{"序号", 50}, {"名", 80}, {"UserName", 0}}; }

// The table rows are read once and compared by id, cells and check; a check of 1 maps to
// Qt::Checked and any other value to Unchecked.
void ExpectModelEqualsTable(const ui::TableModel& model, const base::Table& table) {
  const auto rows = table.GetAllRows();
  ASSERT_EQ(model.rowCount(), static_cast<int>(rows.size()));
  for (int r = 0; r < model.rowCount(); ++r) {
    EXPECT_EQ(model.IdAt(r), rows[r].id);
    for (int c = 0; c < table.ColumnCount(); ++c)
      EXPECT_EQ(model.data(model.index(r, c), Qt::DisplayRole).toString().toStdString(), rows[r].cells[c]);
    EXPECT_EQ(model.data(model.index(r, 0), Qt::CheckStateRole).toInt(),
              rows[r].check == 1 ? Qt::Checked : Qt::Unchecked);
  }
}

TEST(TableModelTest, MirrorsAWorkerThatMutatesTheTable) {
  base::Table table("t", Columns());
  table.AppendRow({"1", "a", "@a"});
  ui::TableModel model(table);
  // In Fatal mode the tester stops the run at the first inconsistent model signal it sees while
  // the worker's changes are applied.
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);

  std::atomic<bool> done{false};
  // Each i picks one of six edits by i % 6. i % (n + 1) can equal n, one past the last row, for
  // example n = 4 and i = 9 gives row 4.
  std::thread worker([&] {
    for (int i = 0; i < 3000; ++i) {
      const std::string v = std::to_string(i);
      const int n = table.RowCount();
      switch (i % 6) {
        case 0: case 1: table.AppendRow({v, v, v}); break;
        case 2: table.InsertRow(n / 2); break;
        case 3: table.SetCell(i % (n + 1), 1, "x" + v); break;
        case 4: table.SetCheck(i % (n + 1), i % 2); break;
        case 5:
          // i % 500 == 5 only happens when i % 6 is 5 as well (5, 505, ...), so the reset lands in
          // this case; 11 and 41 are also 5 modulo 6.
          if (i % 500 == 5) {
            table.ReplaceAllRows({{v, v, v}});
          } else if (i % 60 == 11) {  // many rows in one pass
            table.DeleteRowsWhere([](const base::Row& r) { return r.id % 3 == 0; });
          } else if (i % 60 == 41) {  // a few
            table.DeleteRowsWhere([](const base::Row& r) { return r.id % 2 == 0; }, 3);
          } else {
            table.DeleteRow(i % (n + 1));
          }
          break;
      }
    }
    done = true;
  });
  // Events are pumped while the worker runs, so the model applies journal entries concurrently
  // with new edits.
  ui_test::PumpUntil([&] { return done.load(); }, 60000);
  worker.join();
  // Applies whatever the last pump left, so the comparison sees the final table.
  model.Sync();
  ExpectModelEqualsTable(model, table);
}

TEST(TableModelTest, UserActionsReachTheRowByIdAfterOthersMovedIt) {
  base::Table table("t", Columns());
  table.AppendRow({"1", "a", ""});
  table.AppendRow({"2", "b", ""});
  ui::TableModel model(table);
  // The user sees "b" at row 1 while a worker has already put a row in front of it.
  table.InsertRow(0);
  ASSERT_TRUE(model.setData(model.index(1, 0), Qt::Checked, Qt::CheckStateRole));
  EXPECT_EQ(table.GetCheck(table.FindRow("2")), 1);
  EXPECT_EQ(table.GetCheck(table.FindRow("1")), 0);
  // Shown row 0 is "a" by id, although the table's row 0 is now the inserted row.
  ASSERT_TRUE(model.DeleteShownRow(0));  // the user deletes "a"
  EXPECT_EQ(table.FindRow("1"), -1);
  EXPECT_NE(table.FindRow("2"), -1);
  model.Sync();
  ExpectModelEqualsTable(model, table);
}

TEST(TableModelTest, WorkerWritesReachTheViewOnTheWindowThread) {
  base::Table table("t", Columns());
  ui::TableModel model(table);
  QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
  // Appended on this thread, yet the model only queues them.
  for (int i = 0; i < 100; ++i) table.AppendRow({std::to_string(i)});
  EXPECT_EQ(inserted.count(), 0);  // nothing reaches the view until the window thread runs
  ui_test::PumpUntil([&] { return model.rowCount() == 100; });
  EXPECT_EQ(inserted.count(), 100);
  model.Sync();  // nothing was left behind in the journal
  EXPECT_EQ(inserted.count(), 100);
}

// The main window and a message viewer may show the same table: each view follows every change,
// and one going away leaves the other following.
TEST(TableModelTest, TwoViewsOfOneTableBothFollowAppendsAndResets) {
  base::Table table("t", Columns());
  table.AppendRow({"1", "a", "@a"});
  ui::TableModel first(table);
  // Held in a unique_ptr so one model can be destroyed while the other keeps following.
  auto second = std::make_unique<ui::TableModel>(table);

  for (int i = 2; i <= 4; ++i) table.AppendRow({std::to_string(i), "x", ""});
  ui_test::PumpUntil([&] { return first.rowCount() == 4 && second->rowCount() == 4; });
  ExpectModelEqualsTable(first, table);
  ExpectModelEqualsTable(*second, table);

  // A reset followed by an append must leave both models with the two rows, not with the row count
  // from before the reset.
  table.ReplaceAllRows({{"9", "reset", ""}});
  table.AppendRow({"10", "after", ""});
  ui_test::PumpUntil([&] { return first.rowCount() == 2 && second->rowCount() == 2; });
  ExpectModelEqualsTable(first, table);
  ExpectModelEqualsTable(*second, table);

  second.reset();
  table.AppendRow({"11", "alone", ""});
  ui_test::PumpUntil([&] { return first.rowCount() == 3; });
  ExpectModelEqualsTable(first, table);
}

TEST(TableModelTest, ShowsCaptionsAndHidesZeroWidthColumns) {
  base::Table table("t", Columns());
  ui::TableModel model(table);
  QTreeView view;
  ui::ConfigureTableView(&view, &model);
  // The header caption comes from the column's name in Columns().
  EXPECT_EQ(model.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("名"));
  EXPECT_FALSE(view.isColumnHidden(1));
  EXPECT_TRUE(view.isColumnHidden(2));
}

}  // namespace
