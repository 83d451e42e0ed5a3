#include "base/thread_host.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

using namespace std::chrono_literals;

namespace {

void WaitForStop(std::stop_token token) {
  std::mutex m;
  std::condition_variable_any cv;
  std::unique_lock lock(m);
  cv.wait(lock, token, [] { return false; });
}

TEST(ThreadHostTest, StopAllEndsCooperativeWorkersAndRefusesNewOnes) {
  base::ThreadHost host;
  std::atomic<int> ended{0};
  for (int i = 0; i < 4; ++i)
    host.Start("worker", [&](std::stop_token t) {
      WaitForStop(t);
      ++ended;
    });
  EXPECT_EQ(host.RunningCount(), 4u);
  EXPECT_TRUE(host.StopAll(5s));
  EXPECT_EQ(ended, 4);
  EXPECT_EQ(host.Start("late", [](std::stop_token) {}), 0u);
}

TEST(ThreadHostTest, CurrentStopTokenIsTheWorkersOwn) {
  base::ThreadHost host;
  std::atomic<bool> saw_stop{false};
  const auto id = host.Start("w", [&](std::stop_token) {
    while (!base::CurrentStopToken().stop_requested()) std::this_thread::sleep_for(1ms);
    saw_stop = true;
  });
  EXPECT_FALSE(base::CurrentStopToken().stop_possible());  // not a host thread
  EXPECT_TRUE(host.StopAndJoin(id, 5s));
  EXPECT_TRUE(saw_stop);
  EXPECT_FALSE(host.IsRunning(id));
}

TEST(ThreadHostTest, JoinRespectsDeadlineAndSelfJoinDoesNotWait) {
  base::ThreadHost host;
  std::atomic<bool> self_join_result{true};
  std::atomic<base::ThreadId> self{0};
  const auto id = host.Start("w", [&](std::stop_token t) {
    while (self == 0) std::this_thread::yield();
    self_join_result = host.Join(self, 10s);
    WaitForStop(t);
  });
  self = id;
  EXPECT_FALSE(host.Join(id, 50ms));  // still running
  host.RequestStop(id);
  EXPECT_TRUE(host.Join(id, 5s));
  EXPECT_FALSE(self_join_result);
  EXPECT_TRUE(host.Join(id, 0ms));  // gone: nothing to wait for
}

TEST(ThreadHostTest, FinishedThreadsAreReaped) {
  base::ThreadHost host;
  for (int i = 0; i < 50; ++i) {
    const auto id = host.Start("short", [](std::stop_token) {});
    EXPECT_TRUE(host.Join(id, 5s));
  }
  EXPECT_EQ(host.RunningCount(), 0u);
}

}  // namespace
