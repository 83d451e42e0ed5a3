/*
 * Starts rule work on threads of the program's thread host, and each piece of work gets its own
 * copy of the web client. ClientWork wraps the work so that an exception ends only that work.
 * StartClientWorker runs the wrapped work without waiting for it. StartSessionWorker adds a check
 * against the session that was current when it was called. StartRowWorker and StartGroupRuleWorker
 * build on that for one row. PostClientWork hands the same wrapper to a lane instead of a thread.
 */
#include "rules/row_worker.h"

#include <utility>

#include "base/text.h"
#include "base/time_util.h"
#include "webclient/session_scope.h"

namespace rules {

namespace {

// The work with its own copy of the client, as a worker runs it.
base::ThreadHost::Work ClientWork(const webclient::WebClient& client,
                                  std::function<void(webclient::WebClient&)> work) {
  // The client is captured by value, so the thread owns its copy; mutable lets that copy be passed
  // to the work as a non-const reference.
  return [client = client, work = std::move(work)](std::stop_token) mutable {
    try {
      work(client);
    } catch (...) {
      // A worker that fails leaves its rule undone; the program and the other workers go on.
    }
  };
}

}  // namespace

base::ThreadId StartClientWorker(const webclient::WebClient& client, std::string name,
                                 std::function<void(webclient::WebClient&)> work) {
  // Runs on by itself: a rule's answer is not waited for by whoever started it.
  return client.app.threads.Start(std::move(name), ClientWork(client, std::move(work))).Release();
}

base::ThreadId StartSessionWorker(const webclient::WebClient& client, std::string name,
                                  std::function<void(webclient::WebClient&)> work) {
  // The session ticket is read here, on the caller's thread, at the moment the work is decided,
  // and not later when a thread picks it up.
  return StartClientWorker(client, std::move(name),
                           [work = std::move(work), ticket = webclient::CurrentSession(client.app)](
                               webclient::WebClient& own) {
                             // The binding is made on the worker's thread from the captured
                             // ticket; if the session has ended since the ticket was taken, the
                             // work returns without running.
                             const webclient::SessionBinding session(own.app.threads, ticket);
                             if (session.Ended()) return;
                             work(own);
                           });
}

bool PostClientWork(base::Lane& lane, const webclient::WebClient& client,
                    std::function<void(webclient::WebClient&)> work) {
  return lane.Post(ClientWork(client, std::move(work)));
}

base::ThreadId StartRowWorker(const webclient::WebClient& client, std::string name,
                              RowWorker worker, base::RowId row) {
  // The worker is a plain function pointer and the row an id, so both are copied into the lambda
  // and nothing refers back to the caller.
  return StartSessionWorker(client, std::move(name),
                            [worker, row](webclient::WebClient& own) { worker(own, row); });
}

base::ThreadId StartGroupRuleWorker(const webclient::WebClient& client, std::string name,
                                    RowWorker worker, base::RowId row, const base::Table& rules,
                                    int group_column, const std::string& group) {
  // A group with no rules gives 0, the same value a failed start gives, so the caller sees no
  // thread in both cases.
  if (rules.RowsWhere(group_column, group)->empty()) return 0;
  return StartRowWorker(client, std::move(name), worker, row);
}

std::string NoticeFor(std::string notice, const std::string& name) {
  // Example: "Hi {name}!" with the name "Ann" becomes "Hi Ann!"; "{Name}" is left unchanged.
  return base::ReplaceAll(std::move(notice), "{name}", name);
}

bool WorkerStopping() { return base::CurrentStopRequested(); }

}  // namespace rules
