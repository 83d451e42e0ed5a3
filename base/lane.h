#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "base/thread_host.h"

namespace base {

// Work that waits on an outside service which answers when it likes (the text services that
// members call on, the forum): a few pieces run at once on workers of the thread host, the rest
// wait here in line, first come first served, holding neither a worker nor a thread. However much
// of it comes in, the host keeps its threads for the program's own work: the guards, the sales,
// the sends, the group operations and the sign-out. The line is bounded; work beyond it is
// refused, and the caller says so.
//
// Each piece runs as a worker of its own, with its own id and stop token, so that whatever stops
// a worker (a sign-out ending its session, the program's end) stops it as any other. The next in
// line is started by the worker that returns, before it returns: the host counts the lane's work
// as running until the line is empty, and its StopAll covers it. Once the host closes, what still
// waits is dropped, never run. Dropping the lane drops what waits; what runs runs to its end.
class Lane {
 public:
  Lane(ThreadHost& host, std::string name, std::size_t at_once, std::size_t waiting);
  Lane(const Lane&) = delete;
  Lane& operator=(const Lane&) = delete;
  ~Lane();

  // Runs the work on a worker now, or once one of the lane's comes free. False when refused
  // (the line full, the host closing or out of threads): the work is then dropped.
  [[nodiscard]] bool Post(ThreadHost::Work work);

  // The lane's work on a worker now, and in line behind it.
  [[nodiscard]] std::size_t Running() const;
  [[nodiscard]] std::size_t Waiting() const;

 private:
  struct Line;
  std::shared_ptr<Line> line_;  // shared with the lane's workers, which may outlive the lane
};

}  // namespace base
