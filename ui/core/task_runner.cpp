#include "ui/core/task_runner.h"

#include <utility>

#include "base/time_util.h"
#include "ui/core/page_hints.h"
#include "webclient/session_scope.h"

namespace ui {

void TaskRunner::Shared::SetStop(bool stop) {
  {
    std::lock_guard lock(mutex_);
    stop_ = stop;
  }
  wake_.notify_all();
}

bool TaskRunner::Shared::Stopped() {
  std::lock_guard lock(mutex_);
  return stop_;
}

void TaskRunner::Shared::PauseUntil(Clock::time_point until, std::stop_token stop) {
  std::unique_lock lock(mutex_);
  wake_.wait_until(lock, stop, until, [this] { return stop_; });
}

void TaskRunner::Shared::TaskEnded() {
  std::lock_guard lock(mutex_);
  last_task_end_ = Clock::now();
}

TaskRunner::Shared::Clock::time_point TaskRunner::Shared::LastPauseEnd(std::int64_t pause_ms) {
  std::lock_guard lock(mutex_);
  if (!last_task_end_ || pause_ms <= 0) return Clock::now();
  return *last_task_end_ + std::chrono::milliseconds(pause_ms);
}

TaskRunner::TaskRunner(base::AppState& app, TaskLog log) : app_(app), log_(std::move(log)) {}

TaskRunner::~TaskRunner() { Abort(); }

bool TaskRunner::Start(TaskRun run) {
  if (shared_->running.exchange(true)) return false;
  shared_->SetStop(false);
  const std::string name = run.thread_name.empty() ? "TaskRunner" : run.thread_name;
  // The worker owns its run, the log and the shared flags: none of them dies with the window.
  // The thread host lives until every worker has returned.
  base::Worker worker = app_.threads.Start(
      name, [shared = shared_, log = log_, run = std::move(run), host = &app_.threads,
             ticket = webclient::CurrentSession(app_)](std::stop_token stop) {
        const webclient::SessionBinding session(*host, ticket);
        for (const std::string& line : run.head_lines) log(line);
        std::size_t done = 0;
        // The first task waits for what is left of the pause after the last task of the run
        // before, which a stop may have cut short; every later one for the pause after the
        // task before it. A stop ends the pause at once.
        for (std::size_t next = 0; next < run.tasks.size(); ++next) {
          shared->PauseUntil(shared->LastPauseEnd(run.pause_ms), stop);
          if (shared->Stopped() || stop.stop_requested() || session.Ended()) break;
          const TaskOutcome outcome = run.action(run.tasks[next]);
          shared->TaskEnded();
          // An aborted task logs nothing; one cut by the session's end says how it ended.
          if (stop.stop_requested() && !session.Ended()) break;
          log(outcome.line);
          if (outcome.done) ++done;
          // The last task's pause too, before the closing line.
          if (next + 1 == run.tasks.size())
            shared->PauseUntil(shared->LastPauseEnd(run.pause_ms), stop);
        }
        if (session.Ended()) {
          log(std::string(webclient::kSessionEndedText) + base::CurrentLogTime() + "\r\n");
          if (run.tail_after_session_end && run.tail_line) log(run.tail_line(done));
          shared->running = false;
          if (run.finished) run.finished();
        } else if (!stop.stop_requested()) {
          if (run.tail_line) log(run.tail_line(done));
          shared->running = false;
          if (run.finished) run.finished();
        }
        shared->running = false;
      });
  if (!worker) {
    // The host refuses new threads at the end, or the system has none left.
    shared_->running = false;
    log_(std::string(kWorkerRefusedText) + "\r\n");
    return false;
  }
  // The last run has done its tasks, though its closing call may still be under way: it is
  // let go rather than stopped.
  (void)thread_.Release();
  thread_ = std::move(worker);
  return true;
}

void TaskRunner::Stop() { shared_->SetStop(true); }

bool TaskRunner::Abort(std::chrono::milliseconds deadline) {
  shared_->SetStop(true);
  if (!thread_) return true;
  return app_.threads.StopAndJoin(thread_.Id(), deadline);
}

bool TaskRunner::Running() const { return shared_->running; }

}  // namespace ui
