#include "base/thread_host.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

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
    (void)host
        .Start("worker",
               [&](std::stop_token t) {
                 WaitForStop(t);
                 ++ended;
               })
        .Release();
  EXPECT_EQ(host.RunningCount(), 4u);
  EXPECT_TRUE(host.StopAll(5s));
  EXPECT_EQ(ended, 4);
  EXPECT_EQ(host.Start("late", [](std::stop_token) {}).Release(), 0u);
}

TEST(ThreadHostTest, CurrentStopTokenIsTheWorkersOwn) {
  base::ThreadHost host;
  std::atomic<bool> saw_stop{false};
  const auto id = host.Start("w",
                             [&](std::stop_token) {
                               while (!base::CurrentStopToken().stop_requested())
                                 std::this_thread::sleep_for(1ms);
                               saw_stop = true;
                             })
                      .Release();
  EXPECT_FALSE(base::CurrentStopToken().stop_possible());  // not a host thread
  EXPECT_TRUE(host.StopAndJoin(id, 5s));
  EXPECT_TRUE(saw_stop);
  EXPECT_FALSE(host.IsRunning(id));
}

TEST(ThreadHostTest, JoinRespectsDeadlineAndSelfJoinDoesNotWait) {
  base::ThreadHost host;
  std::atomic<bool> self_join_result{true};
  std::atomic<base::ThreadId> self{0};
  const auto id = host.Start("w",
                             [&](std::stop_token t) {
                               while (self == 0) std::this_thread::yield();
                               self_join_result = host.Join(self, 10s);
                               WaitForStop(t);
                             })
                      .Release();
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
    const auto id = host.Start("short", [](std::stop_token) {}).Release();
    EXPECT_TRUE(host.Join(id, 5s));
  }
  EXPECT_EQ(host.RunningCount(), 0u);
}

// Counts the threads that have ended after running a worker: each thread's copy is destroyed
// when the thread ends, never when a worker on it returns.
std::atomic<int> ended_threads{0};
struct ThreadEndCounter {
  bool armed = false;
  ~ThreadEndCounter() {
    if (armed) ++ended_threads;
  }
};
thread_local ThreadEndCounter thread_end_counter;

// Runs a worker to its end and returns the thread it ran on.
std::thread::id RunOnce(base::ThreadHost& host, const std::function<void(std::stop_token)>& work) {
  std::thread::id ran_on;
  const auto id = host.Start("once",
                             [&](std::stop_token token) {
                               ran_on = std::this_thread::get_id();
                               work(token);
                             })
                      .Release();
  EXPECT_TRUE(host.Join(id, 10s));
  return ran_on;
}

// A thread that a worker returned from runs the next worker, which sees its own id and token,
// never those of the worker before it on that thread.
TEST(ThreadHostTest, AReturnedThreadRunsTheNextWorkerAsItsOwn) {
  base::ThreadHost host;
  base::ThreadId first = 0;
  const auto first_thread = RunOnce(host, [&](std::stop_token) {
    first = base::CurrentThreadId();
    // Stopped before it returns: the token of this worker only.
    host.RequestStop(first);
  });
  base::ThreadId second_seen = 0;
  bool second_stopped = true;
  bool joined_first = false;
  const auto second_thread = RunOnce(host, [&](std::stop_token token) {
    second_seen = base::CurrentThreadId();
    second_stopped = token.stop_requested() || base::CurrentStopToken().stop_requested();
    // The worker before it on this thread has returned: nothing to wait for, not a self-join.
    joined_first = host.Join(first, 0ms);
  });
  EXPECT_EQ(second_thread, first_thread);
  EXPECT_NE(second_seen, first);
  EXPECT_NE(second_seen, 0u);
  EXPECT_FALSE(second_stopped);
  EXPECT_TRUE(joined_first);
  EXPECT_EQ(base::CurrentThreadId(), 0u);
}

// When Join reports a worker returned, what the worker captured is gone too: a caller may free
// what those captures pointed at.
TEST(ThreadHostTest, JoinReturnsAfterTheWorkersCapturesAreDestroyed) {
  base::ThreadHost host;
  for (int i = 0; i < 20; ++i) {
    auto owned = std::make_shared<int>(i);
    std::weak_ptr<int> watch = owned;
    const auto id =
        host.Start("captures", [owned = std::move(owned)](std::stop_token) {}).Release();
    ASSERT_TRUE(host.Join(id, 10s));
    EXPECT_TRUE(watch.expired());
    EXPECT_FALSE(host.IsRunning(id));
  }
}

// A worker that throws ends as a worker that returns: it is joined, its thread runs the next.
TEST(ThreadHostTest, AWorkerThatThrowsEndsOnlyItself) {
  base::ThreadHost host;
  const auto thrower_thread =
      RunOnce(host, [](std::stop_token) { throw std::runtime_error("worker failed"); });
  bool ran = false;
  const auto next_thread = RunOnce(host, [&](std::stop_token) { ran = true; });
  EXPECT_TRUE(ran);
  EXPECT_EQ(next_thread, thrower_thread);
  EXPECT_EQ(host.RunningCount(), 0u);
}

// Many workers at once each get a thread of their own; afterwards StopAll ends every thread,
// parked ones included, and refuses new workers.
TEST(ThreadHostTest, ConcurrentWorkersGetThreadsOfTheirOwnAndStopAllEndsEveryThread) {
  ended_threads = 0;
  constexpr int kWorkers = static_cast<int>(base::ThreadHost::kMaxParkedThreads) + 8;
  std::mutex mutex;
  std::condition_variable all_in;
  std::set<std::thread::id> threads;
  {
    base::ThreadHost host;
    std::vector<base::ThreadId> ids;
    for (int i = 0; i < kWorkers; ++i)
      ids.push_back(host.Start("together",
                               [&](std::stop_token) {
                                 thread_end_counter.armed = true;
                                 std::unique_lock lock(mutex);
                                 threads.insert(std::this_thread::get_id());
                                 all_in.notify_all();
                                 // Each waits until every one has arrived: none can be running on
                                 // another's thread.
                                 all_in.wait(lock, [&] { return threads.size() == kWorkers; });
                               })
                        .Release());
    for (const auto id : ids) ASSERT_TRUE(host.Join(id, 20s));
    EXPECT_EQ(threads.size(), static_cast<std::size_t>(kWorkers));
    // Parked threads run the next workers.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(threads.count(RunOnce(host, [](std::stop_token) {})), 1u);
    EXPECT_TRUE(host.StopAll(10s));
    EXPECT_EQ(ended_threads, kWorkers);
    EXPECT_EQ(host.Start("late", [](std::stop_token) {}).Release(), 0u);
  }
  EXPECT_EQ(ended_threads, kWorkers);
}

// A host with nothing but parked threads is destroyed without waiting on them.
TEST(ThreadHostTest, DestroyingAHostEndsItsParkedThreads) {
  ended_threads = 0;
  {
    base::ThreadHost host;
    RunOnce(host, [](std::stop_token) { thread_end_counter.armed = true; });
  }
  EXPECT_EQ(ended_threads, 1);
}

// StopAll called by a worker waits for the others, not for itself.
TEST(ThreadHostTest, StopAllFromAWorkerWaitsForTheOthersOnly) {
  base::ThreadHost host;
  std::atomic<bool> other_ended{false};
  (void)host
      .Start("other",
             [&](std::stop_token t) {
               WaitForStop(t);
               other_ended = true;
             })
      .Release();
  std::atomic<int> result{-1};
  const auto stopper =
      host.Start("stopper", [&](std::stop_token) { result = host.StopAll(10s) ? 1 : 0; }).Release();
  EXPECT_TRUE(host.Join(stopper, 20s));
  EXPECT_EQ(result, 1);
  EXPECT_TRUE(other_ended);
}

// Holds workers until released; counts those that have come in.
struct Gate {
  std::mutex mutex;
  std::condition_variable changed;
  int in = 0;
  bool open = false;
  void Enter() {
    std::unique_lock lock(mutex);
    ++in;
    changed.notify_all();
    changed.wait(lock, [&] { return open; });
  }
  bool WaitIn(int count) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, 10s, [&] { return in >= count; });
  }
  void Open() {
    std::lock_guard lock(mutex);
    open = true;
    changed.notify_all();
  }
};

// More workers than threads: the rest wait in line and run, every one, as threads come free;
// the host never has more threads than its limit.
TEST(ThreadHostTest, WorkersPastTheThreadLimitWaitInLineAndAllRun) {
  constexpr int kLimit = static_cast<int>(base::ThreadHost::kMaxThreads);
  base::ThreadHost host;
  Gate gate;
  std::atomic<int> ran{0};
  std::vector<base::ThreadId> ids;
  for (int i = 0; i < kLimit + 10; ++i)
    ids.push_back(host.Start("held",
                             [&](std::stop_token) {
                               gate.Enter();
                               ++ran;
                             })
                      .Release());
  ASSERT_TRUE(gate.WaitIn(kLimit));
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(gate.in, kLimit);  // the ten others wait for a thread
  EXPECT_EQ(host.RunningCount(), static_cast<std::size_t>(kLimit + 10));
  EXPECT_TRUE(host.IsRunning(ids.back()));
  gate.Open();
  for (const auto id : ids) ASSERT_TRUE(host.Join(id, 10s));
  EXPECT_EQ(ran, kLimit + 10);
  EXPECT_EQ(host.ThreadHighWater(), static_cast<std::size_t>(kLimit));
}

// With every thread busy, a worker that waits for one still in line gets it run at once rather
// than waiting for a thread that it holds itself.
TEST(ThreadHostTest, AWorkerJoiningOneStillInLineIsNotStarved) {
  constexpr int kLimit = static_cast<int>(base::ThreadHost::kMaxThreads);
  base::ThreadHost host;
  Gate gate;
  std::atomic<base::ThreadId> waited_for{0};
  std::atomic<bool> joined{false};
  const base::ThreadId waiter = host.Start("waiter",
                                           [&](std::stop_token) {
                                             while (waited_for == 0)
                                               std::this_thread::sleep_for(1ms);
                                             joined = host.Join(waited_for, 10s);
                                           })
                                    .Release();
  for (int i = 1; i < kLimit; ++i)
    (void)host.Start("held", [&](std::stop_token) { gate.Enter(); }).Release();
  ASSERT_TRUE(gate.WaitIn(kLimit - 1));
  std::atomic<bool> ran{false};
  waited_for = host.Start("in line", [&](std::stop_token) { ran = true; }).Release();
  EXPECT_TRUE(host.Join(waiter, 10s));
  EXPECT_TRUE(joined);
  EXPECT_TRUE(ran);
  gate.Open();
  EXPECT_TRUE(host.StopAll(10s));
}

// With every thread busy and others in line, a worker started at once (the sign-out) runs now,
// on a thread beyond the limit that ends with it; those in line keep their order.
TEST(ThreadHostTest, AWorkerStartedAtOnceDoesNotWaitInLine) {
  constexpr int kLimit = static_cast<int>(base::ThreadHost::kMaxThreads);
  base::ThreadHost host;
  Gate gate;
  for (int i = 0; i < kLimit; ++i)
    (void)host.Start("held", [&](std::stop_token) { gate.Enter(); }).Release();
  ASSERT_TRUE(gate.WaitIn(kLimit));
  std::atomic<bool> in_line_ran{false};
  const base::ThreadId in_line =
      host.Start("in line", [&](std::stop_token) { in_line_ran = true; }).Release();
  std::promise<void> ran;
  std::future<void> ran_now = ran.get_future();
  (void)host.StartAtOnce("sign-out", [&](std::stop_token) { ran.set_value(); }).Release();
  EXPECT_EQ(ran_now.wait_for(10s), std::future_status::ready);
  EXPECT_FALSE(in_line_ran);
  EXPECT_TRUE(host.IsRunning(in_line));
  EXPECT_EQ(host.ThreadHighWater(), static_cast<std::size_t>(kLimit + 1));
  gate.Open();
  EXPECT_TRUE(host.Join(in_line, 10s));
  EXPECT_TRUE(in_line_ran);
  EXPECT_TRUE(host.StopAll(10s));
}

// StopAll still runs the workers waiting in line, each seeing its stop, and ends every thread.
TEST(ThreadHostTest, StopAllRunsTheWorkersInLineWithTheirStop) {
  constexpr int kLimit = static_cast<int>(base::ThreadHost::kMaxThreads);
  base::ThreadHost host;
  Gate gate;
  std::atomic<int> stopped_in_line{0};
  for (int i = 0; i < kLimit; ++i)
    (void)host
        .Start("busy",
               [&](std::stop_token t) {
                 gate.Enter();
                 WaitForStop(t);
               })
        .Release();
  ASSERT_TRUE(gate.WaitIn(kLimit));
  for (int i = 0; i < 5; ++i)
    (void)host
        .Start("in line", [&](std::stop_token t) { stopped_in_line += t.stop_requested() ? 1 : 0; })
        .Release();
  std::thread opener([&] {
    std::this_thread::sleep_for(20ms);
    gate.Open();
  });
  EXPECT_TRUE(host.StopAll(10s));
  opener.join();
  EXPECT_EQ(stopped_in_line, 5);
  EXPECT_EQ(host.RunningCount(), 0u);
}

// No thread to be had: the start gives an empty worker instead of throwing, nothing is tracked,
// the work never runs and what it captured is gone; the next start gets a thread, a parked one
// included (the refusal passes over it, as a system out of threads would not reach it).
TEST(ThreadHostTest, AWorkerThatFindsNoThreadIsEmptyAndLeavesNothingBehind) {
  base::ThreadHost host;
  (void)RunOnce(host, [](std::stop_token) {});  // one thread parked
  for (int refused : {1, 3}) {
    SCOPED_TRACE(refused);
    host.RefuseNextThreads(static_cast<std::size_t>(refused));
    for (int i = 0; i < refused; ++i) {
      auto owned = std::make_shared<int>(i);
      const std::weak_ptr<int> watch = owned;
      std::atomic<bool> ran{false};
      std::optional<base::Worker> worker;
      EXPECT_NO_THROW(worker.emplace(host.Start(
          "refused", [&ran, owned = std::move(owned)](std::stop_token) { ran = true; })));
      ASSERT_TRUE(worker.has_value());
      EXPECT_FALSE(*worker);
      EXPECT_EQ(worker->Id(), 0u);
      EXPECT_TRUE(watch.expired());
      EXPECT_FALSE(ran);
      EXPECT_EQ(host.RunningCount(), 0u);
    }
    std::atomic<bool> ran{false};
    base::Worker next = host.Start("next", [&](std::stop_token) { ran = true; });
    ASSERT_TRUE(next);
    EXPECT_TRUE(host.Join(next.Id(), 10s));
    EXPECT_TRUE(ran);
  }
  EXPECT_TRUE(host.StopAll(5s));
  EXPECT_FALSE(host.Start("late", [](std::stop_token) {}));
}

// What a worker's handle does to its worker, by how the handle ends.
TEST(ThreadHostTest, AWorkersHandleStopsItWhenDroppedOrReplacedAndNotWhenReleased) {
  enum class End { Dropped, Replaced, Reset, Released };
  struct Case {
    const char* name;
    End end;
    bool stopped;
  };
  const Case cases[] = {
      {"dropped", End::Dropped, true},
      {"replaced", End::Replaced, true},
      {"reset", End::Reset, true},
      {"released", End::Released, false},
  };
  base::ThreadHost host;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The worker waits for a stop or for the test to let it go, and says which came first.
    auto go = std::make_shared<std::atomic<bool>>(false);
    std::atomic<int> saw_stop{-1};
    base::ThreadId id = 0;
    {
      base::Worker worker = host.Start("held", [go, &saw_stop](std::stop_token t) {
        while (!t.stop_requested() && !*go) std::this_thread::sleep_for(1ms);
        saw_stop = t.stop_requested() ? 1 : 0;
      });
      ASSERT_TRUE(worker);
      id = worker.Id();
      switch (c.end) {
        case End::Dropped:
          break;
        case End::Replaced:
          worker = base::Worker();
          EXPECT_FALSE(worker);
          break;
        case End::Reset:
          worker.Reset();
          break;
        case End::Released:
          EXPECT_EQ(worker.Release(), id);
          EXPECT_EQ(worker.Id(), 0u);
          break;
      }
    }
    // A released worker runs on until let go; every worker is joined by its id.
    if (!c.stopped) {
      EXPECT_FALSE(host.Join(id, 50ms));
    }
    *go = true;
    ASSERT_TRUE(host.Join(id, 10s));
    EXPECT_EQ(saw_stop, c.stopped ? 1 : 0);
  }
}

// A handle may outlive its host: by then its worker has ended, and there is nothing to stop.
TEST(ThreadHostTest, AWorkersHandleOutlivesItsHost) {
  base::Worker outliving;
  base::Worker moved;
  {
    base::ThreadHost host;
    outliving = host.Start("outliving", [](std::stop_token t) { WaitForStop(t); });
    base::Worker first = host.Start("moved", [](std::stop_token t) { WaitForStop(t); });
    moved = std::move(first);
    EXPECT_FALSE(first);  // NOLINT(bugprone-use-after-move): a moved-from handle is empty
    ASSERT_TRUE(outliving);
    ASSERT_TRUE(moved);
  }
  outliving.Reset();
  EXPECT_FALSE(outliving);
}

}  // namespace
