#include "base/thread_host.h"

#include <utility>

namespace base {
namespace {

thread_local std::stop_token current_token;
thread_local ThreadId current_id = 0;

// One worker on the calling thread, with the thread's current id and token set for its length.
void RunWork(ThreadId id, const std::stop_token& token, ThreadHost::Work work) {
  current_token = token;
  current_id = id;
  // The last guard of every worker: its readers of files and replies catch what they expect,
  // and anything that still escapes ends this worker, never the program or the thread.
  try {
    work(token);
  } catch (...) {
  }
  // What the work captured goes now, before anyone is told the worker has returned.
  work = nullptr;
  current_token = {};
  current_id = 0;
}

}  // namespace

std::stop_token CurrentStopToken() { return current_token; }

ThreadId CurrentThreadId() { return current_id; }

bool CurrentStopRequested() { return current_token.stop_requested(); }

ThreadHost::~ThreadHost() {
  StopAll(std::chrono::hours(24 * 365));
  // No thread may outlive the host it runs for, however long its worker takes.
  std::unique_lock lock(mutex_);
  finished_.wait(lock, [&] { return ThreadsEnded(std::thread::id()); });
  ReapEnded();
}

ThreadId ThreadHost::Start(std::string name, Work work) {
  std::lock_guard lock(mutex_);
  if (closing_) return 0;
  ReapEnded();
  const ThreadId id = next_id_++;
  Task& task = tasks_[id];
  task.name = std::move(name);
  Runner* runner = nullptr;
  if (!parked_.empty()) {
    runner = parked_.back();  // the latest parked: its caches are the warmest
    parked_.pop_back();
  } else {
    try {
      runner = &runners_.emplace_back();
      runner->thread = std::thread([this, runner] { Run(*runner); });
    } catch (...) {
      if (runner != nullptr) runners_.pop_back();
      tasks_.erase(id);
      throw;
    }
  }
  task.runner = runner->thread.get_id();
  {
    std::lock_guard hand(runner->mutex);
    runner->task = id;
    runner->work = std::move(work);
    runner->token = task.stop.get_token();
  }
  // Still under the host's lock: a thread cannot end, and so go, while that is held.
  runner->wake.notify_one();
  return id;
}

void ThreadHost::Run(Runner& runner) {
  for (;;) {
    ThreadId id = 0;
    Work work;
    std::stop_token token;
    {
      std::unique_lock hand(runner.mutex);
      runner.wake.wait(hand, [&] { return runner.task != 0 || runner.retire; });
      if (runner.task == 0) break;  // retired, and nothing handed over
      id = std::exchange(runner.task, 0);
      work = std::move(runner.work);
      token = std::move(runner.token);
    }
    RunWork(id, token, std::move(work));
    std::lock_guard lock(mutex_);
    tasks_.erase(id);
    finished_.notify_all();
    if (closing_ || parked_.size() >= kMaxParkedThreads) {
      runner.ended = true;
      return;  // nothing touches the runner once the lock is let go: it may be reaped then
    }
    parked_.push_back(&runner);
  }
  std::lock_guard lock(mutex_);
  std::erase(parked_, &runner);
  runner.ended = true;
  finished_.notify_all();
}

void ThreadHost::ReapEnded() {
  for (auto it = runners_.begin(); it != runners_.end();) {
    if (it->ended) {
      // It has nothing left to do but return; it never takes the lock again.
      it->thread.join();
      it = runners_.erase(it);
    } else {
      ++it;
    }
  }
}

bool ThreadHost::ThreadsEnded(std::thread::id except) const {
  for (const Runner& runner : runners_)
    if (!runner.ended && runner.thread.get_id() != except) return false;
  return true;
}

void ThreadHost::RequestStop(ThreadId id) {
  std::lock_guard lock(mutex_);
  auto it = tasks_.find(id);
  if (it != tasks_.end()) it->second.stop.request_stop();
}

bool ThreadHost::Join(ThreadId id, std::chrono::milliseconds deadline) {
  std::unique_lock lock(mutex_);
  auto it = tasks_.find(id);
  if (it == tasks_.end()) return true;
  if (it->second.runner == std::this_thread::get_id()) return false;
  const bool done = finished_.wait_for(lock, deadline, [&] { return !tasks_.contains(id); });
  if (done) ReapEnded();
  return done;
}

bool ThreadHost::StopAndJoin(ThreadId id, std::chrono::milliseconds deadline) {
  RequestStop(id);
  return Join(id, deadline);
}

bool ThreadHost::IsRunning(ThreadId id) const {
  std::lock_guard lock(mutex_);
  return tasks_.contains(id);
}

std::size_t ThreadHost::RunningCount() const {
  std::lock_guard lock(mutex_);
  return tasks_.size();
}

std::vector<std::string> ThreadHost::RunningNames() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> names;
  names.reserve(tasks_.size());
  for (const auto& [id, task] : tasks_) names.push_back(task.name);
  return names;
}

bool ThreadHost::StopAll(std::chrono::milliseconds deadline) {
  std::unique_lock lock(mutex_);
  closing_ = true;
  for (auto& [id, task] : tasks_) task.stop.request_stop();
  for (Runner* runner : parked_) {
    {
      std::lock_guard hand(runner->mutex);
      runner->retire = true;
    }
    runner->wake.notify_one();
  }
  // Called by a worker, it does not wait for that worker (nor for its thread to end).
  const auto self = std::this_thread::get_id();
  const bool all_done = finished_.wait_for(lock, deadline, [&] {
    for (const auto& [id, task] : tasks_)
      if (task.runner != self) return false;
    return true;
  });
  if (all_done) {
    // Every other thread is parked or about to end: each ends as soon as it sees the lock.
    finished_.wait(lock, [&] { return ThreadsEnded(self); });
  }
  ReapEnded();
  // A worker still running past the deadline keeps its entry: it stays named among the running
  // ones, and a later destruction of the host waits for it rather than freeing under it.
  return all_done;
}

}  // namespace base
