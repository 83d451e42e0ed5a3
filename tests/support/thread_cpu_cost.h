#pragma once

// The cost of an operation as a multiple of one plain pass over the same data, in the calling
// thread's processor time: the other work of a busy machine slows both sides alike, so the
// ratio holds where a bound on elapsed time would not. Each side is the best of several runs.

#include <time.h>

#include <algorithm>
#include <functional>
#include <limits>

namespace testing_support {

inline double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The least processor time that `work` took over `runs` runs, each after an untimed `prepare`.
inline double BestThreadCpuSeconds(const std::function<void()>& prepare,
                                   const std::function<void()>& work, int runs = 5) {
  double best = std::numeric_limits<double>::infinity();
  for (int run = 0; run < runs; ++run) {
    prepare();
    const double start = ThreadCpuSeconds();
    work();
    best = std::min(best, ThreadCpuSeconds() - start);
  }
  return best;
}

// How many `pass`es the `work` costs, both measured as above; `prepare` runs before each.
inline double CostInPasses(const std::function<void()>& prepare, const std::function<void()>& work,
                           const std::function<void()>& pass, int runs = 5) {
  const double one_pass = BestThreadCpuSeconds(prepare, pass, runs);
  return BestThreadCpuSeconds(prepare, work, runs) / std::max(one_pass, 1e-9);
}

}  // namespace testing_support
