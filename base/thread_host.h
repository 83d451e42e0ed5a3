#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace base {

using ThreadId = std::uint64_t;  // 0 is never a thread

// The stop token of the thread host's thread that is running now; a token that never stops on
// any other thread. Blocking work (requests, waits) takes it so that a stop ends it early.
[[nodiscard]] std::stop_token CurrentStopToken();
// The thread host's id of the thread that is running now; 0 on any other thread.
[[nodiscard]] ThreadId CurrentThreadId();
// Whether a stop of the running worker has been requested; false on any other thread. The same
// as CurrentStopToken().stop_requested(), without a copy of the token: for checks in a loop.
[[nodiscard]] bool CurrentStopRequested();

// Starts and tracks every worker thread. Nothing is ever ended by force: a stop is a request the
// worker sees through its stop token, and the host waits for the worker to return.
//
// A worker runs on a thread of the host's own: one that an earlier worker has returned from and
// that waits parked for the next, else a new one. A new thread is scheduled behind everything
// already running and starts with every per-thread cache cold (transfer state, random engine,
// locale); a parked one is woken at once and warm, which is what a short worker such as a rule
// reply is mostly made of. Every id still names one worker, from its start until it returns.
class ThreadHost {
 public:
  ThreadHost() = default;
  ThreadHost(const ThreadHost&) = delete;
  ThreadHost& operator=(const ThreadHost&) = delete;
  ~ThreadHost();  // stops and joins everything still running, then the parked threads

  using Work = std::function<void(std::stop_token)>;
  // Runs the work on a thread of the host with a stop token of its own. Returns 0 once StopAll
  // has been called; throws std::system_error when no thread can be had (nothing is then
  // tracked).
  ThreadId Start(std::string name, Work work);

  void RequestStop(ThreadId id);
  // Waits until the worker has returned or the deadline passes; true when it has returned (or
  // never existed). The work and everything it captured have been destroyed by then. Called on
  // the worker itself it does not wait and returns false.
  bool Join(ThreadId id, std::chrono::milliseconds deadline);
  bool StopAndJoin(ThreadId id, std::chrono::milliseconds deadline);
  [[nodiscard]] bool IsRunning(ThreadId id) const;
  [[nodiscard]] std::size_t RunningCount() const;
  // The names of the workers that have not returned yet, in the order they were started.
  [[nodiscard]] std::vector<std::string> RunningNames() const;
  // Requests a stop of every worker, then waits for all within the deadline. True when none is
  // left running; those still running stay tracked (RunningNames). New workers are refused from
  // then on, and every thread of the host ends as soon as it has no worker to run.
  bool StopAll(std::chrono::milliseconds deadline);

  // Threads kept parked for the next workers; one more that returns from its worker ends.
  static constexpr std::size_t kMaxParkedThreads = 16;

 private:
  struct Task {
    std::string name;
    std::stop_source stop;
    std::thread::id runner;  // the thread it was handed to
  };
  // A thread of the host. The work is handed over under the thread's own lock, so that a woken
  // thread never waits for the host's lock (held by a Start that may be starting the next
  // worker) before it runs.
  struct Runner {
    std::thread thread;
    bool ended = false;  // guarded by the host's mutex_; then joined by the next call that reaps
    std::mutex mutex;    // guards what follows
    std::condition_variable wake;
    ThreadId task = 0;  // 0: nothing handed over
    Work work;
    std::stop_token token;
    bool retire = false;
  };
  void Run(Runner& runner);
  void ReapEnded();  // joins the threads that have ended; mutex_ held
  // Whether every thread but `except` has ended; mutex_ held.
  [[nodiscard]] bool ThreadsEnded(std::thread::id except) const;

  mutable std::mutex mutex_;
  std::condition_variable finished_;  // a worker has returned or a thread has ended
  std::map<ThreadId, Task> tasks_;    // the workers not returned yet
  std::list<Runner> runners_;         // every thread not joined yet
  std::vector<Runner*> parked_;       // the threads waiting for work, the latest parked last
  ThreadId next_id_ = 1;
  bool closing_ = false;
};

}  // namespace base
