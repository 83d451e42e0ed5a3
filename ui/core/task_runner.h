#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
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

// What one task's action reports: its log line, and whether it did what it was for (a send the
// service confirmed), which the closing line counts.
struct TaskOutcome {
  std::string line;
  bool done = false;
};

// What one run does: the tasks snapshot on the window thread, one action per task, the lines
// around them and the pause after each task.
struct TaskRun {
  std::string thread_name;
  std::vector<Task> tasks;
  std::vector<std::string> head_lines;
  std::function<TaskOutcome(const Task&)> action;
  // The closing line, from the number of tasks done: after the last task and after a stop.
  std::function<std::string(std::size_t done)> tail_line;
  // The closing line also follows the line that the sign-out ended the run.
  bool tail_after_session_end = false;
  // The pause after each task, also between the last task of the runner's previous run and the
  // first of this one (what is left of it), so that stopping and starting again sends no burst.
  std::int64_t pause_ms = 0;  // 0: none
  // Runs on the worker's thread after the closing line, also after a stop; not after an abort.
  std::function<void()> finished;
};

// Runs the tasks of one window on one worker of the thread host, one run at a time. It is the
// worker of every task window: the friend and group bulk sends (RunFriendBulkSendThread,
// RunGroupBulkSendThread), the invitation of friends into the selected group
// (InviteFriendsToSelectedGroupThread), the removal of members (RemoveGroupMembersThread) and the
// friend requests to members (AddGroupMembersAsFriendsThread). A stop lets the task under way
// finish and ends the pause at once; an abort also ends a request in flight, and waits for the
// worker to return.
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
    using Clock = std::chrono::steady_clock;
    std::atomic<bool> running{false};

    void SetStop(bool stop);
    [[nodiscard]] bool Stopped();
    // Waits until `until`, or less when the run is stopped or the worker's stop is requested.
    void PauseUntil(Clock::time_point until, std::stop_token stop);
    void TaskEnded();
    // The end of the pause that follows the last task of any run of this runner: now when
    // there was none.
    [[nodiscard]] Clock::time_point LastPauseEnd(std::int64_t pause_ms);

   private:
    std::mutex mutex_;
    std::condition_variable_any wake_;  // a stop
    bool stop_ = false;
    std::optional<Clock::time_point> last_task_end_;
  };
  base::AppState& app_;
  TaskLog log_;
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
  base::Worker thread_;
};

}  // namespace ui
