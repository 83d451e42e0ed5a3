#pragma once

// What every bench prints and how it compares: the build it runs in, the processors it may use
// (run it under `taskset -c 0` or `taskset -c 0,1` to see a small machine), the calling thread's
// CPU time and page faults, and a comparison that alternates the two sides pair by pair so that
// the machine's own ups and downs weigh on both sides of every ratio alike.

#include <sched.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#ifndef QINGLAN_BUILD_TYPE
#define QINGLAN_BUILD_TYPE "unknown"
#endif

namespace bench {

inline double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

inline double WallSeconds() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Minor page faults of the calling thread so far: memory handed back to the system and taken
// again shows here.
inline long ThreadMinorFaults() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_minflt;
}

inline int AllowedProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) != 0) return 0;
  return CPU_COUNT(&set);
}

// "Release build, 1 processor(s)": the first line of every bench's output.
inline void PrintSetting() {
  std::printf("%s build, %d processor(s) allowed\n", QINGLAN_BUILD_TYPE, AllowedProcessors());
}

inline double Quantile(std::vector<double> values, double q) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(q * static_cast<double>(values.size() - 1) + 0.5)];
}

inline double Median(const std::vector<double>& values) { return Quantile(values, 0.5); }

// What one run of a side measured.
struct Run {
  double seconds = 0;
  double cpu_seconds = 0;  // of the thread that made the requests
  long minor_faults = 0;
};

// Runs the two sides `pairs` times, the bare side first in even pairs and second in odd ones,
// and keeps each side's runs and the ratio measured/bare of each pair.
struct PairedRuns {
  std::vector<Run> bare, measured;
  std::vector<double> ratios;

  void Collect(int pairs, const std::function<Run()>& run_bare,
               const std::function<Run()>& run_measured) {
    for (int pair = 0; pair < pairs; ++pair) {
      Run b, m;
      if (pair % 2 == 0) {
        b = run_bare();
        m = run_measured();
      } else {
        m = run_measured();
        b = run_bare();
      }
      bare.push_back(b);
      measured.push_back(m);
      ratios.push_back(m.seconds / b.seconds);
    }
  }

  [[nodiscard]] static std::vector<double> Field(const std::vector<Run>& runs, double Run::*field) {
    std::vector<double> values;
    for (const Run& run : runs) values.push_back(run.*field);
    return values;
  }
  [[nodiscard]] double MedianSeconds(const std::vector<Run>& runs) const {
    return Median(Field(runs, &Run::seconds));
  }
  [[nodiscard]] double MedianCpu(const std::vector<Run>& runs) const {
    return Median(Field(runs, &Run::cpu_seconds));
  }
  [[nodiscard]] double MedianFaults(const std::vector<Run>& runs) const {
    std::vector<double> values;
    for (const Run& run : runs) values.push_back(static_cast<double>(run.minor_faults));
    return Median(values);
  }

  // "ratio measured/bare, run beside run: median 1.07, middle half 1.04 to 1.10, all 0.98 to
  // 1.21 (goal: at most 1.10)"
  void PrintRatio(const char* what, double goal) const {
    std::printf(
        "%s, run beside run: median %.3f, middle half %.3f to %.3f, all %.3f to %.3f "
        "(goal: at most %.2f)\n",
        what, Median(ratios), Quantile(ratios, 0.25), Quantile(ratios, 0.75), Quantile(ratios, 0.0),
        Quantile(ratios, 1.0), goal);
  }
};

// Measures one run of `work` on the calling thread.
inline Run Measure(const std::function<void()>& work) {
  const long faults = ThreadMinorFaults();
  const double cpu = ThreadCpuSeconds();
  const double start = WallSeconds();
  work();
  return {WallSeconds() - start, ThreadCpuSeconds() - cpu, ThreadMinorFaults() - faults};
}

}  // namespace bench
