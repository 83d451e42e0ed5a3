#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/cell_tuple_counts.h"

namespace base {

struct Column {
  std::string caption;
  int width = 0;  // pixels; 0 keeps the column out of sight but it holds data like any other
};

using RowId = std::uint64_t;

struct Row {
  RowId id = 0;
  int check = 0;
  std::vector<std::string> cells;  // always one cell per column
};

// One change, as a view has to replay it. Row positions are those at the time of the change.
struct TableChange {
  enum class Kind { Insert, Delete, SetCell, SetCheck, Reset, ShowRow };  // Reset: see Journal
  Kind kind;
  int row = -1;
  int column = -1;
  Row data;  // Insert: the new row; SetCell/SetCheck: the row after the change
};

// A named table of text cells shared by every thread. Each operation takes the table's lock for
// its own duration only, so it is atomic; a sequence of operations is not.
class Table {
 public:
  Table(std::string name, std::vector<Column> columns);
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  [[nodiscard]] const std::string& Name() const { return name_; }
  [[nodiscard]] const std::vector<Column>& Columns() const { return columns_; }
  [[nodiscard]] int ColumnCount() const { return static_cast<int>(columns_.size()); }

  [[nodiscard]] int RowCount() const;
  // Appends when position is negative or omitted; otherwise the new row takes that index.
  // A position past the row count appends as well.
  int InsertRow(int position = -1);
  [[nodiscard]] std::string GetCell(int row, int column = 0) const;
  void SetCell(int row, int column, const std::string& text);
  // 1 checked, 0 not, -1 when the row does not exist.
  [[nodiscard]] int GetCheck(int row) const;
  void SetCheck(int row, int state);
  // Whole-cell equality; column 0 ignores the case of ASCII letters, other columns compare bytes.
  [[nodiscard]] int FindRow(const std::string& text, int start_row = 0, int column = 0) const;
  void DeleteRow(int row);
  void DeleteAllRows();
  // No effect on the data: asks the view to scroll the row into sight.
  void EnsureRowVisible(int row);

  // One consistent row (cells and check state read under one lock).
  [[nodiscard]] std::optional<Row> GetRow(int row) const;
  [[nodiscard]] std::vector<Row> GetAllRows() const;
  // A test of one row. Where a table operation takes one, it runs under the table's lock, once
  // per row in row order, so it must not use the table.
  using RowTest = std::function<bool(const Row&)>;
  // The rows that `wanted` takes, in row order, read under one lock: a window that needs the
  // few checked rows of a long list copies those only.
  [[nodiscard]] std::vector<Row> GetRowsWhere(const RowTest& wanted) const;
  // Appends a row already filled, in one step; returns its index.
  int AppendRow(std::vector<std::string> cells, int check = 0);

  // What a filled insert writes into column 0, decided under the same lock as the insert so
  // that two writers never give one number twice.
  enum class Numbering {
    kNone,      // column 0 as given
    kPosition,  // the row's 1-based position
    kRowCount,  // the row count after the insert (a list whose newest row is on top)
  };
  // Inserts a filled row at `position` (negative or past the end: appends) in one step and
  // returns its id. Workers that act on the row later find it by that id wherever it has moved.
  RowId InsertFilledRow(int position, std::vector<std::string> cells, int check = 0,
                        Numbering numbering = Numbering::kNone);
  // Appends a filled row numbered by its position; returns its id.
  RowId AppendNumberedRow(std::vector<std::string> cells, int check = 0) {
    return InsertFilledRow(-1, std::move(cells), check, Numbering::kPosition);
  }
  // Replaces every row in one step (a loader refill). Short rows are padded, long ones cut.
  // `carry_over`, when given, runs under the same lock with the rows being replaced and the new
  // rows (ids given), so a refill can keep what only the table knows (a status the workers set,
  // the id a worker looks a row up by) without a worker's write slipping in between. It may give
  // a new row the id of an old one, each old id at most once; it must not use the table.
  using CarryOver =
      std::function<void(const std::vector<Row>& old_rows, std::vector<Row>& new_rows)>;
  void ReplaceAllRows(std::vector<std::vector<std::string>> rows, std::vector<int> checks = {},
                      const CarryOver& carry_over = {});

  // Rewrites one cell from its current text in one step, so two writers that each change it
  // (lowering a count) never lose one change. The first form addresses the row by index; the
  // second takes the first row whose `key_column` holds `key` (compared as FindRow does), found
  // under the same lock. Both return the row's index, -1 when there is no such row or column.
  // `update` runs under the table's lock, so it must not use the table itself.
  using CellUpdate = std::function<std::string(const std::string&)>;
  int UpdateCell(int row, int column, const CellUpdate& update);
  int UpdateCellWhere(int key_column, const std::string& key, int column, const CellUpdate& update);
  // The same for the row of that id; false when it is gone or the column does not exist.
  bool UpdateCellById(RowId id, int column, const CellUpdate& update);

  // The first row whose cell in `column` equals `text` (compared as FindRow does), found and
  // read under one lock; nullopt when there is none.
  [[nodiscard]] std::optional<Row> FindRowWhere(int column, const std::string& text) const;
  // Sets several cells of the first row whose `key_column` holds `key`, in one step. Returns the
  // row's index, -1 when there is no such row; columns out of range are left out.
  int SetCellsWhere(int key_column, const std::string& key,
                    const std::vector<std::pair<int, std::string>>& cells);
  // Counts, under one lock, the rows whose cell in each named column equals the text given for
  // it (bytes); a count that reaches `stop_at` (when stop_at > 0) is given as `stop_at`. The
  // first count of a list of columns builds a count per combination of their texts, which every
  // later change keeps up to date: from then on a count costs the same on a list of any length.
  // Asking the same columns in another order builds another count.
  struct CellIs {
    int column;
    std::string text;
  };
  [[nodiscard]] int CountRowsWhere(const std::vector<CellIs>& cells, int stop_at = 0) const;
  [[nodiscard]] int CountRowsWhere(int column_a, const std::string& a, int column_b,
                                   const std::string& b, int stop_at = 0) const {
    return CountRowsWhere({{column_a, a}, {column_b, b}}, stop_at);
  }

  // The rows whose cell in `column` equals `key` (bytes), with their positions, in row order: a
  // consistent set, as the table held it at one moment. Answered from an index of the column
  // that the first look-up after a change builds, so that a worker finding the few rules of its
  // chat among many pays for the table's size only once per change, not once per message.
  struct IndexedRow {
    int index;
    Row row;
  };
  using RowSet = std::shared_ptr<const std::vector<IndexedRow>>;
  [[nodiscard]] RowSet RowsWhere(int column, const std::string& key) const;
  // The rows whose cell in `column_a` equals `a` or whose cell in `column_b` equals `b`, each
  // once, in row order, as the table held them at one moment (two RowsWhere calls could see a
  // refill between them, and then give one rule twice or none of them).
  [[nodiscard]] std::vector<IndexedRow> RowsWhereEither(int column_a, const std::string& a,
                                                        int column_b, const std::string& b) const;

  // Stable identities, for a view whose user acts on a row that other threads may have moved,
  // and for workers of lists that the user deletes from or a dialog refills.
  [[nodiscard]] int IndexOfId(RowId id) const;  // -1 when the row is gone
  [[nodiscard]] std::optional<Row> GetRowById(RowId id) const;
  // One cell or the check state of the row of that id: empty, or -1, when it is gone.
  [[nodiscard]] std::string GetCellById(RowId id, int column) const;
  [[nodiscard]] int GetCheckById(RowId id) const;
  bool SetCellById(RowId id, int column, const std::string& text);
  bool SetCheckById(RowId id, int state);
  bool DeleteRowById(RowId id);
  // Deletes the rows that `doomed` picks (the first `at_most` of them when at_most > 0; later
  // rows are then not tested) in one pass under one lock, keeping the order, ids and check
  // states of the rest. Deleting them one by one would move the rest of the list for each; a
  // long list then holds its lock, and the window that reads it, for seconds. The number of
  // rows deleted.
  int DeleteRowsWhere(const RowTest& doomed, int at_most = 0);

  // Change journals, one per observer (a table may be shown by several views at once). Attach
  // returns the observer's id and the ids of the rows as they are now; from then on every change is
  // recorded in its journal, and `wake` runs (on the changing thread, outside the lock) when
  // that journal goes from empty to non-empty, so a burst of writes wakes the observer once.
  using ObserverId = std::uint64_t;
  struct Attached {
    ObserverId id = 0;
    std::vector<RowId> rows;
  };
  Attached AttachObserver(std::function<void()> wake);
  void DetachObserver(ObserverId id);
  struct Journal {
    std::optional<std::vector<RowId>> reset_rows;  // set: rebuild from these, then apply changes
    std::vector<TableChange> changes;
  };
  // The observer's changes since its last call; nothing for an id that is not attached.
  [[nodiscard]] Journal TakeChanges(ObserverId id);

  // Keeps every other thread's changes out while it lives; reads go on. A view that reads its
  // cells from the table holds it while it replays a journal, so that the rows it shows do not
  // change under it between announcing a change and making it. The holding thread may still
  // change the table itself. Hold it briefly, and only on one thread (the window thread).
  class WriterGate {
   public:
    WriterGate(const WriterGate&) = delete;
    WriterGate& operator=(const WriterGate&) = delete;
    ~WriterGate();

   private:
    friend class Table;
    explicit WriterGate(const Table& table);
    const Table& table_;
    std::unique_lock<std::shared_mutex> lock_;
  };
  [[nodiscard]] WriterGate HoldWriters() const;

 private:
  // What every change takes: the writer gate (shared, unless this thread holds it whole), then
  // the table's lock.
  class WriteLock {
   public:
    explicit WriteLock(const Table& table);

   private:
    std::shared_lock<std::shared_mutex> gate_;
    std::lock_guard<std::mutex> lock_;
  };
  // FindRow's search; mutex_ held.
  [[nodiscard]] int FindRowLocked(const std::string& text, int start_row, int column) const;
  // UpdateCell's change; mutex_ held. True when the observer must be woken.
  bool UpdateCellLocked(int row, int column, const CellUpdate& update);
  // RowsWhere's look-up; mutex_ held.
  [[nodiscard]] RowSet RowsWhereLocked(int column, const std::string& key) const;
  // The row's position, -1 when gone; mutex_ held.
  [[nodiscard]] int IndexOfIdLocked(RowId id) const;
  [[nodiscard]] std::vector<RowId> IdsLocked() const;
  // Every change of the rows goes through these, which keep the id order and CountRowsWhere's
  // counts up to date; mutex_ held.
  void InsertLocked(int index, Row row);
  void EraseLocked(int index);
  void RowsRemovedLocked();  // after rows were erased, keeping the order of the rest
  void WriteCellLocked(int row, int column, std::string text);
  void RowsReplacedLocked();
  [[nodiscard]] bool ValidRow(int row) const {
    return row >= 0 && row < static_cast<int>(rows_.size());
  }
  Row MakeRow(std::vector<std::string> cells, int check);
  // Records a change in every observer's journal; returns true when one must be woken.
  bool Record(const TableChange& change);
  // Runs the wake-ups that Record found due.
  void Wake(bool needed);

  struct Observer {
    std::function<void()> wake;
    bool wake_due = false;
    bool reset_pending = false;
    std::vector<TableChange> journal;
  };

  const std::string name_;
  const std::vector<Column> columns_;
  mutable std::mutex mutex_;
  mutable std::shared_mutex gate_;
  mutable std::atomic<std::thread::id> gate_holder_{};
  std::vector<Row> rows_;
  RowId next_id_ = 1;
  ObserverId next_observer_ = 1;
  std::map<ObserverId, Observer> observers_;
  // RowsWhere's indexes by column, dropped at every change; mutex_ held.
  mutable std::unordered_map<int, std::unordered_map<std::string, RowSet>> key_indexes_;
  // Ids only grow, so rows appended at the end rise by id and rows inserted at the top fall:
  // either way a binary search finds an id. Only a table whose rows were put in the middle, or
  // whose refill kept old ids, needs the map of ids to positions, built on the first look-up
  // after each insert or delete.
  bool ids_rise_ = true, ids_fall_ = true;
  mutable bool id_positions_fresh_ = false;
  mutable std::unordered_map<RowId, int> id_positions_;
  // CountRowsWhere's counts, one per list of columns asked about; mutex_ held.
  mutable std::vector<CellTupleCounts> tuple_counts_;
};

}  // namespace base
