#include "base/lane.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Pieces of work that enter and stay until opened (or stopped), recording the order they ran in.
struct Held {
  std::mutex mutex;
  std::condition_variable_any changed;
  std::vector<int> ran;
  int in = 0;
  bool open = false;

  base::ThreadHost::Work Piece(int n) {
    return [this, n](std::stop_token stop) {
      std::unique_lock lock(mutex);
      ran.push_back(n);
      ++in;
      changed.notify_all();
      changed.wait(lock, stop, [&] { return open; });
      --in;
      changed.notify_all();
    };
  }
  bool WaitIn(int count) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, 10s, [&] { return in == count; });
  }
  void Open() {
    std::lock_guard lock(mutex);
    open = true;
    changed.notify_all();
  }
};

// Past what runs at once, work waits in line holding no worker, past the line it is refused;
// everything taken runs, and the host counts it until the line is empty.
TEST(LaneTest, RunsAFewAtOnceQueuesABoundedLineAndRefusesTheRest) {
  base::ThreadHost host;
  base::Lane lane(host, "outside", 2, 3);
  Held held;
  std::vector<bool> taken;
  for (int n = 0; n < 7; ++n) taken.push_back(lane.Post(held.Piece(n)));
  EXPECT_EQ(taken, (std::vector<bool>{true, true, true, true, true, false, false}));
  ASSERT_TRUE(held.WaitIn(2));
  EXPECT_EQ(host.RunningCount(), 2u);
  EXPECT_EQ(lane.Running(), 2u);
  EXPECT_EQ(lane.Waiting(), 3u);

  // The work of the host's own runs meanwhile.
  std::atomic<bool> own_ran{false};
  EXPECT_TRUE(
      host.Join(host.Start("own", [&](std::stop_token) { own_ran = true; }).Release(), 10s));
  EXPECT_TRUE(own_ran);

  held.Open();
  std::unique_lock lock(held.mutex);
  ASSERT_TRUE(
      held.changed.wait_for(lock, 10s, [&] { return held.ran.size() == 5 && held.in == 0; }));
  lock.unlock();
  EXPECT_EQ(std::set<int>(held.ran.begin(), held.ran.begin() + 2), (std::set<int>{0, 1}));
  EXPECT_EQ(std::set<int>(held.ran.begin() + 2, held.ran.end()), (std::set<int>{2, 3, 4}));
  EXPECT_TRUE(host.StopAll(10s));
  EXPECT_EQ(lane.Running(), 0u);
}

// Each piece is a worker of its own, in the order posted: a stop of one (as a sign-out stops a
// command's worker) is not seen by the next, and one that throws leaves the lane serving the rest.
TEST(LaneTest, EachPieceIsAWorkerOfItsOwn) {
  base::ThreadHost host;
  base::Lane lane(host, "outside", 1, 4);
  std::mutex mutex;
  std::condition_variable done;
  std::vector<bool> saw_stop;
  std::set<base::ThreadId> ids;
  const auto piece = [&](bool stop_self, bool fail) {
    return [&, stop_self, fail](std::stop_token stop) {
      if (stop_self) host.RequestStop(base::CurrentThreadId());
      {
        std::lock_guard lock(mutex);
        saw_stop.push_back(stop.stop_requested());
        ids.insert(base::CurrentThreadId());
      }
      done.notify_all();
      if (fail) throw std::runtime_error("broken reply");
    };
  };
  ASSERT_TRUE(lane.Post(piece(true, true)));
  ASSERT_TRUE(lane.Post(piece(false, true)));
  ASSERT_TRUE(lane.Post(piece(false, false)));
  std::unique_lock lock(mutex);
  ASSERT_TRUE(done.wait_for(lock, 10s, [&] { return saw_stop.size() == 3; }));
  EXPECT_EQ(saw_stop, (std::vector<bool>{true, false, false}));
  EXPECT_EQ(ids.size(), 3u);
  lock.unlock();
  EXPECT_TRUE(host.StopAll(10s));
}

// At the program's end the host stops what runs and the lane drops what waits, unrun, with what
// it captured; nothing more is taken. Dropping the lane drops its line the same way.
TEST(LaneTest, WhatWaitsIsDroppedWhenTheHostClosesOrTheLaneGoes) {
  for (const bool host_closes : {true, false}) {
    SCOPED_TRACE(host_closes ? "host closes" : "lane goes");
    base::ThreadHost host;
    Held held;
    const auto capture = std::make_shared<int>(0);
    std::atomic<int> ran_in_line{0};
    {
      base::Lane lane(host, "outside", 1, 4);
      ASSERT_TRUE(lane.Post(held.Piece(0)));
      ASSERT_TRUE(held.WaitIn(1));
      for (int n = 0; n < 3; ++n)
        ASSERT_TRUE(lane.Post([&ran_in_line, capture](std::stop_token) { ++ran_in_line; }));
      EXPECT_EQ(capture.use_count(), 4);
      if (host_closes) {
        EXPECT_TRUE(host.StopAll(10s));
        EXPECT_FALSE(lane.Post([](std::stop_token) {}));
        EXPECT_EQ(lane.Waiting(), 0u);
      }
    }
    EXPECT_EQ(capture.use_count(), 1);
    held.Open();
    EXPECT_TRUE(host.StopAll(10s));
    EXPECT_EQ(ran_in_line, 0);
  }
}

}  // namespace
