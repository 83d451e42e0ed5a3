#include "base/lane.h"

#include <deque>
#include <mutex>
#include <utility>

namespace base {

struct Lane::Line : std::enable_shared_from_this<Line> {
  Line(ThreadHost& host, std::string name, std::size_t at_once, std::size_t waiting_limit)
      : host(host), name(std::move(name)), at_once(at_once), waiting_limit(waiting_limit) {}

  // Starts the work on a worker; `running` counts it already. False when none could be had.
  bool StartWorker(ThreadHost::Work work) {
    return host.Start(name,
                      [line = shared_from_this(),
                       work = std::move(work)](std::stop_token stop) mutable {
                        try {
                          work(stop);
                        } catch (...) {
                          // It ends this piece only; the lane serves the next.
                        }
                        work = nullptr;  // what it captured goes before the next one starts
                        line->Next();
                      })
               .Release() != 0;
  }

  // A worker of the lane is done: the next in line takes its place. A piece that finds no worker
  // (the host closing) is dropped, and so in turn is every one behind it.
  void Next() {
    for (;;) {
      ThreadHost::Work next;
      {
        std::lock_guard lock(mutex);
        if (waiting.empty()) {
          --running;
          return;
        }
        next = std::move(waiting.front());
        waiting.pop_front();
      }
      if (StartWorker(std::move(next))) return;
    }
  }

  ThreadHost& host;
  const std::string name;
  const std::size_t at_once;
  const std::size_t waiting_limit;
  mutable std::mutex mutex;  // guards what follows
  std::deque<ThreadHost::Work> waiting;
  std::size_t running = 0;
  bool closed = false;
};

Lane::Lane(ThreadHost& host, std::string name, std::size_t at_once, std::size_t waiting)
    : line_(std::make_shared<Line>(host, std::move(name), at_once, waiting)) {}

Lane::~Lane() {
  std::deque<ThreadHost::Work> dropped;
  {
    std::lock_guard lock(line_->mutex);
    line_->closed = true;
    dropped.swap(line_->waiting);
  }
  // What the dropped work captured goes here, outside the lock.
}

bool Lane::Post(ThreadHost::Work work) {
  {
    std::lock_guard lock(line_->mutex);
    if (line_->closed) return false;
    if (line_->running >= line_->at_once) {
      if (line_->waiting.size() >= line_->waiting_limit) return false;
      line_->waiting.push_back(std::move(work));
      return true;
    }
    ++line_->running;
  }
  if (line_->StartWorker(std::move(work))) return true;
  // Its place goes to whatever came in line meanwhile, or is given back.
  line_->Next();
  return false;
}

std::size_t Lane::Running() const {
  std::lock_guard lock(line_->mutex);
  return line_->running;
}

std::size_t Lane::Waiting() const {
  std::lock_guard lock(line_->mutex);
  return line_->waiting.size();
}

}  // namespace base
