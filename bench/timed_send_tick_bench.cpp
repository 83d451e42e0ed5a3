// The group timed-send tick as the window's timer runs it, over 1,000 rules and 200 listed groups:
// half of the rules are fixed-time rules in the current hour but another minute, half wait for
// a silence of their group that has not come yet, so no tick sends anything. Prints the first
// tick after a load (every status cell written) and the best of the ticks after it (nothing to
// write), in milliseconds.
// Usage: timed_send_tick_bench [ticks]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "base/app_state.h"
#include "rules/engine.h"
#include "support/manual_clock.h"
#include "support/recording_window_port.h"
#include "support/temp_folder.h"

namespace {

using Stopwatch = std::chrono::steady_clock;
constexpr int kRules = 1000;
constexpr int kGroups = 200;

double Milliseconds(Stopwatch::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int ticks = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
  testing_support::TempFolder folder;
  testing_support::RecordingWindowPort port;
  base::AppState app(base::Paths(folder.path()), port);
  app.state.WxSignedIn = 1;
  testing_support::ManualClock clock;
  clock.SetLocal(2026, 12, 1, 10, 30, 0);
  rules::Engine engine(app, clock.Function());

  std::vector<std::vector<std::string>> groups;
  for (int g = 0; g < kGroups; ++g)
    groups.push_back({std::to_string(g + 1), "群" + std::to_string(g), "100",
                      "@@0123456789abcdef" + std::to_string(g), std::to_string(7000 + g)});
  app.tables.超级列表框_群列表.ReplaceAllRows(std::move(groups));
  // Every group has just spoken.
  for (int g = 0; g < kGroups; ++g)
    (void)engine.HandleGroupMessage("@m", "@@0123456789abcdef" + std::to_string(g), "你好",
                                    "10:30:00", "", "");
  // The intake's rule workers find no rules; they end before the ticks are timed.
  while (app.threads.RunningCount() != 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));

  std::vector<std::vector<std::string>> rules;
  std::vector<int> checks;
  for (int i = 0; i < kRules; ++i) {
    const bool fixed = i % 2 == 0;
    rules.push_back({std::to_string(i + 1), "群" + std::to_string(i % kGroups),
                     fixed ? "固定时间" : "最后发言", "10:45", "文本", "固定",
                     "定时内容<br/>第二行", "@@0123456789abcdef" + std::to_string(i % kGroups),
                     fixed ? "10" : "1", fixed ? "45" : "30", std::to_string(7000 + i % kGroups),
                     ""});
    checks.push_back(1);
  }
  app.tables.超级列表框_群组_定时规则.ReplaceAllRows(std::move(rules), std::move(checks));

  const Stopwatch::time_point first_start = Stopwatch::now();
  engine.RunGroupTimedSendTick();
  const double first = Milliseconds(Stopwatch::now() - first_start);
  double best = 1e300, total = 0;
  for (int t = 0; t < ticks; ++t) {
    clock.Advance(std::chrono::seconds(20) / ticks);
    const Stopwatch::time_point start = Stopwatch::now();
    engine.RunGroupTimedSendTick();
    const double took = Milliseconds(Stopwatch::now() - start);
    best = std::min(best, took);
    total += took;
  }
  if (app.threads.RunningCount() != 0 ||
      app.tables.超级列表框_群组_定时规则.GetCell(0, base::group_time_rule::kSent) != "未发送") {
    std::fprintf(stderr, "a tick sent something or wrote no status\n");
    return 1;
  }
  std::printf("group timed-send tick, %d rules, %d groups\n", kRules, kGroups);
  std::printf("  first tick after a load: %.3f ms\n", first);
  std::printf("  later ticks: best %.3f ms, mean %.3f ms over %d\n", best, total / ticks, ticks);
  return 0;
}
