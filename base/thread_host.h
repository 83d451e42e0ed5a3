#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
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

class ThreadHost;

// What ThreadHost::Start gives back: the one worker it started, or nothing when none could be
// started (no thread to be had, or the host closing). Dropping it requests a stop of its worker,
// so a window that goes away stops what it started without a line of its own; it does not wait
// for the worker (Join through the host with Id() does). A worker meant to run on by itself, such
// as one answering a message, is let go with Release(), so every caller says which it wants.
// It may outlive its host: its stop then finds nothing left to stop.
class [[nodiscard]] Worker {
 public:
  Worker() = default;
  Worker(Worker&& other) noexcept;
  Worker& operator=(Worker&& other) noexcept;
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;
  ~Worker();  // requests a stop of the worker still held

  [[nodiscard]] explicit operator bool() const { return id_ != 0; }
  [[nodiscard]] ThreadId Id() const { return id_; }
  // Lets the worker run on untied: its id (0 when empty), and the handle empty.
  [[nodiscard]] ThreadId Release();
  // Requests a stop of the worker held and keeps it (to be joined by its id).
  void RequestStop() const;
  // Requests a stop of the worker held, then lets it go.
  void Reset();

 private:
  friend class ThreadHost;
  struct Link;  // the host as long as it lives
  Worker(std::shared_ptr<Link> link, ThreadId id) : link_(std::move(link)), id_(id) {}
  std::shared_ptr<Link> link_;
  ThreadId id_ = 0;
};

// Starts and tracks every worker thread. Nothing is ever ended by force: a stop is a request the
// worker sees through its stop token, and the host waits for the worker to return.
//
// A worker runs on a thread of the host's own: one that an earlier worker has returned from and
// that waits parked for the next, else a new one. A new thread is scheduled behind everything
// already running and starts with every per-thread cache cold (transfer state, random engine,
// locale); a parked one is woken at once and warm, which is what a short worker such as a rule
// reply is mostly made of. Every id still names one worker, from its start until it returns.
//
// The host keeps at most kMaxThreads threads. A worker started while all of them are busy waits
// in line and runs on the first thread that comes free, in the order started: a burst of
// messages, each starting several workers, costs a queue, not a thread per worker. A worker
// waited for with Join while still in line gets a thread of its own at once, beyond the limit,
// so a worker that waits for another never waits on itself. Threads are made and joined outside
// the host's lock, which every returning worker takes.
class ThreadHost {
 public:
  ThreadHost();
  ThreadHost(const ThreadHost&) = delete;
  ThreadHost& operator=(const ThreadHost&) = delete;
  ~ThreadHost();  // stops and joins everything still running, then the parked threads

  using Work = std::function<void(std::stop_token)>;
  // Runs the work on a thread of the host with a stop token of its own, at once or, with every
  // thread busy, once one comes free. Never throws: the worker is empty once StopAll has been
  // called or when no thread can be had (nothing is then tracked, and the work is dropped).
  Worker Start(std::string name, Work work);
  // Start for the rare work that must never wait behind others (the sign-out): with every thread
  // busy it gets a thread of its own beyond the limit, as a worker waited for with Join does.
  Worker StartAtOnce(std::string name, Work work);

  // For tests: the next `count` workers find no thread to be had, as when the system has none
  // left (parked threads are passed over, and the thread that would be made is refused).
  void RefuseNextThreads(std::size_t count);

  void RequestStop(ThreadId id);
  // Waits until the worker has returned or the deadline passes; true when it has returned (or
  // never existed). The work and everything it captured have been destroyed by then. Called on
  // the worker itself it does not wait and returns false.
  bool Join(ThreadId id, std::chrono::milliseconds deadline);
  bool StopAndJoin(ThreadId id, std::chrono::milliseconds deadline);
  [[nodiscard]] bool IsRunning(ThreadId id) const;
  // The workers that have not returned yet, those waiting for a thread included.
  [[nodiscard]] std::size_t RunningCount() const;
  // The names of the workers that have not returned yet, in the order they were started.
  [[nodiscard]] std::vector<std::string> RunningNames() const;
  // Requests a stop of every worker, then waits for all within the deadline. True when none is
  // left running; those still running stay tracked (RunningNames). New workers are refused from
  // then on; those waiting for a thread still run (and see their stop), and every thread of the
  // host ends as soon as it has no worker to run.
  bool StopAll(std::chrono::milliseconds deadline);
  // The most threads the host has had at once.
  [[nodiscard]] std::size_t ThreadHighWater() const;

  // Threads kept parked for the next workers; one more that returns from its worker ends.
  static constexpr std::size_t kMaxParkedThreads = 16;
  // Threads at once, short of those given to a worker that another waits for.
  static constexpr std::size_t kMaxThreads = 24;

 private:
  struct Task {
    std::string name;
    std::stop_source stop;
    Work work;            // while it waits for a thread
    bool queued = false;  // in queue_
  };
  // A thread of the host. The work is handed over under the thread's own lock, so that a woken
  // thread never waits for the host's lock before it runs.
  struct Runner {
    std::thread thread;
    bool ended = false;  // guarded by the host's mutex_; then joined by whoever reaps it
    std::mutex mutex;    // guards what follows
    std::condition_variable wake;
    ThreadId task = 0;  // 0: nothing handed over
    Work work;
    std::stop_token token;
    bool retire = false;
  };
  Worker Start(std::string name, Work work, bool at_once);
  void Run(Runner& runner);
  // Makes a thread for the task, which the caller has counted in threads_ and creating_;
  // mutex_ not held. False when no thread could be made: the work is then back in `work`.
  // `refuse`: fail as the system would with no thread left (RefuseNextThreads).
  bool MakeThread(ThreadId id, Work& work, const std::stop_token& token, bool refuse = false);
  // Takes the threads that have ended out of runners_ (mutex_ held), to be joined by
  // JoinThreads once the lock is let go.
  [[nodiscard]] std::list<Runner> TakeEnded();
  static void JoinThreads(std::list<Runner>& ended);

  std::shared_ptr<Worker::Link> link_;  // cut first thing in the destructor
  mutable std::mutex mutex_;
  std::condition_variable finished_;  // a worker has returned or a thread has ended
  std::map<ThreadId, Task> tasks_;    // the workers not returned yet
  std::deque<ThreadId> queue_;        // those waiting for a thread, first started first
  std::list<Runner> runners_;         // every thread made and not joined yet
  std::vector<Runner*> parked_;       // the threads waiting for work, the latest parked last
  std::size_t threads_ = 0;           // threads not ended, those being made included
  std::size_t creating_ = 0;          // threads being made outside the lock
  std::size_t high_water_ = 0;
  ThreadId next_id_ = 1;
  bool closing_ = false;
  std::size_t refuse_threads_ = 0;  // RefuseNextThreads
};

}  // namespace base
