#include "base/thread_host.h"

#include <vector>

namespace base {
namespace {

thread_local std::stop_token current_token;
thread_local ThreadId current_id = 0;

}  // namespace

std::stop_token CurrentStopToken() { return current_token; }

ThreadId CurrentThreadId() { return current_id; }

ThreadHost::~ThreadHost() { StopAll(std::chrono::hours(24 * 365)); }

ThreadId ThreadHost::Start(std::string name, Work work) {
  std::lock_guard lock(mutex_);
  if (closing_) return 0;
  Reap();
  const ThreadId id = next_id_++;
  Entry& entry = threads_[id];
  entry.name = std::move(name);
  // The thread waits for the lock before it runs, so it finds its entry in place.
  entry.thread = std::jthread([this, id, work = std::move(work)](std::stop_token token) {
    current_token = token;
    current_id = id;
    // The last guard of every worker: its readers of files and replies catch what they expect,
    // and anything that still escapes ends this worker, never the program.
    try {
      work(token);
    } catch (...) {
    }
    current_token = {};
    current_id = 0;
    std::lock_guard done_lock(mutex_);
    threads_[id].done = true;
    finished_.notify_all();
  });
  return id;
}

void ThreadHost::Reap() {
  for (auto it = threads_.begin(); it != threads_.end();) {
    if (it->second.done && it->second.thread.get_id() != std::this_thread::get_id()) {
      it->second.thread.join();
      it = threads_.erase(it);
    } else {
      ++it;
    }
  }
}

void ThreadHost::RequestStop(ThreadId id) {
  std::lock_guard lock(mutex_);
  auto it = threads_.find(id);
  if (it != threads_.end()) it->second.thread.request_stop();
}

bool ThreadHost::Join(ThreadId id, std::chrono::milliseconds deadline) {
  std::unique_lock lock(mutex_);
  auto it = threads_.find(id);
  if (it == threads_.end()) return true;
  if (it->second.thread.get_id() == std::this_thread::get_id()) return false;
  const bool done = finished_.wait_for(lock, deadline, [&] {
    auto found = threads_.find(id);
    return found == threads_.end() || found->second.done;
  });
  if (!done) return false;
  Reap();
  return true;
}

bool ThreadHost::StopAndJoin(ThreadId id, std::chrono::milliseconds deadline) {
  RequestStop(id);
  return Join(id, deadline);
}

bool ThreadHost::IsRunning(ThreadId id) const {
  std::lock_guard lock(mutex_);
  auto it = threads_.find(id);
  return it != threads_.end() && !it->second.done;
}

std::size_t ThreadHost::RunningCount() const {
  std::lock_guard lock(mutex_);
  std::size_t running = 0;
  for (const auto& [id, entry] : threads_) running += entry.done ? 0 : 1;
  return running;
}

std::vector<std::string> ThreadHost::RunningNames() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> names;
  for (const auto& [id, entry] : threads_)
    if (!entry.done) names.push_back(entry.name);
  return names;
}

bool ThreadHost::StopAll(std::chrono::milliseconds deadline) {
  std::unique_lock lock(mutex_);
  closing_ = true;
  for (auto& [id, entry] : threads_) entry.thread.request_stop();
  const auto self = std::this_thread::get_id();
  const bool all_done = finished_.wait_for(lock, deadline, [&] {
    for (const auto& [id, entry] : threads_)
      if (!entry.done && entry.thread.get_id() != self) return false;
    return true;
  });
  Reap();
  // A worker still running past the deadline keeps its entry: it stays named among the running
  // ones, and a later destruction of the host waits for it rather than freeing under it.
  return all_done;
}

}  // namespace base
