/*
 * Keeps a grid of rows shared between threads, each row with a rising id, a 0/1 check and one text
 * per column, and reports changes to attached observers. A mutation takes WriteLock, edits rows_
 * through the ...Locked helpers that keep the id lookup and cell counters current, and adds a
 * TableChange to each observer's journal through Record. Only after the lock is released does Wake
 * run the callbacks of observers that had nothing pending. Readers take mutex_ alone, and
 * observers pull their batched changes with TakeChanges.
 */
#include "base/table.h"

#include <algorithm>

namespace base {
namespace {

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoringAsciiCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return AsciiLower(x) == AsciiLower(y);
         });
}

// Past this many pending changes a view is better served by one reset than by replaying them.
constexpr std::size_t kJournalLimit = 4096;
// A view replays a few deletions of one pass row by row, keeping its selection; past this many,
// moving its rows for each deletion costs more than rebuilding them once.
constexpr std::size_t kDeletionsReplayedOneByOne = 16;

}  // namespace

Table::Table(std::string name, std::vector<Column> columns)
    : name_(std::move(name)), columns_(std::move(columns)) {}

// A write takes a shared hold on gate_ before mutex_, so HoldWriters can hold writers back; the
// thread that made the gate skips it, so that thread can still write while holding it.
Table::WriteLock::WriteLock(const Table& table)
    : gate_(table.gate_holder_.load() == std::this_thread::get_id()
                ? std::shared_lock<std::shared_mutex>()
                : std::shared_lock<std::shared_mutex>(table.gate_)),
      lock_(table.mutex_) {}

// The holder's thread id is published so that WriteLock on this thread knows to skip the gate; the
// destructor clears it to no thread.
Table::WriterGate::WriterGate(const Table& table) : table_(table), lock_(table.gate_) {
  table_.gate_holder_.store(std::this_thread::get_id());
}

Table::WriterGate::~WriterGate() { table_.gate_holder_.store(std::thread::id()); }

Table::WriterGate Table::HoldWriters() const { return WriterGate(*this); }

int Table::RowCount() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(rows_.size());
}

// Cells are padded with empty texts or cut to the column count, so any valid column can be indexed
// in any row; next_id_ only grows, so a new row's id is above every earlier one, and any check but
// 1 becomes 0.
Row Table::MakeRow(std::vector<std::string> cells, int check) {
  cells.resize(columns_.size());
  return Row{next_id_++, check == 1 ? 1 : 0, std::move(cells)};
}

int Table::InsertRow(int position) {
  bool wake = false;
  int index;
  {
    const WriteLock lock(*this);
    const int count = static_cast<int>(rows_.size());
    // A position below zero or past the end appends: with 5 rows, -1 or 9 both give index 5.
    index = (position < 0 || position > count) ? count : position;
    InsertLocked(index, MakeRow({}, 0));
    // Record only marks which observers need waking; their callbacks run in Wake after the block
    // ends, never while the table's lock is held.
    wake = Record({TableChange::Kind::Insert, index, -1, rows_[index]});
  }
  Wake(wake);
  return index;
}

int Table::AppendRow(std::vector<std::string> cells, int check) {
  bool wake = false;
  int index;
  {
    const WriteLock lock(*this);
    index = static_cast<int>(rows_.size());
    InsertLocked(index, MakeRow(std::move(cells), check));
    wake = Record({TableChange::Kind::Insert, index, -1, rows_[index]});
  }
  Wake(wake);
  return index;
}

RowId Table::InsertFilledRow(int position, std::vector<std::string> cells, int check,
                             Numbering numbering) {
  bool wake = false;
  RowId id;
  {
    const WriteLock lock(*this);
    const int count = static_cast<int>(rows_.size());
    const int index = (position < 0 || position > count) ? count : position;
    Row row = MakeRow(std::move(cells), check);
    if (!row.cells.empty()) {
      // kPosition numbers by the new row's place, kRowCount by the row count after the insert:
      // with 3 rows and position 0 the first cell becomes "1" or "4". The cells are empty only
      // when there are no columns.
      if (numbering == Numbering::kPosition) row.cells[0] = std::to_string(index + 1);
      if (numbering == Numbering::kRowCount) row.cells[0] = std::to_string(count + 1);
    }
    id = row.id;
    InsertLocked(index, std::move(row));
    wake = Record({TableChange::Kind::Insert, index, -1, rows_[index]});
  }
  Wake(wake);
  return id;
}

std::string Table::GetCell(int row, int column) const {
  std::lock_guard lock(mutex_);
  // Reads take only mutex_, not the writer gate, so HoldWriters never holds them back.
  if (!ValidRow(row) || column < 0 || column >= ColumnCount()) return {};
  return rows_[row].cells[column];
}

void Table::SetCell(int row, int column, const std::string& text) {
  bool wake = false;
  {
    const WriteLock lock(*this);
    if (!ValidRow(row) || column < 0 || column >= ColumnCount()) return;
    WriteCellLocked(row, column, text);
    wake = Record({TableChange::Kind::SetCell, row, column, rows_[row]});
  }
  Wake(wake);
}

int Table::GetCheck(int row) const {
  std::lock_guard lock(mutex_);
  return ValidRow(row) ? rows_[row].check : -1;
}

void Table::SetCheck(int row, int state) {
  bool wake = false;
  {
    const WriteLock lock(*this);
    if (!ValidRow(row)) return;
    rows_[row].check = state == 1 ? 1 : 0;
    wake = Record({TableChange::Kind::SetCheck, row, -1, rows_[row]});
  }
  Wake(wake);
}

int Table::FindRow(const std::string& text, int start_row, int column) const {
  std::lock_guard lock(mutex_);
  return FindRowLocked(text, start_row, column);
}

int Table::FindRowLocked(const std::string& text, int start_row, int column) const {
  if (column < 0 || column >= ColumnCount()) return -1;
  for (int row = std::max(start_row, 0); row < static_cast<int>(rows_.size()); ++row) {
    const std::string& cell = rows_[row].cells[column];
    // The first column is matched ignoring ASCII case, every other column exactly; a negative
    // start_row starts at row 0.
    if (column == 0 ? EqualsIgnoringAsciiCase(cell, text) : cell == text) return row;
  }
  return -1;
}

bool Table::UpdateCellLocked(int row, int column, const CellUpdate& update) {
  // The update receives the cell's current text and returns the new one, and it runs with the
  // table locked.
  WriteCellLocked(row, column, update(rows_[row].cells[column]));
  return Record({TableChange::Kind::SetCell, row, column, rows_[row]});
}

int Table::UpdateCell(int row, int column, const CellUpdate& update) {
  bool wake = false;
  {
    const WriteLock lock(*this);
    if (!ValidRow(row) || column < 0 || column >= ColumnCount()) return -1;
    wake = UpdateCellLocked(row, column, update);
  }
  Wake(wake);
  return row;
}

int Table::UpdateCellWhere(int key_column, const std::string& key, int column,
                           const CellUpdate& update) {
  bool wake = false;
  int row;
  {
    const WriteLock lock(*this);
    row = FindRowLocked(key, 0, key_column);
    if (row < 0 || column < 0 || column >= ColumnCount()) return -1;
    wake = UpdateCellLocked(row, column, update);
  }
  Wake(wake);
  return row;
}

bool Table::UpdateCellById(RowId id, int column, const CellUpdate& update) {
  bool wake = false;
  {
    const WriteLock lock(*this);
    const int row = IndexOfIdLocked(id);
    if (row < 0 || column < 0 || column >= ColumnCount()) return false;
    wake = UpdateCellLocked(row, column, update);
  }
  Wake(wake);
  return true;
}

void Table::DeleteRow(int row) {
  bool wake = false;
  {
    const WriteLock lock(*this);
    if (!ValidRow(row)) return;
    EraseLocked(row);
    wake = Record({TableChange::Kind::Delete, row, -1, {}});
  }
  Wake(wake);
}

void Table::DeleteAllRows() { ReplaceAllRows({}); }

void Table::EnsureRowVisible(int row) {
  bool wake = false;
  {
    const WriteLock lock(*this);
    if (!ValidRow(row)) return;
    wake = Record({TableChange::Kind::ShowRow, row, -1, {}});
  }
  Wake(wake);
}

std::optional<Row> Table::GetRow(int row) const {
  std::lock_guard lock(mutex_);
  if (!ValidRow(row)) return std::nullopt;
  return rows_[row];
}

std::vector<Row> Table::GetAllRows() const {
  std::lock_guard lock(mutex_);
  return rows_;
}

std::vector<Row> Table::GetRowsWhere(const RowTest& wanted) const {
  std::lock_guard lock(mutex_);
  std::vector<Row> rows;
  for (const Row& row : rows_)
    if (wanted(row)) rows.push_back(row);
  return rows;
}

void Table::ReplaceAllRows(std::vector<std::vector<std::string>> rows, std::vector<int> checks,
                           const CarryOver& carry_over) {
  bool wake = false;
  {
    const WriteLock lock(*this);
    std::vector<Row> fresh;
    fresh.reserve(rows.size());
    // Rows past the end of checks get check 0; carry_over is shown the old rows and the fresh ones
    // before the old are dropped.
    for (std::size_t i = 0; i < rows.size(); ++i)
      fresh.push_back(MakeRow(std::move(rows[i]), i < checks.size() ? checks[i] : 0));
    if (carry_over) carry_over(rows_, fresh);
    rows_ = std::move(fresh);
    RowsReplacedLocked();
    wake = Record({TableChange::Kind::Reset, -1, -1, {}});
  }
  Wake(wake);
}

std::optional<Row> Table::FindRowWhere(int column, const std::string& text) const {
  std::lock_guard lock(mutex_);
  const int row = FindRowLocked(text, 0, column);
  if (row < 0) return std::nullopt;
  return rows_[row];
}

int Table::SetCellsWhere(int key_column, const std::string& key,
                         const std::vector<std::pair<int, std::string>>& cells) {
  bool wake = false;
  int row;
  {
    const WriteLock lock(*this);
    row = FindRowLocked(key, 0, key_column);
    if (row < 0) return -1;
    for (const auto& [column, text] : cells) {
      if (column < 0 || column >= ColumnCount()) continue;
      WriteCellLocked(row, column, text);
      // Record comes first in the expression, so every written cell is journalled even once wake
      // is already true.
      wake = Record({TableChange::Kind::SetCell, row, column, rows_[row]}) || wake;
    }
  }
  Wake(wake);
  return row;
}

int Table::CountRowsWhere(const std::vector<CellIs>& cells, int stop_at) const {
  std::vector<int> columns;
  std::vector<std::string> texts;
  for (const CellIs& cell : cells) {
    // Any column out of range gives 0; the column list, in its given order, names one cached
    // counter.
    if (cell.column < 0 || cell.column >= ColumnCount()) return 0;
    columns.push_back(cell.column);
    texts.push_back(cell.text);
  }
  std::lock_guard lock(mutex_);
  auto counts = std::find_if(tuple_counts_.begin(), tuple_counts_.end(),
                             [&](const CellTupleCounts& c) { return c.columns() == columns; });
  // The first count over a column list builds a counter from every row; from then on the insert,
  // erase, cell-write, bulk-delete and replace paths keep it current, and it is never dropped.
  if (counts == tuple_counts_.end()) {
    counts = tuple_counts_.emplace(tuple_counts_.end(), std::move(columns));
    for (const Row& row : rows_) counts->Add(row.cells);
  }
  const int count = counts->Count(texts);
  // A stop_at above zero caps the result: a count of 7 with stop_at 3 gives 3.
  return stop_at > 0 ? std::min(count, stop_at) : count;
}

Table::RowSet Table::RowsWhereLocked(int column, const std::string& key) const {
  // One shared empty list stands for every miss, so a missing key allocates nothing.
  static const RowSet kNone = std::make_shared<const std::vector<IndexedRow>>();
  if (column < 0 || column >= ColumnCount()) return kNone;
  // A column's index is built on its first request by one pass over the rows, so each list holds
  // copies of its rows by rising index. Record drops all indexes on any change but ShowRow, and
  // the lists are shared and const, so a caller keeps a consistent snapshot after the lock is
  // released.
  auto [index, fresh] = key_indexes_.try_emplace(column);
  if (fresh) {
    std::unordered_map<std::string, std::vector<IndexedRow>> building;
    for (std::size_t i = 0; i < rows_.size(); ++i)
      building[rows_[i].cells[column]].push_back({static_cast<int>(i), rows_[i]});
    for (auto& [cell, rows] : building)
      index->second.emplace(cell, std::make_shared<const std::vector<IndexedRow>>(std::move(rows)));
  }
  const auto found = index->second.find(key);
  return found == index->second.end() ? kNone : found->second;
}

Table::RowSet Table::RowsWhere(int column, const std::string& key) const {
  std::lock_guard lock(mutex_);
  return RowsWhereLocked(column, key);
}

std::vector<Table::IndexedRow> Table::RowsWhereEither(int column_a, const std::string& a,
                                                      int column_b, const std::string& b) const {
  std::lock_guard lock(mutex_);
  const RowSet first = RowsWhereLocked(column_a, a);
  const RowSet second = RowsWhereLocked(column_b, b);
  std::vector<IndexedRow> rows;
  rows.reserve(first->size() + second->size());
  auto x = first->begin();
  auto y = second->begin();
  // Both lists rise by row index, so the merge gives their union in row order, with a row found in
  // both taken once: indexes {1,4} and {2,4} give 1, 2, 4.
  while (x != first->end() || y != second->end()) {
    if (y == second->end() || (x != first->end() && x->index <= y->index)) {
      if (y != second->end() && y->index == x->index) ++y;
      rows.push_back(*x++);
    } else {
      rows.push_back(*y++);
    }
  }
  return rows;
}

int Table::IndexOfIdLocked(RowId id) const {
  // While rows_ is in id order, rising or falling, binary search finds the row. Otherwise a map
  // from id to position is used, and it is rebuilt in full after any change has marked it stale.
  if (ids_rise_ || ids_fall_) {
    const auto at = ids_rise_ ? std::lower_bound(rows_.begin(), rows_.end(), id,
                                                 [](const Row& r, RowId v) { return r.id < v; })
                              : std::lower_bound(rows_.begin(), rows_.end(), id,
                                                 [](const Row& r, RowId v) { return r.id > v; });
    return at != rows_.end() && at->id == id ? static_cast<int>(at - rows_.begin()) : -1;
  }
  if (!id_positions_fresh_) {
    id_positions_.clear();
    for (std::size_t i = 0; i < rows_.size(); ++i)
      id_positions_.emplace(rows_[i].id, static_cast<int>(i));
    id_positions_fresh_ = true;
  }
  const auto found = id_positions_.find(id);
  return found == id_positions_.end() ? -1 : found->second;
}

std::vector<RowId> Table::IdsLocked() const {
  std::vector<RowId> ids;
  ids.reserve(rows_.size());
  for (const Row& row : rows_) ids.push_back(row.id);
  return ids;
}

void Table::InsertLocked(int index, Row row) {
  rows_.insert(rows_.begin() + index, std::move(row));
  // A new id is above every other: the order holds when the row went to the end (rising) or
  // to the top (falling).
  if (rows_.size() >= 2) {
    if (index != static_cast<int>(rows_.size()) - 1) ids_rise_ = false;
    if (index != 0) ids_fall_ = false;
  }
  // Every row after the insert point moved down one place, so the map of positions is stale.
  id_positions_fresh_ = false;
  for (CellTupleCounts& counts : tuple_counts_) counts.Add(rows_[index].cells);
}

void Table::EraseLocked(int index) {
  // The counters are updated before the erase, while the row's cells still exist.
  for (CellTupleCounts& counts : tuple_counts_) counts.Remove(rows_[index].cells);
  rows_.erase(rows_.begin() + index);
  RowsRemovedLocked();
}

void Table::RowsRemovedLocked() {
  // The rows left keep their order, and so the order of their ids.
  if (rows_.size() <= 1) {
    // With one row or none both orders hold again, and the map's memory is released.
    ids_rise_ = ids_fall_ = true;
    id_positions_.clear();
  }
  id_positions_fresh_ = false;
}

void Table::WriteCellLocked(int row, int column, std::string text) {
  std::vector<std::string>& cells = rows_[row].cells;
  // Only counters watching this column change: the row's old combination is removed before the
  // write and the new one added after, so each counter's totals keep matching the rows.
  for (CellTupleCounts& counts : tuple_counts_)
    if (counts.Watches(column)) counts.Remove(cells);
  cells[column] = std::move(text);
  for (CellTupleCounts& counts : tuple_counts_)
    if (counts.Watches(column)) counts.Add(cells);
}

void Table::RowsReplacedLocked() {
  const auto by_id = [](const Row& x, const Row& y) { return x.id < y.id; };
  // The id order is measured rather than assumed for the new rows; each kept counter is rebuilt
  // over the same columns from them.
  ids_rise_ = std::is_sorted(rows_.begin(), rows_.end(), by_id);
  ids_fall_ = std::is_sorted(rows_.rbegin(), rows_.rend(), by_id);
  id_positions_.clear();
  id_positions_fresh_ = false;
  for (CellTupleCounts& counts : tuple_counts_) {
    counts = CellTupleCounts(counts.columns());
    for (const Row& row : rows_) counts.Add(row.cells);
  }
}

int Table::IndexOfId(RowId id) const {
  std::lock_guard lock(mutex_);
  return IndexOfIdLocked(id);
}

std::optional<Row> Table::GetRowById(RowId id) const {
  std::lock_guard lock(mutex_);
  const int row = IndexOfIdLocked(id);
  if (row < 0) return std::nullopt;
  return rows_[row];
}

std::string Table::GetCellById(RowId id, int column) const {
  std::lock_guard lock(mutex_);
  const int row = IndexOfIdLocked(id);
  if (row < 0 || column < 0 || column >= ColumnCount()) return {};
  return rows_[row].cells[column];
}

int Table::GetCheckById(RowId id) const {
  std::lock_guard lock(mutex_);
  const int row = IndexOfIdLocked(id);
  return row < 0 ? -1 : rows_[row].check;
}

bool Table::SetCellById(RowId id, int column, const std::string& text) {
  bool wake = false;
  {
    const WriteLock lock(*this);
    const int row = IndexOfIdLocked(id);
    if (row < 0 || column < 0 || column >= ColumnCount()) return false;
    WriteCellLocked(row, column, text);
    wake = Record({TableChange::Kind::SetCell, row, column, rows_[row]});
  }
  Wake(wake);
  return true;
}

bool Table::SetCheckById(RowId id, int state) {
  bool wake = false;
  {
    const WriteLock lock(*this);
    const int row = IndexOfIdLocked(id);
    if (row < 0) return false;
    rows_[row].check = state == 1 ? 1 : 0;
    wake = Record({TableChange::Kind::SetCheck, row, -1, rows_[row]});
  }
  Wake(wake);
  return true;
}

int Table::DeleteRowsWhere(const RowTest& doomed, int at_most) {
  bool wake = false;
  int deleted = 0;
  {
    const WriteLock lock(*this);
    // Each kept row moves up once, past the deleted ones before it. The positions are those a
    // view deleting the rows one at a time would meet.
    std::vector<int> positions;
    auto kept = rows_.begin();
    for (auto row = rows_.begin(); row != rows_.end(); ++row) {
      // An at_most of zero or less means no limit, and once the limit is reached the test is no
      // longer run; kept rows move down in place, so their relative order, and so the order of
      // their ids, holds.
      if ((at_most <= 0 || deleted < at_most) && doomed(*row)) {
        for (CellTupleCounts& counts : tuple_counts_) counts.Remove(row->cells);
        // Deleting rows 1 and 3 of rows 0 to 4 records 1, then 2. Gathering stops at 17 positions,
        // one more than the limit, which is enough to tell that the limit was passed.
        if (positions.size() <= kDeletionsReplayedOneByOne)
          positions.push_back(static_cast<int>(kept - rows_.begin()));
        ++deleted;
      } else {
        if (kept != row) *kept = std::move(*row);
        ++kept;
      }
    }
    // Nothing matched: no change is recorded and no cache is touched.
    if (deleted == 0) return 0;
    rows_.erase(kept, rows_.end());
    RowsRemovedLocked();
    if (positions.size() > kDeletionsReplayedOneByOne) {
      wake = Record({TableChange::Kind::Reset, -1, -1, {}});
    } else {
      // Record comes before the || so that each deletion is journalled in its order.
      for (const int position : positions)
        wake = Record({TableChange::Kind::Delete, position, -1, {}}) || wake;
    }
  }
  Wake(wake);
  return deleted;
}

bool Table::DeleteRowById(RowId id) {
  bool wake = false;
  {
    const WriteLock lock(*this);
    const int row = IndexOfIdLocked(id);
    if (row < 0) return false;
    EraseLocked(row);
    wake = Record({TableChange::Kind::Delete, row, -1, {}});
  }
  Wake(wake);
  return true;
}

Table::Attached Table::AttachObserver(std::function<void()> wake) {
  std::lock_guard lock(mutex_);
  const ObserverId id = next_observer_++;
  observers_[id].wake = std::move(wake);
  // The ids are read under the same lock that registers the observer, so its starting list and its
  // first journal entry meet with no change lost or counted twice.
  return {id, IdsLocked()};
}

void Table::DetachObserver(ObserverId id) {
  std::lock_guard lock(mutex_);
  observers_.erase(id);
}

Table::Journal Table::TakeChanges(ObserverId id) {
  std::lock_guard lock(mutex_);
  Journal out;
  auto it = observers_.find(id);
  if (it == observers_.end()) return out;
  Observer& observer = it->second;
  // With a reset pending, the observer gets the current ids to rebuild from, plus any ShowRow
  // entries recorded since. Both are cleared, so the next change finds it idle and wakes it again;
  // an unknown id gives an empty journal.
  if (observer.reset_pending) out.reset_rows = IdsLocked();
  observer.reset_pending = false;
  out.changes.swap(observer.journal);
  return out;
}

bool Table::Record(const TableChange& change) {
  // Any change but a scroll request can alter cells or positions, so every key index is dropped.
  if (change.kind != TableChange::Kind::ShowRow) key_indexes_.clear();
  bool wake = false;
  for (auto& [id, observer] : observers_) {
    // Only an observer going from nothing pending to something pending is woken, so a burst of
    // changes costs one wake until it takes its journal.
    const bool was_idle = observer.journal.empty() && !observer.reset_pending;
    // A journal that has reached 4096 entries turns into a reset, like an explicit Reset: its
    // entries are cleared and the observer rebuilds instead.
    if (change.kind == TableChange::Kind::Reset || observer.journal.size() >= kJournalLimit) {
      // The observer rebuilds from the rows as they are when it takes the journal, which
      // already holds every later change; only scroll requests still need to reach it.
      observer.reset_pending = true;
      observer.journal.clear();
    } else if (!observer.reset_pending || change.kind == TableChange::Kind::ShowRow) {
      observer.journal.push_back(change);
    }
    if (was_idle) {
      observer.wake_due = true;
      wake = true;
    }
  }
  return wake;
}

void Table::Wake(bool needed) {
  if (!needed) return;
  // The callbacks are copied out under the lock and run after it is released, so a callback may
  // call into the table, such as TakeChanges. wake_due is cleared under the lock, so each due wake
  // runs once, whichever writer's Wake reaches it.
  std::vector<std::function<void()>> wakes;
  {
    std::lock_guard lock(mutex_);
    for (auto& [id, observer] : observers_) {
      if (!observer.wake_due) continue;
      observer.wake_due = false;
      if (observer.wake) wakes.push_back(observer.wake);
    }
  }
  for (const auto& wake : wakes) wake();
}

}  // namespace base
