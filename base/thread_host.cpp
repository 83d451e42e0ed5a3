#include "base/thread_host.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace base {
namespace {

thread_local std::stop_token current_token;
thread_local ThreadId current_id = 0;
thread_local const ThreadHost* current_host = nullptr;

// One worker on the calling thread, with the thread's current id and token set for its length.
void RunWork(const ThreadHost* host, ThreadId id, const std::stop_token& token,
             ThreadHost::Work work) {
  current_token = token;
  current_id = id;
  current_host = host;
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
  current_host = nullptr;
}

}  // namespace

std::stop_token CurrentStopToken() { return current_token; }

ThreadId CurrentThreadId() { return current_id; }

bool CurrentStopRequested() { return current_token.stop_requested(); }

struct Worker::Link {
  std::mutex mutex;
  ThreadHost* host = nullptr;  // guarded by mutex; null once the host is going
};

Worker::Worker(Worker&& other) noexcept
    : link_(std::move(other.link_)), id_(std::exchange(other.id_, 0)) {}

Worker& Worker::operator=(Worker&& other) noexcept {
  if (this != &other) {
    Reset();
    link_ = std::move(other.link_);
    id_ = std::exchange(other.id_, 0);
  }
  return *this;
}

Worker::~Worker() { Reset(); }

ThreadId Worker::Release() {
  link_.reset();
  return std::exchange(id_, 0);
}

void Worker::RequestStop() const {
  if (id_ == 0 || link_ == nullptr) return;
  // Under the link's lock the host cannot go; past its destructor's first line there is
  // nothing left to stop.
  std::lock_guard lock(link_->mutex);
  if (link_->host != nullptr) link_->host->RequestStop(id_);
}

void Worker::Reset() {
  RequestStop();
  link_.reset();
  id_ = 0;
}

ThreadHost::ThreadHost() : link_(std::make_shared<Worker::Link>()) { link_->host = this; }

ThreadHost::~ThreadHost() {
  {
    std::lock_guard lock(link_->mutex);
    link_->host = nullptr;
  }
  StopAll(std::chrono::hours(24 * 365));
  // No thread may outlive the host it runs for, however long its worker takes.
  std::list<Runner> ended;
  {
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [&] { return threads_ == 0 && creating_ == 0; });
    ended = TakeEnded();
  }
  JoinThreads(ended);
}

Worker ThreadHost::Start(std::string name, Work work) {
  return Start(std::move(name), std::move(work), false);
}

Worker ThreadHost::StartAtOnce(std::string name, Work work) {
  return Start(std::move(name), std::move(work), true);
}

Worker ThreadHost::Start(std::string name, Work work, bool at_once) {
  std::list<Runner> ended;
  ThreadId id;
  std::stop_token token;
  bool make = false;
  bool refuse = false;
  {
    std::lock_guard lock(mutex_);
    if (closing_) return {};
    ended = TakeEnded();
    id = next_id_++;
    Task& task = tasks_[id];
    task.name = std::move(name);
    token = task.stop.get_token();
    if (refuse_threads_ > 0) {
      --refuse_threads_;
      ++threads_;
      ++creating_;
      make = refuse = true;
    } else if (!parked_.empty()) {
      Runner* parked = parked_.back();  // the latest parked: its caches are the warmest
      parked_.pop_back();
      {
        std::lock_guard hand(parked->mutex);
        parked->task = id;
        parked->work = std::move(work);
        parked->token = token;
      }
      // Still under the host's lock: a thread cannot end, and so go, while that is held.
      parked->wake.notify_one();
    } else if (threads_ >= kMaxThreads && !at_once) {
      task.work = std::move(work);
      task.queued = true;
      queue_.push_back(id);
    } else {
      ++threads_;
      ++creating_;
      high_water_ = std::max(high_water_, threads_);
      make = true;
    }
  }
  JoinThreads(ended);
  if (make && !MakeThread(id, work, token, refuse)) {
    std::lock_guard lock(mutex_);
    tasks_.erase(id);
    finished_.notify_all();
    return {};  // the work, and what it captured, goes with this call
  }
  return Worker(link_, id);
}

void ThreadHost::RefuseNextThreads(std::size_t count) {
  std::lock_guard lock(mutex_);
  refuse_threads_ = count;
}

bool ThreadHost::MakeThread(ThreadId id, Work& work, const std::stop_token& token, bool refuse) {
  std::list<Runner> made;
  Runner& runner = made.emplace_back();
  runner.task = id;
  runner.work = std::move(work);
  runner.token = token;
  bool started = true;
  try {
    if (refuse)
      throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                              "no thread for a worker");
    runner.thread = std::thread([this, &runner] { Run(runner); });
  } catch (...) {
    work = std::move(runner.work);
    started = false;
  }
  std::lock_guard lock(mutex_);
  --creating_;
  if (started)
    runners_.splice(runners_.end(), made);
  else
    --threads_;
  finished_.notify_all();
  return started;
}

void ThreadHost::Run(Runner& runner) {
  ThreadId id = 0;
  Work work;
  std::stop_token token;
  for (;;) {
    if (id == 0) {
      std::unique_lock hand(runner.mutex);
      runner.wake.wait(hand, [&] { return runner.task != 0 || runner.retire; });
      if (runner.task == 0) break;  // retired, and nothing handed over
      id = std::exchange(runner.task, 0);
      work = std::move(runner.work);
      token = std::move(runner.token);
    }
    RunWork(this, id, token, std::move(work));
    std::lock_guard lock(mutex_);
    tasks_.erase(id);
    finished_.notify_all();
    id = 0;
    // The next in line runs on this thread straight away, also while the host closes.
    if (threads_ <= kMaxThreads && !queue_.empty()) {
      id = queue_.front();
      queue_.pop_front();
      Task& next = tasks_.at(id);
      next.queued = false;
      work = std::move(next.work);
      token = next.stop.get_token();
      continue;
    }
    if (closing_ || parked_.size() >= kMaxParkedThreads || threads_ > kMaxThreads) {
      runner.ended = true;
      --threads_;
      return;  // nothing touches the runner once the lock is let go: it may be reaped then
    }
    parked_.push_back(&runner);
  }
  std::lock_guard lock(mutex_);
  std::erase(parked_, &runner);
  runner.ended = true;
  --threads_;
  finished_.notify_all();
}

std::list<ThreadHost::Runner> ThreadHost::TakeEnded() {
  std::list<Runner> ended;
  for (auto it = runners_.begin(); it != runners_.end();) {
    const auto next = std::next(it);
    if (it->ended) ended.splice(ended.end(), runners_, it);
    it = next;
  }
  return ended;
}

void ThreadHost::JoinThreads(std::list<Runner>& ended) {
  // Each has nothing left to do but return; none takes the host's lock again.
  for (Runner& runner : ended) runner.thread.join();
  ended.clear();
}

void ThreadHost::RequestStop(ThreadId id) {
  std::lock_guard lock(mutex_);
  auto it = tasks_.find(id);
  if (it != tasks_.end()) it->second.stop.request_stop();
}

bool ThreadHost::Join(ThreadId id, std::chrono::milliseconds deadline) {
  std::list<Runner> ended;
  bool done = true;
  {
    std::unique_lock lock(mutex_);
    auto it = tasks_.find(id);
    if (it != tasks_.end()) {
      if (current_host == this && current_id == id) return false;
      if (it->second.queued) {
        // Waited for while in line: it gets a thread now, or the waiter (perhaps a worker
        // holding one of the threads it would wait for) could wait for ever.
        std::erase(queue_, id);
        it->second.queued = false;
        Work work = std::move(it->second.work);
        const std::stop_token token = it->second.stop.get_token();
        ++threads_;
        ++creating_;
        high_water_ = std::max(high_water_, threads_);
        lock.unlock();
        const bool made = MakeThread(id, work, token);
        lock.lock();
        if (!made) {
          // No thread to be had: back to the head of the line.
          Task& task = tasks_.at(id);
          task.work = std::move(work);
          task.queued = true;
          queue_.push_front(id);
        }
      }
      done = finished_.wait_for(lock, deadline, [&] { return !tasks_.contains(id); });
    }
    if (done) ended = TakeEnded();
  }
  JoinThreads(ended);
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

std::size_t ThreadHost::ThreadHighWater() const {
  std::lock_guard lock(mutex_);
  return high_water_;
}

bool ThreadHost::StopAll(std::chrono::milliseconds deadline) {
  std::list<Runner> ended;
  bool all_done;
  {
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
    const ThreadId self = current_host == this ? current_id : 0;
    all_done = finished_.wait_for(lock, deadline, [&] {
      for (const auto& [id, task] : tasks_)
        if (id != self) return false;
      return true;
    });
    if (all_done) {
      // Every other thread is parked or about to end: each ends as soon as it sees the lock.
      const std::size_t own = self != 0 ? 1 : 0;
      finished_.wait(lock, [&] { return threads_ == own && creating_ == 0; });
    }
    ended = TakeEnded();
  }
  JoinThreads(ended);
  // A worker still running past the deadline keeps its entry: it stays named among the running
  // ones, and a later destruction of the host waits for it rather than freeing under it.
  return all_done;
}

}  // namespace base
