#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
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

// Starts and tracks every worker thread. Nothing is ever ended by force: a stop is a request the
// worker sees through its stop token, and the host waits for the worker to return.
class ThreadHost {
 public:
  ThreadHost() = default;
  ThreadHost(const ThreadHost&) = delete;
  ThreadHost& operator=(const ThreadHost&) = delete;
  ~ThreadHost();  // stops and joins everything still running

  using Work = std::function<void(std::stop_token)>;
  ThreadId Start(std::string name, Work work);

  void RequestStop(ThreadId id);
  // Waits until the thread has returned or the deadline passes; true when it has returned (or
  // never existed). Called on the thread itself it does not wait and returns false.
  bool Join(ThreadId id, std::chrono::milliseconds deadline);
  bool StopAndJoin(ThreadId id, std::chrono::milliseconds deadline);
  [[nodiscard]] bool IsRunning(ThreadId id) const;
  [[nodiscard]] std::size_t RunningCount() const;
  // The names of the threads that have not returned yet, in the order they were started.
  [[nodiscard]] std::vector<std::string> RunningNames() const;
  // Requests a stop of every thread, then waits for all within the deadline. True when none is
  // left running; those still running stay tracked (RunningNames). New threads are refused from
  // then on.
  bool StopAll(std::chrono::milliseconds deadline);

 private:
  struct Entry {
    std::string name;
    std::jthread thread;
    bool done = false;
  };
  void Reap();  // joins entries that have returned; mutex_ held

  mutable std::mutex mutex_;
  std::condition_variable finished_;
  std::map<ThreadId, Entry> threads_;
  ThreadId next_id_ = 1;
  bool closing_ = false;
};

}  // namespace base
