#include "ui/core/task_runner.h"

#include <condition_variable>
#include <mutex>
#include <utility>

#include "base/time_util.h"
#include "ui/core/page_hints.h"
#include "webclient/session_scope.h"

namespace ui {
namespace {

// Sleeps the pause unless the thread is stopped meanwhile.
void Pause(std::int64_t milliseconds, std::stop_token stop) {
  if (milliseconds <= 0) return;
  std::mutex mutex;
  std::condition_variable_any wake;
  std::unique_lock lock(mutex);
  wake.wait_for(lock, stop, std::chrono::milliseconds(milliseconds), [] { return false; });
}

}  // namespace

TaskRunner::TaskRunner(base::AppState& app, TaskLog log) : app_(app), log_(std::move(log)) {}

TaskRunner::~TaskRunner() { Abort(); }

bool TaskRunner::Start(TaskRun run) {
  if (shared_->running.exchange(true)) return false;
  shared_->stop = false;
  const std::string name = run.thread_name.empty() ? "TaskRunner" : run.thread_name;
  // The worker owns its run, the log and the shared flags: none of them dies with the window.
  // The thread host lives until every worker has returned.
  base::Worker worker = app_.threads.Start(
      name, [shared = shared_, log = log_, run = std::move(run), host = &app_.threads,
             ticket = webclient::CurrentSession(app_)](std::stop_token stop) {
        const webclient::SessionBinding session(*host, ticket);
        for (const std::string& line : run.head_lines) log(line);
        for (const Task& task : run.tasks) {
          if (shared->stop || stop.stop_requested() || session.Ended()) break;
          const std::string line = run.action(task);
          // An aborted task logs nothing; one cut by the session's end says how it ended.
          if (stop.stop_requested() && !session.Ended()) break;
          log(line);
          Pause(run.pause_ms, stop);
        }
        if (session.Ended()) {
          log(std::string(webclient::kSessionEndedText) + base::CurrentLogTime() + "\r\n");
          shared->running = false;
          if (run.finished) run.finished();
        } else if (!stop.stop_requested()) {
          if (run.tail_line) log(run.tail_line(run.tasks.size()));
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

void TaskRunner::Stop() { shared_->stop = true; }

bool TaskRunner::Abort(std::chrono::milliseconds deadline) {
  shared_->stop = true;
  if (!thread_) return true;
  return app_.threads.StopAndJoin(thread_.Id(), deadline);
}

bool TaskRunner::Running() const { return shared_->running; }

}  // namespace ui
