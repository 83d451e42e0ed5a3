#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/app_state.h"
#include "base/thread_host.h"

namespace ui {

// One task of a task window: whom it concerns and what it carries. Each window uses the fields
// it needs (a bulk send: name, user name, content and kind; a removal: name, user name, group).
struct Task {
  std::string name;
  std::string user_name;
  std::string content;
  std::string kind;
  std::string group;
  friend bool operator==(const Task&, const Task&) = default;
};

// Receives the log text of a run, line ends included, on the worker's thread.
using TaskLog = std::function<void(const std::string&)>;

// What one run does: the tasks snapshot on the window thread, one action per task that returns
// the task's log line, the lines around them and the pause after each task.
struct TaskRun {
  std::string thread_name;
  std::vector<Task> tasks;
  std::vector<std::string> head_lines;
  std::function<std::string(const Task&)> action;
  // The closing line, from the number of tasks of the run (also after a stop).
  std::function<std::string(std::size_t)> tail_line;
  std::int64_t pause_ms = 0;  // 0: none
  // Runs on the worker's thread after the closing line, also after a stop; not after an abort.
  std::function<void()> finished;
};

// Runs the tasks of one window on one worker of the thread host, one run at a time. It is the
// worker of every task window: the friend and group bulk sends (RunFriendBulkSendThread,
// RunGroupBulkSendThread), the invitation of friends into the selected group
// (InviteFriendsToSelectedGroupThread), the removal of members (RemoveGroupMembersThread) and the
// friend requests to members (AddGroupMembersAsFriendsThread). A stop is
// read before each task, so the task under way and its pause finish; an abort also ends a
// request in flight and the pause, and waits for the worker to return.
// Every run sends for the web session of its start: the sign-out ends it as an abort would (a
// run started while signed out ends at once), then logs one line saying so and runs `finished`.
class TaskRunner {
 public:
  TaskRunner(base::AppState& app, TaskLog log);
  ~TaskRunner();  // aborts a run that goes on
  TaskRunner(const TaskRunner&) = delete;
  TaskRunner& operator=(const TaskRunner&) = delete;

  // False, and nothing started, while a run goes on or when no thread can be had (which the
  // log then says).
  bool Start(TaskRun run);
  void Stop();
  // True when no worker is left within the deadline.
  bool Abort(std::chrono::milliseconds deadline = std::chrono::milliseconds(1000));
  [[nodiscard]] bool Running() const;

 private:
  struct Shared {
    std::atomic<bool> stop{false};
    std::atomic<bool> running{false};
  };
  base::AppState& app_;
  TaskLog log_;
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
  base::Worker thread_;
};

}  // namespace ui
