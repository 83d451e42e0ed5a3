#include "webclient/session_scope.h"

#include <utility>

namespace webclient {

SessionTicket CurrentSession(base::AppState& app) {
  // The session first, the flag after: a sign-out ends the session after it clears the flag, so
  // a ticket taken across a sign-out and the next sign-in is the old, ended session, never the
  // new one.
  std::stop_source session = app.state.web_session.Get();
  if (app.state.WxSignedIn.load() != 1) return SessionTicket{};
  return SessionTicket(session.get_token());
}

void EndCurrentSession(base::AppState& app) {
  std::stop_source ended = app.state.web_session.Update(
      [](std::stop_source& session) { return std::exchange(session, std::stop_source{}); });
  // Outside the lock: the stop runs every bound worker's request for a stop.
  ended.request_stop();
}

SessionBinding::SessionBinding(base::ThreadHost& host, SessionTicket ticket)
    : ticket_(std::move(ticket)) {
  const base::ThreadId self = base::CurrentThreadId();
  if (self == 0) return;
  if (ticket_.Ended()) {
    host.RequestStop(self);
    return;
  }
  // Runs at once, on this thread, when the session has ended since the look above.
  on_end_.emplace(ticket_.token_, StopWorker{&host, self});
}

}  // namespace webclient
