// Rule files of many rules: writes N group auto-reply rules (Chinese names, multi-line replies)
// to a rule file and reads them back, for N = 2,000 and 20,000. Prints the best time of several
// runs for each step and per rule, and how the time per rule at the larger size compares with
// the smaller (1.0 is linear).
// Usage: rule_file_bench [repetitions]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "rules/rule_catalogue.h"
#include "rules/rule_file.h"

namespace {

using Clock = std::chrono::steady_clock;

// Builds `count` rows numbered from 1, so names, keywords and user names differ. Odd rows use "固定"
// and even rows "随机". Every third row is unchecked: i = 3 gives check 0, and i = 4 gives 1.
std::vector<rules::RuleRow> MakeRules(const rules::RuleFamily& family, int count) {
  std::vector<rules::RuleRow> rows;
  rows.reserve(static_cast<std::size_t>(count));
  for (int i = 1; i <= count; ++i) {
    rules::RuleRow row;
    namespace answer = base::answer_rule;
    const std::string n = std::to_string(i);
    row.cells = base::CellsByName(
        {{answer::kName, "青岚交流群" + n},
         {answer::kKeyword, "关键字" + n},
         {answer::kMatch, "模糊"},
         {answer::kType, "文本"},
         {answer::kContent, "欢迎新朋友<br/>请先阅读群公告，谢谢配合<br/>有问题请私聊管理员 " + n},
         {answer::kMode, i % 2 ? "固定" : "随机"},
         {answer::kUserName, "@@0123456789abcdef0123456789abcdef" + n},
         {answer::kSeq, std::to_string(100000 + i)}});
    // Pads or cuts the named cells to exactly the family's column count, so every row has the
    // table's width.
    row.cells.resize(static_cast<std::size_t>(family.column_count));
    row.check = i % 3 ? 1 : 0;
    rows.push_back(std::move(row));
  }
  return rows;
}

// The times start at 1e300 so the first repetition's time always replaces them under std::min.
struct Figures {
  double write_ms = 1e300;
  double read_ms = 1e300;
  std::uintmax_t bytes = 0;
};

// Each repetition writes the same rows to one file, then reads that file back. Only the best write
// time and the best read time are kept, so a slow first run or a stray pause is left out.
Figures Measure(const rules::RuleFamily& family, int count, int repetitions,
                const std::filesystem::path& folder) {
  const std::vector<rules::RuleRow> rows = MakeRules(family, count);
  const std::filesystem::path file = folder / std::string(family.file_name);
  Figures best;
  for (int r = 0; r < repetitions; ++r) {
    const Clock::time_point start = Clock::now();
    if (!rules::WriteRuleFile(family, file, rows)) {
      std::fprintf(stderr, "writing %d rules failed\n", count);
      std::exit(1);
    }
    const Clock::time_point written = Clock::now();
    const std::vector<rules::RuleRow> read = rules::ReadRuleFile(family, file);
    const Clock::time_point done = Clock::now();
    // The count and the last row's multi-line content are checked, so a read that drops rows or
    // splits a reply at its breaks ends the run.
    if (read.size() != rows.size() || read.back().cells[base::answer_rule::kContent] !=
                                          rows.back().cells[base::answer_rule::kContent]) {
      std::fprintf(stderr, "read back %zu of %d rules\n", read.size(), count);
      std::exit(1);
    }
    best.write_ms =
        std::min(best.write_ms, std::chrono::duration<double, std::milli>(written - start).count());
    best.read_ms =
        std::min(best.read_ms, std::chrono::duration<double, std::milli>(done - written).count());
  }
  // Taken once after the last repetition; every repetition writes the same rows to the same path.
  best.bytes = std::filesystem::file_size(file);
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  // Values below 1, and text that atoi reads as 0, give 1 repetition; the default is 5.
  const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const rules::RuleFamily& family = rules::GetRuleFamily(rules::RuleFamilyId::kGroupAnswer);
  // The process id in the folder name keeps two runs at once apart.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("rule_file_bench." + std::to_string(getpid()));
  std::filesystem::create_directories(folder);

  const int sizes[] = {2000, 20000};
  Figures figures[2];
  std::printf("%8s %10s %12s %12s %14s %14s\n", "rules", "file KB", "write ms", "read ms",
              "write us/rule", "read us/rule");
  for (int i = 0; i < 2; ++i) {
    figures[i] = Measure(family, sizes[i], repetitions, folder);
    std::printf("%8d %10.0f %12.2f %12.2f %14.2f %14.2f\n", sizes[i],
                static_cast<double>(figures[i].bytes) / 1024.0, figures[i].write_ms,
                figures[i].read_ms, 1000.0 * figures[i].write_ms / sizes[i],
                1000.0 * figures[i].read_ms / sizes[i]);
  }
  // Scale is 10. A read of 5 ms at 2,000 rules and 60 ms at 20,000 prints 60 / 5 / 10 = 1.20x,
  // which means 20% more time per rule.
  const double scale = static_cast<double>(sizes[1]) / sizes[0];
  std::printf("time per rule at %d against %d: write %.2fx, read %.2fx (1.0 is linear)\n", sizes[1],
              sizes[0], figures[1].write_ms / figures[0].write_ms / scale,
              figures[1].read_ms / figures[0].read_ms / scale);

  // The error_code form keeps a failed clean-up from throwing after the figures are printed.
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return 0;
}
