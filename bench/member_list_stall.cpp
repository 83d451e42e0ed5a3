// 查看所有群成员 at the size of a heavy account: 200 groups of 500 members (100,000 rows, 30% of
// them a member listed before in a neighbouring group) put into the member list in one step, as
// the member records are read, then the repeats removed, on a worker, while the window thread
// shows the list (a TableModel in a tree view, offscreen) and keeps painting it.
// Prints per run: the worker's time for the refill and for the removal of the repeats, the
// longest turn of the window thread's event loop while they ran (what the user sees as a frozen
// window: the model's update and every wait on the table's lock fall in it), the longest single
// wait of the window thread for a cell (the table's lock), and how many turns took over 100 ms.
// Then the 开始 click of a removal window over the whole list with 200 members checked: its
// time on the window thread.
// Usage: member_list_stall [runs]
#include <QApplication>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "base/tables.h"
#include "bench/bench_support.h"
#include "ui/core/list_operations.h"
#include "ui/core/task_rules.h"
#include "ui/table_model.h"

namespace {

constexpr int kGroups = 200;
constexpr int kGroupSize = 500;
constexpr int kShared = 150;  // members a group shares with the next one
constexpr int kChecked = 200;

std::string Hex(std::uint64_t bits, int digits) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (int d = 0; d < digits; ++d) out += kDigits[(bits >> ((d % 16) * 4)) & 15];
  return out;
}

// "@" and 64 hex digits, as the service names a member.
std::string UserName(std::uint64_t n) {
  return "@" + Hex(n * 0x9E3779B97F4A7C15ull + 1, 16) + Hex(n * 6364136223846793005ull + 7, 16) +
         Hex(n * 0xC2B2AE3D27D4EB4Full + 3, 16) + Hex(n + 0x165667B19E3779F9ull, 16);
}

std::vector<std::vector<std::string>> AllMembers() {
  namespace list = base::member_list;
  constexpr int kStride = kGroupSize - kShared;
  const int members = kGroups * kStride;
  std::vector<std::vector<std::string>> rows;
  rows.reserve(static_cast<std::size_t>(kGroups) * kGroupSize);
  for (int g = 0; g < kGroups; ++g)
    for (int i = 0; i < kGroupSize; ++i) {
      const int m = (g * kStride + i) % members;
      std::vector<std::string> row(list::kColumnCount);
      row[list::kNumber] = std::to_string(rows.size() + 1);
      row[list::kName] = "成员" + std::to_string(m);
      row[list::kAccount] = "wxid_" + std::to_string(m);
      row[list::kIsFriend] = "否";
      row[list::kSex] = "女";
      row[list::kPlace] = "广东";
      row[list::kSignature] = "今天也是元气满满的一天" + std::to_string(m);
      row[list::kUserName] = UserName(static_cast<std::uint64_t>(m));
      row[list::kUin] = std::to_string(1000000 + m);
      row[list::kGroupUserName] = "@" + UserName(1u << 30 | static_cast<std::uint64_t>(g));
      rows.push_back(std::move(row));
    }
  return rows;
}

struct Figures {
  double refill_seconds = 0;
  double dedupe_seconds = 0;
  double longest_turn = 0;
  double longest_cell_wait = 0;
  int turns_over_100ms = 0;
  int rows_left = 0;
};

// One 查看所有群成员 while the window thread runs its event loop and paints the list.
Figures ListAllMembers(QApplication& app, base::Table& members, ui::TableModel& model,
                       QTreeView& view, const std::vector<std::vector<std::string>>& rows) {
  Figures f;
  std::atomic<bool> worker_done{false};
  double last_turn = bench::WallSeconds();
  QTimer ticker;
  ticker.setInterval(0);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    // From the start of the last tick to this one: the model's updates, the paints and every
    // wait on the table's lock in between fall in it.
    const double now = bench::WallSeconds();
    const double turn = now - last_turn;
    last_turn = now;
    f.longest_turn = std::max(f.longest_turn, turn);
    if (turn > 0.1) ++f.turns_over_100ms;
    // What a paint asks the table for: a cell of a shown row.
    const base::RowId id = model.IdAt(view.indexAt(view.viewport()->rect().center()).row());
    const double before = bench::WallSeconds();
    (void)members.GetCellById(id, base::member_list::kName);
    f.longest_cell_wait = std::max(f.longest_cell_wait, bench::WallSeconds() - before);
    view.viewport()->update();
    if (worker_done && model.rowCount() == members.RowCount()) app.quit();
  });
  ticker.start();
  std::thread worker([&] {
    std::vector<std::vector<std::string>> copy = rows;
    double start = bench::WallSeconds();
    members.ReplaceAllRows(std::move(copy));
    f.refill_seconds = bench::WallSeconds() - start;
    start = bench::WallSeconds();
    ui::RemoveDuplicateMembers(members);
    f.dedupe_seconds = bench::WallSeconds() - start;
    worker_done = true;
  });
  app.exec();
  worker.join();
  ticker.stop();
  f.rows_left = members.RowCount();
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  QApplication app(argc, argv);
  bench::PrintSetting();

  base::Tables tables;
  base::Table& members = tables.超级列表框_群成员;
  ui::TableModel model(members);
  QTreeView view;
  ui::ConfigureTableView(&view, &model);
  view.resize(1000, 700);
  view.show();
  const std::vector<std::vector<std::string>> rows = AllMembers();
  std::printf("查看所有群成员: %d groups of %d, %zu rows\n", kGroups, kGroupSize, rows.size());

  for (int run = 1; run <= runs; ++run) {
    members.DeleteAllRows();
    model.Sync();
    const Figures f = ListAllMembers(app, members, model, view, rows);
    std::printf(
        "run %d: refill %.3f s, repeats removed %.3f s (%d rows left); window: longest turn "
        "%.1f ms, longest wait for a cell %.1f ms, %d turns over 100 ms\n",
        run, f.refill_seconds, f.dedupe_seconds, f.rows_left, f.longest_turn * 1e3,
        f.longest_cell_wait * 1e3, f.turns_over_100ms);
  }

  // The removal window's 开始 over the list with members checked here and there.
  const int count = members.RowCount();
  for (int k = 0; k < kChecked; ++k) members.SetCheck((k * count) / kChecked, 1);
  std::vector<double> click_seconds;
  for (int run = 0; run < 5; ++run) {
    const double start = bench::WallSeconds();
    const std::size_t tasks = ui::BuildRemoveTasks(members, ui::RowPick::kChecked, -1).size();
    click_seconds.push_back(bench::WallSeconds() - start);
    if (tasks != kChecked) std::printf("unexpected: %zu tasks\n", tasks);
  }
  std::printf("开始 over %d rows with %d checked: median %.2f ms, longest %.2f ms\n", count,
              kChecked, bench::Median(click_seconds) * 1e3,
              *std::max_element(click_seconds.begin(), click_seconds.end()) * 1e3);
  return 0;
}
