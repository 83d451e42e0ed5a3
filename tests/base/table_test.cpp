#include "base/table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace {

std::unique_ptr<base::Table> MakeTable(const std::vector<std::vector<std::string>>& rows) {
  auto table_ptr =
      std::make_unique<base::Table>("t", std::vector<base::Column>{{"a", 50}, {"b", 0}, {"c", 80}});
  base::Table& table = *table_ptr;
  for (const auto& cells : rows) {
    const int row = table.InsertRow();
    for (int col = 0; col < static_cast<int>(cells.size()); ++col)
      table.SetCell(row, col, cells[col]);
  }
  return table_ptr;
}

std::vector<std::string> Column0(const base::Table& table) {
  std::vector<std::string> out;
  for (int row = 0; row < table.RowCount(); ++row) out.push_back(table.GetCell(row));
  return out;
}

struct FindCase {
  const char* name;
  std::vector<std::vector<std::string>> rows;
  std::string text;
  int start;
  int column;
  int expected;
};

void PrintTo(const FindCase& c, std::ostream* os) { *os << c.name; }

class FindRowTest : public ::testing::TestWithParam<FindCase> {};

TEST_P(FindRowTest, FindsWholeCellFromStart) {
  const FindCase& c = GetParam();
  auto table_ptr = MakeTable(c.rows);
  base::Table& table = *table_ptr;
  EXPECT_EQ(table.FindRow(c.text, c.start, c.column), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FindRowTest,
    ::testing::Values(
        FindCase{"EmptyTable", {}, "x", 0, 0, -1}, FindCase{"StartAtEnd", {{"x"}}, "x", 1, 0, -1},
        FindCase{"StartPastEnd", {{"x"}}, "x", 9, 0, -1},
        FindCase{"NegativeStartIsZero", {{"x"}}, "x", -3, 0, 0},
        FindCase{"NoWrapFromStart", {{"a"}, {"b"}, {"x"}, {"c"}, {"d"}, {"e"}}, "x", 5, 0, -1},
        FindCase{"FirstMatchWins", {{"x"}, {"x"}}, "x", 0, 0, 0},
        FindCase{"MatchAtOrAfterStart", {{"x"}, {"y"}, {"x"}}, "x", 1, 0, 2},
        FindCase{"NoPrefixMatch", {{"abc"}}, "ab", 0, 0, -1},
        FindCase{"Column0IgnoresAsciiCase", {{"Ab"}}, "ab", 0, 0, 0},
        FindCase{"OtherColumnsKeepCase", {{"", "Ab"}}, "ab", 0, 1, -1},
        FindCase{"OtherColumnExact", {{"", "ab"}}, "ab", 0, 1, 0},
        FindCase{"EmptyTextFindsEmptyCell", {{"a", "x"}, {"b", ""}}, "", 0, 1, 1},
        FindCase{"NonAsciiComparedAsBytes", {{"群A"}}, "群a", 0, 0, 0},
        FindCase{"MissingColumn", {{"x"}}, "x", 0, 7, -1}),
    [](const auto& info) { return info.param.name; });

TEST(TableTest, MissingRowsAndColumnsReadEmpty) {
  auto table_ptr = MakeTable({{"a", "b", "c"}});
  base::Table& table = *table_ptr;
  for (auto [row, col] : std::vector<std::pair<int, int>>{{-1, 0}, {1, 0}, {0, 3}, {0, -1}})
    EXPECT_EQ(table.GetCell(row, col), "") << row << "," << col;
  EXPECT_EQ(table.GetCheck(-1), -1);
  EXPECT_EQ(table.GetCheck(1), -1);
  EXPECT_FALSE(table.GetRow(1).has_value());
}

TEST(TableTest, NewRowIsEmptyAndUnchecked) {
  auto table_ptr = MakeTable({});
  base::Table& table = *table_ptr;
  const int row = table.InsertRow();
  EXPECT_EQ(row, 0);
  EXPECT_EQ(table.GetCheck(row), 0);
  for (int col = 0; col < 3; ++col) EXPECT_EQ(table.GetCell(row, col), "");
}

TEST(TableTest, InsertPositions) {
  auto table_ptr = MakeTable({{"0"}, {"1"}, {"2"}, {"3"}, {"4"}, {"5"}, {"6"}});
  base::Table& table = *table_ptr;
  EXPECT_EQ(table.InsertRow(), 7);
  EXPECT_EQ(table.InsertRow(-5), 8);
  EXPECT_EQ(table.InsertRow(0), 0);
  EXPECT_EQ(table.GetCell(1), "0");
  EXPECT_EQ(table.InsertRow(table.RowCount()), 10);  // at the count: appended
  EXPECT_EQ(table.InsertRow(99), 11);                // past the end: appended
  EXPECT_EQ(table.RowCount(), 12);
}

TEST(TableTest, DeleteMovesLaterRowsUp) {
  auto table_ptr = MakeTable({{"0"}, {"1"}, {"2"}, {"3"}, {"4"}});
  base::Table& table = *table_ptr;
  table.DeleteRow(3);
  EXPECT_EQ(Column0(table), (std::vector<std::string>{"0", "1", "2", "4"}));
  table.DeleteRow(4);
  table.DeleteRow(-1);
  EXPECT_EQ(table.RowCount(), 4);
  table.DeleteAllRows();
  EXPECT_EQ(table.RowCount(), 0);
}

TEST(TableTest, WritesToMissingRowsChangeNothing) {
  auto table_ptr = MakeTable({{"a"}});
  base::Table& table = *table_ptr;
  table.SetCell(1, 0, "x");
  table.SetCell(0, 5, "x");
  table.SetCheck(3, 1);
  EXPECT_EQ(table.RowCount(), 1);
  EXPECT_EQ(Column0(table), std::vector<std::string>{"a"});
}

TEST(TableTest, CheckStateRoundTrip) {
  auto table_ptr = MakeTable({{"a"}, {"b"}});
  base::Table& table = *table_ptr;
  table.SetCheck(1, 1);
  EXPECT_EQ(table.GetCheck(0), 0);
  EXPECT_EQ(table.GetCheck(1), 1);
  table.SetCheck(1, 0);
  EXPECT_EQ(table.GetCheck(1), 0);
}

TEST(TableTest, ReplaceAllRowsPadsCutsAndChecks) {
  auto table_ptr = MakeTable({{"old"}});
  base::Table& table = *table_ptr;
  table.ReplaceAllRows({{"a"}, {"b", "c", "d", "extra"}}, {1});
  ASSERT_EQ(table.RowCount(), 2);
  EXPECT_EQ(table.GetRow(0)->cells, (std::vector<std::string>{"a", "", ""}));
  EXPECT_EQ(table.GetRow(1)->cells, (std::vector<std::string>{"b", "c", "d"}));
  EXPECT_EQ(table.GetCheck(0), 1);
  EXPECT_EQ(table.GetCheck(1), 0);
}

TEST(TableTest, RowIdsFollowTheRowWhenOthersMove) {
  auto table_ptr = MakeTable({{"a"}, {"b"}, {"c"}});
  base::Table& table = *table_ptr;
  const base::RowId id_c = table.GetRow(2)->id;
  table.InsertRow(0);
  table.DeleteRow(1);  // "a"
  EXPECT_EQ(table.IndexOfId(id_c), 2);
  EXPECT_TRUE(table.SetCheckById(id_c, 1));
  EXPECT_EQ(table.GetCheck(2), 1);
  EXPECT_TRUE(table.DeleteRowById(id_c));
  EXPECT_FALSE(table.DeleteRowById(id_c));
  EXPECT_EQ(table.IndexOfId(id_c), -1);
  EXPECT_EQ(table.FindRow("c"), -1);
}

// A worker handed a row's id reads and writes that row after others inserted before it or
// deleted it; a row gone does nothing.
TEST(TableTest, ByIdAccessFollowsTheRowOrFindsNothing) {
  auto table_ptr = MakeTable({{"a"}, {"b"}});
  base::Table& table = *table_ptr;
  const base::RowId id = table.AppendNumberedRow({"", "x", "y"});
  table.InsertRow(0);
  ASSERT_TRUE(table.SetCellById(id, 2, "z"));
  const std::optional<base::Row> row = table.GetRowById(id);
  ASSERT_TRUE(row);
  EXPECT_EQ(row->cells, (std::vector<std::string>{"3", "x", "z"}));
  EXPECT_EQ(table.GetCell(3, 2), "z");
  EXPECT_FALSE(table.SetCellById(id, 3, "out of range"));
  ASSERT_TRUE(table.DeleteRowById(id));
  EXPECT_FALSE(table.GetRowById(id));
  EXPECT_FALSE(table.SetCellById(id, 1, "late"));
  EXPECT_EQ(table.FindRow("late", 0, 1), -1);
}

// Column 0 of a filled insert is numbered under the insert's own lock: by position for a list
// that grows at the end, by the new row count for a list whose newest row is on top.
TEST(TableTest, FilledInsertsNumberTheirRows) {
  auto table_ptr = MakeTable({{"old"}});
  base::Table& table = *table_ptr;
  table.InsertFilledRow(0, {"kept", "p"}, 1);
  table.InsertFilledRow(0, {"", "q"}, 0, base::Table::Numbering::kRowCount);
  table.InsertFilledRow(1, {"", "r"}, 0, base::Table::Numbering::kPosition);
  table.InsertFilledRow(99, {"", "s"}, 0, base::Table::Numbering::kPosition);
  EXPECT_EQ(Column0(table), (std::vector<std::string>{"3", "2", "kept", "old", "5"}));
  EXPECT_EQ(table.GetCell(2, 1), "p");
  EXPECT_EQ(table.GetCheck(2), 1);
}

TEST(TableTest, RowsWhereTwoCellsMatch) {
  auto table_ptr = MakeTable(
      {{"1", "t1", "u"}, {"2", "t1", "v"}, {"3", "t1", "u"}, {"4", "t2", "u"}, {"5", "t1", "u"}});
  base::Table& table = *table_ptr;
  EXPECT_EQ(table.CountRowsWhere(1, "t1", 2, "u"), 3);
  EXPECT_EQ(table.CountRowsWhere(1, "t1", 2, "u", 2), 2);  // stops on reaching the limit
  EXPECT_EQ(table.CountRowsWhere(1, "t1", 2, "U"), 0);     // bytes, not ASCII case
  EXPECT_EQ(table.CountRowsWhere(1, "t1", 7, "u"), 0);
  EXPECT_EQ(table.CountRowsWhere({{1, "t1"}, {2, "u"}, {0, "3"}}), 1);  // three columns
  EXPECT_EQ(table.CountRowsWhere({{1, "t1"}, {2, "u"}, {0, "2"}}), 0);
  const std::optional<base::Row> found = table.FindRowWhere(2, "v");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->cells[0], "2");
  EXPECT_FALSE(table.FindRowWhere(2, "w"));

  EXPECT_EQ(table.SetCellsWhere(2, "v", {{0, "two"}, {9, "ignored"}, {1, "t9"}}), 1);
  EXPECT_EQ(table.GetRow(1)->cells, (std::vector<std::string>{"two", "t9", "v"}));
  EXPECT_EQ(table.SetCellsWhere(2, "w", {{0, "none"}}), -1);
}

// The rows of one key, as the table holds them now: every change after a look-up is seen by
// the next one, and a set handed out earlier stays as it was.
TEST(TableTest, RowsWhereFollowsEveryChange) {
  auto table_ptr = MakeTable({{"1", "g1", "x"}, {"2", "g2", "y"}, {"3", "g1", "z"}});
  base::Table& table = *table_ptr;
  const auto Positions = [&](const std::string& key) {
    std::vector<std::string> out;
    for (const auto& [index, row] : *table.RowsWhere(1, key))
      out.push_back(std::to_string(index) + ":" + row.cells[2] + (row.check ? "+" : ""));
    return out;
  };
  const base::Table::RowSet before = table.RowsWhere(1, "g1");
  EXPECT_EQ(Positions("g1"), (std::vector<std::string>{"0:x", "2:z"}));
  table.SetCheck(2, 1);
  EXPECT_EQ(Positions("g1"), (std::vector<std::string>{"0:x", "2:z+"}));
  table.DeleteRow(0);
  EXPECT_EQ(Positions("g1"), (std::vector<std::string>{"1:z+"}));
  table.SetCell(0, 1, "g1");
  EXPECT_EQ(Positions("g1"), (std::vector<std::string>{"0:y", "1:z+"}));
  table.ReplaceAllRows({{"1", "g3", "w"}});
  EXPECT_TRUE(Positions("g1").empty());
  EXPECT_EQ(Positions("g3"), (std::vector<std::string>{"0:w"}));
  EXPECT_EQ(before->size(), 2u);
  EXPECT_TRUE(table.RowsWhere(9, "g3")->empty());
}

// The count of rows holding two (or three) texts stays the count of the rows as they are after
// every kind of change, whichever column the change touches.
TEST(TableTest, CountRowsWhereFollowsEveryChange) {
  auto table_ptr = MakeTable({{"1", "09:00:01", "@a"},
                              {"2", "09:00:01", "@b"},
                              {"3", "09:00:01", "@a"},
                              {"4", "09:00:02", "@a"}});
  base::Table& table = *table_ptr;
  const auto counted_by_hand = [&](const std::string& time, const std::string& sender,
                                   const char* number = nullptr) {
    int count = 0;
    for (const base::Row& row : table.GetAllRows())
      count += row.cells[1] == time && row.cells[2] == sender &&
                       (number == nullptr || row.cells[0] == number)
                   ? 1
                   : 0;
    return count;
  };
  EXPECT_EQ(table.CountRowsWhere(1, "09:00:01", 2, "@a"), 2);  // the counts are built here
  EXPECT_EQ(table.CountRowsWhere({{0, "3"}, {1, "09:00:01"}, {2, "@a"}}), 1);
  const base::RowId last = table.GetRow(3)->id;
  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"append",
       [&] {
         table.AppendNumberedRow({"", "09:00:01", "@a"});
       }},
      {"insert on top",
       [&] {
         table.InsertFilledRow(0, {"", "09:00:01", "@b"});
       }},
      {"empty row, then filled",
       [&] {
         const int row = table.InsertRow();
         table.SetCell(row, 2, "@a");
         table.SetCell(row, 1, "09:00:02");
       }},
      {"sender changed", [&] { table.SetCell(1, 2, "@a"); }},
      {"time rewritten",
       [&] { table.UpdateCell(0, 1, [](const std::string&) { return "09:00:02"; }); }},
      {"cells set where",
       [&] {
         table.SetCellsWhere(0, "3", {{1, "09:00:03"}, {2, "@c"}});
       }},
      {"cell set by id", [&] { table.SetCellById(last, 2, "@b"); }},
      {"other column", [&] { table.SetCell(2, 0, "x"); }},
      {"row deleted", [&] { table.DeleteRow(2); }},
      {"row deleted by id", [&] { table.DeleteRowById(last); }},
      {"rows deleted in one pass",
       [&] { table.DeleteRowsWhere([](const base::Row& row) { return row.cells[2] == "@b"; }); }},
      {"first row of a time deleted",
       [&] {
         table.DeleteRowsWhere([](const base::Row& row) { return row.cells[1] == "09:00:01"; }, 1);
       }},
      {"refill",
       [&] {
         table.ReplaceAllRows({{"1", "09:00:01", "@a"}, {"2", "09:00:02", "@a"}});
       }},
      {"cleared", [&] { table.DeleteAllRows(); }},
      {"after clearing",
       [&] {
         table.AppendRow({"1", "09:00:01", "@a"});
       }},
  };
  for (const auto& [what, change] : changes) {
    change();
    for (const char* time : {"09:00:01", "09:00:02", "09:00:03"})
      for (const char* sender : {"@a", "@b", "@c"}) {
        EXPECT_EQ(table.CountRowsWhere(1, time, 2, sender), counted_by_hand(time, sender))
            << what << ": " << time << " " << sender;
        for (const char* number : {"1", "3"})
          EXPECT_EQ(table.CountRowsWhere({{0, number}, {1, time}, {2, sender}}),
                    counted_by_hand(time, sender, number))
              << what << ": " << number << " " << time << " " << sender;
      }
  }
  EXPECT_EQ(table.CountRowsWhere(1, "09:00:01", 2, "@a", 1), 1);
}

// A row is found by its id however the rows came to stand: appended (ids rising), inserted on
// top (falling), inserted in the middle, deleted down to one, or refilled keeping old ids.
TEST(TableTest, IdLookUpsFollowRowsInEveryOrder) {
  base::Table table("t", {{"a", 50}});
  std::vector<base::RowId> gone;
  const auto expect_every_row_found = [&](const char* what) {
    for (int i = 0; i < table.RowCount(); ++i) {
      const base::RowId id = table.GetRow(i)->id;
      EXPECT_EQ(table.IndexOfId(id), i) << what;
      EXPECT_EQ(table.GetCellById(id, 0), table.GetCell(i)) << what;
      EXPECT_EQ(table.GetCheckById(id), table.GetCheck(i)) << what;
    }
    for (const base::RowId id : gone) {
      EXPECT_EQ(table.IndexOfId(id), -1) << what;
      EXPECT_EQ(table.GetCheckById(id), -1) << what;
    }
  };
  for (int i = 0; i < 5; ++i) table.AppendRow({"end" + std::to_string(i)});
  expect_every_row_found("appended");
  gone.push_back(table.GetRow(2)->id);
  table.DeleteRow(2);
  expect_every_row_found("one deleted");
  table.DeleteAllRows();
  for (int i = 0; i < 5; ++i) table.InsertFilledRow(0, {"top" + std::to_string(i)});
  expect_every_row_found("inserted on top");
  table.InsertRow(2);
  table.AppendRow({"end"});
  table.InsertRow(0);
  expect_every_row_found("inserted in the middle");
  gone.push_back(table.GetRow(1)->id);
  ASSERT_TRUE(table.DeleteRowById(gone.back()));
  expect_every_row_found("deleted by id");
  std::vector<base::RowId> every_other;
  for (int i = 0; i < table.RowCount(); i += 2) every_other.push_back(table.GetRow(i)->id);
  ASSERT_EQ(table.DeleteRowsWhere(
                [&](const base::Row& row) { return std::ranges::count(every_other, row.id) > 0; }),
            static_cast<int>(every_other.size()));
  gone.insert(gone.end(), every_other.begin(), every_other.end());
  expect_every_row_found("every other row deleted in one pass");
  while (table.RowCount() > 1) {
    gone.push_back(table.GetRow(0)->id);
    table.DeleteRow(0);
  }
  table.AppendRow({"again"});
  table.SetCheckById(table.GetRow(1)->id, 1);
  expect_every_row_found("deleted down to one, then appended");
  // A refill that gives the new rows the old ids in reverse order.
  table.ReplaceAllRows({{"x"}, {"y"}, {"z"}}, {}, [](const auto& old_rows, auto& new_rows) {
    for (std::size_t i = 0; i < old_rows.size(); ++i)
      new_rows[i].id = old_rows[old_rows.size() - 1 - i].id;
  });
  expect_every_row_found("refilled with old ids");
  EXPECT_EQ(table.GetCellById(table.GetRow(0)->id, 5), "");
}

// Rows of either key, each once, in row order (a row holding both keys is not given twice).
TEST(TableTest, RowsWhereEitherMergesInRowOrder) {
  auto table_ptr = MakeTable({{"1", "all", ""},
                              {"2", "x", "@f"},
                              {"3", "all", "@f"},
                              {"4", "x", "@g"},
                              {"5", "all", "@g"},
                              {"6", "y", "@f"}});
  const auto Numbers = [&](const std::string& a, const std::string& b) {
    std::vector<std::string> out;
    for (const auto& [index, row] : table_ptr->RowsWhereEither(1, a, 2, b))
      out.push_back(std::to_string(index) + ":" + row.cells[0]);
    return out;
  };
  EXPECT_EQ(Numbers("all", "@f"), (std::vector<std::string>{"0:1", "1:2", "2:3", "4:5", "5:6"}));
  EXPECT_EQ(Numbers("none", "@g"), (std::vector<std::string>{"3:4", "4:5"}));
  EXPECT_EQ(Numbers("y", "none"), (std::vector<std::string>{"5:6"}));
  EXPECT_TRUE(Numbers("none", "none").empty());
  EXPECT_TRUE(table_ptr->RowsWhereEither(9, "all", 9, "@f").empty());
}

TEST(TableTest, JournalWakesOncePerBurstAndOnlyWhenObserved) {
  auto table_ptr = MakeTable({{"a"}});
  base::Table& table = *table_ptr;
  EXPECT_TRUE(table.TakeChanges(1).changes.empty());  // nobody watching: nothing recorded
  int wakes = 0;
  const auto [observer, rows] = table.AttachObserver([&] { ++wakes; });
  ASSERT_EQ(rows.size(), 1u);
  table.InsertRow();
  table.SetCell(1, 0, "b");
  table.SetCheck(0, 1);
  EXPECT_EQ(wakes, 1);
  auto journal = table.TakeChanges(observer);
  EXPECT_FALSE(journal.reset_rows);
  ASSERT_EQ(journal.changes.size(), 3u);
  EXPECT_EQ(journal.changes[1].data.cells[0], "b");
  table.DeleteAllRows();
  table.AppendRow({"z"});
  EXPECT_EQ(wakes, 2);
  journal = table.TakeChanges(observer);
  ASSERT_TRUE(journal.reset_rows);  // the refill and what followed arrive as one state
  EXPECT_EQ(journal.reset_rows->size(), 1u);
  EXPECT_TRUE(journal.changes.empty());
}

// Rows deleted in one pass: the rest keep their order, ids and checks; a view hears of it once,
// as deletions it replays one by one while they are few, else as one new state.
TEST(TableTest, DeleteRowsWhereKeepsTheRestAndTellsTheViewOnce) {
  struct Case {
    const char* what;
    std::vector<int> doomed;
    int at_most;
    std::vector<int> replayed;  // the positions of the journal's deletions; empty: see `reset`
    bool reset;
  };
  std::vector<int> many;
  for (int n = 10; n < 40; ++n) many.push_back(n);
  const Case cases[] = {
      {"nothing doomed", {}, 0, {}, false},
      {"three rows", {1, 2, 5}, 0, {1, 1, 3}, false},
      {"the first two of three", {1, 2, 5}, 2, {1, 1}, false},
      {"the last row", {39}, 0, {39}, false},
      {"thirty rows", many, 0, {}, true},
      {"the first five of thirty", many, 5, {10, 10, 10, 10, 10}, false},
  };
  for (const Case& c : cases) {
    base::Table table("t", {{"a", 50}, {"b", 50}});
    for (int n = 0; n < 40; ++n) table.AppendRow({std::to_string(n), "x"}, n % 2);
    std::vector<base::Row> expected;
    int left_to_delete = c.at_most > 0 ? c.at_most : 40;
    for (const base::Row& row : table.GetAllRows())
      if (std::ranges::count(c.doomed, std::stoi(row.cells[0])) == 0 || left_to_delete-- <= 0)
        expected.push_back(row);
    int wakes = 0;
    const base::Table::ObserverId observer = table.AttachObserver([&] { ++wakes; }).id;

    const int deleted = table.DeleteRowsWhere(
        [&](const base::Row& row) {
          return std::ranges::count(c.doomed, std::stoi(row.cells[0])) > 0;
        },
        c.at_most);

    EXPECT_EQ(deleted, 40 - static_cast<int>(expected.size())) << c.what;
    const std::vector<base::Row> left = table.GetAllRows();
    ASSERT_EQ(left.size(), expected.size()) << c.what;
    for (std::size_t i = 0; i < left.size(); ++i) {
      EXPECT_EQ(left[i].id, expected[i].id) << c.what;
      EXPECT_EQ(left[i].check, expected[i].check) << c.what;
      EXPECT_EQ(left[i].cells, expected[i].cells) << c.what;
    }
    EXPECT_EQ(wakes, deleted > 0 ? 1 : 0) << c.what;
    const base::Table::Journal journal = table.TakeChanges(observer);
    EXPECT_EQ(journal.reset_rows.has_value(), c.reset) << c.what;
    std::vector<int> replayed;
    for (const base::TableChange& change : journal.changes) {
      EXPECT_EQ(change.kind, base::TableChange::Kind::Delete) << c.what;
      replayed.push_back(change.row);
    }
    EXPECT_EQ(replayed, c.replayed) << c.what;
  }
}

// Writers append, set cells, check and refill while readers take whole rows: a row read in one
// call is always one writer's row, never a mix.
TEST(TableConcurrencyTest, NoTornRows) {
  base::Table table("t", {{"a", 50}, {"b", 50}, {"c", 50}});
  std::atomic<bool> stop{false};
  std::atomic<int> torn{0};
  auto writer = [&](int id) {
    for (int i = 0; i < 2000; ++i) {
      const std::string v = std::to_string(id) + ":" + std::to_string(i);
      switch (i % 4) {
        case 0:
          table.AppendRow({v, v, v});
          break;
        case 1: {
          const int n = table.RowCount();
          if (n > 0) table.SetCheck(i % n, 1);
          break;
        }
        case 2:
          if (i % 200 == 2) table.ReplaceAllRows({{v, v, v}, {v, v, v}});
          break;
        case 3: {
          const int n = table.RowCount();
          if (n > 0) table.DeleteRow(i % n);
          break;
        }
      }
    }
  };
  auto reader = [&] {
    while (!stop) {
      const int n = table.RowCount();
      for (int row = 0; row < n; ++row) {
        auto r = table.GetRow(row);
        if (r && !(r->cells[0] == r->cells[1] && r->cells[1] == r->cells[2])) ++torn;
      }
    }
  };
  std::vector<std::jthread> readers;
  for (int i = 0; i < 3; ++i) readers.emplace_back(reader);
  {
    std::vector<std::jthread> writers;
    for (int i = 0; i < 4; ++i) writers.emplace_back(writer, i);
  }
  stop = true;
  readers.clear();
  EXPECT_EQ(torn, 0);
}

// A refill while a reader looks up two keys: the reader gets the rows of one refill, all of them
// and each once, never some of the old table and some of the new.
TEST(TableConcurrencyTest, RowsWhereEitherSeesOneRefill) {
  base::Table table("t", {{"a", 50}, {"b", 50}, {"c", 50}});
  std::atomic<bool> stop{false};
  std::atomic<int> mixed{0};
  std::jthread refills([&] {
    for (int generation = 0; generation < 2000; ++generation) {
      const std::string g = std::to_string(generation);
      // The rows of this refill move with it, so an old one sits at another place.
      std::vector<std::vector<std::string>> rows(generation % 3, {g, "other", "@g"});
      rows.push_back({g, "all", ""});
      rows.push_back({g, "x", "@f"});
      rows.push_back({g, "all", "@f"});
      table.ReplaceAllRows(rows);
    }
    stop = true;
  });
  std::vector<std::jthread> readers;
  for (int i = 0; i < 3; ++i)
    readers.emplace_back([&] {
      while (!stop) {
        const auto rows = table.RowsWhereEither(1, "all", 2, "@f");
        if (rows.empty()) continue;  // before the first refill
        bool one = rows.size() == 3;
        for (const auto& [index, row] : rows) one = one && row.cells[0] == rows[0].row.cells[0];
        if (!one) ++mixed;
      }
    });
  refills.join();
  readers.clear();
  EXPECT_EQ(mixed, 0);
}

// Lowering a count from many threads at once: every change lands, whether the row is addressed
// by index or found by its key inside the same step, while rows are added in front of it.
TEST(TableConcurrencyTest, UpdateCellLosesNoChange) {
  base::Table table("t", {{"a", 50}, {"b", 50}, {"c", 50}});
  table.AppendRow({"g1", "x", "1000"});
  const auto lower = [](const std::string& cell) { return std::to_string(std::stoi(cell) - 1); };
  {
    std::vector<std::jthread> workers;
    for (int t = 0; t < 4; ++t)
      workers.emplace_back([&] {
        for (int i = 0; i < 100; ++i) EXPECT_GE(table.UpdateCellWhere(0, "G1", 2, lower), 0);
      });
    workers.emplace_back([&] {
      for (int i = 0; i < 50; ++i) table.InsertRow(0);
    });
  }
  const int row = table.FindRow("g1");
  EXPECT_EQ(row, 50);
  EXPECT_EQ(table.GetCell(row, 2), "600");
  {
    std::vector<std::jthread> workers;
    for (int t = 0; t < 4; ++t)
      workers.emplace_back([&] {
        for (int i = 0; i < 100; ++i) table.UpdateCell(row, 2, lower);
      });
  }
  EXPECT_EQ(table.GetCell(row, 2), "200");
  EXPECT_EQ(table.UpdateCellWhere(0, "missing", 2, lower), -1);
  EXPECT_EQ(table.UpdateCell(99, 2, lower), -1);
  EXPECT_EQ(table.UpdateCell(row, 3, lower), -1);
}

// Raising the same counts from many threads in lock-step, each count addressed the way one kind
// of worker addresses it (a removal lowers a group's count found by its user name, a rule worker
// writes its row by id). Every raise must land: a read and a separate write lose some at once.
TEST(TableConcurrencyTest, SimultaneousUpdatesOfOneCellAllLand) {
  using Update =
      std::function<bool(base::Table&, int row, base::RowId id, const base::Table::CellUpdate&)>;
  struct Case {
    const char* form;
    Update update;
  };
  const std::vector<Case> cases = {
      {"by index",
       [](base::Table& t, int row, base::RowId, const base::Table::CellUpdate& raise) {
         return t.UpdateCell(row, 2, raise) == row;
       }},
      {"by key",
       [](base::Table& t, int row, base::RowId, const base::Table::CellUpdate& raise) {
         return t.UpdateCellWhere(0, "G" + std::to_string(row), 2, raise) == row;
       }},
      {"by id",
       [](base::Table& t, int, base::RowId id, const base::Table::CellUpdate& raise) {
         return t.UpdateCellById(id, 2, raise);
       }},
  };
  constexpr int kThreads = 8;
  constexpr int kRows = 3;
  constexpr int kRounds = 100;
  // Yields between reading the count and giving the new one, as a slower update would.
  const base::Table::CellUpdate raise = [](const std::string& cell) {
    std::this_thread::yield();
    return std::to_string(std::stoll(cell) + 1);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    base::Table table("t", {{"a", 50}, {"b", 50}, {"c", 50}});
    std::vector<base::RowId> ids;
    for (int row = 0; row < kRows; ++row) {
      table.AppendRow({"g" + std::to_string(row), "x", "0"});
      ids.push_back(table.GetRow(row)->id);
    }
    std::atomic<int> refused = 0;
    {
      std::barrier together(kThreads);
      std::vector<std::jthread> workers;
      for (int t = 0; t < kThreads; ++t)
        workers.emplace_back([&] {
          for (int round = 0; round < kRounds; ++round) {
            together.arrive_and_wait();  // every thread at the same row at the same moment
            for (int row = 0; row < kRows; ++row)
              if (!c.update(table, row, ids[row], raise)) ++refused;
          }
        });
    }
    EXPECT_EQ(refused, 0);
    for (int row = 0; row < kRows; ++row)
      EXPECT_EQ(table.GetCell(row, 2), std::to_string(kThreads * kRounds)) << "row " << row;
  }
}

// Numbers given while other threads append too stay one per row, in row order.
TEST(TableConcurrencyTest, NumberedAppendsNeverShareANumber) {
  base::Table table("t", {{"a", 50}, {"b", 50}});
  {
    std::vector<std::jthread> workers;
    for (int t = 0; t < 4; ++t)
      workers.emplace_back([&] {
        for (int i = 0; i < 200; ++i) (void)table.AppendNumberedRow({"", "x"});
      });
  }
  ASSERT_EQ(table.RowCount(), 800);
  for (int row = 0; row < 800; ++row) ASSERT_EQ(table.GetCell(row), std::to_string(row + 1));
}

}  // namespace
