#pragma once

#include <optional>
#include <stop_token>
#include <string_view>
#include <utility>

#include "base/app_state.h"
#include "base/thread_host.h"

namespace webclient {

// The one line a run's log gets when the run ends because no session is left to send for.
inline constexpr std::string_view kSessionEndedText = "未登录或已退出微信，任务已停止！";

// The web session that a piece of work sends for. It is taken where the work is decided (a
// timer's tick, a click, a message's intake), before the work's thread runs, and kept by the
// worker: a worker still waiting for a thread when the session ends then never sends at all.
// Taken while signed out it has ended already. The sign-out ends it for good, and the next
// sign-in is another session, so a send checked against it never goes out under a later one.
class SessionTicket {
 public:
  SessionTicket() = default;  // no session: ended
  [[nodiscard]] bool Ended() const { return !token_.stop_possible() || token_.stop_requested(); }

 private:
  friend SessionTicket CurrentSession(base::AppState& app);
  friend class SessionBinding;
  explicit SessionTicket(std::stop_token token) : token_(std::move(token)) {}
  std::stop_token token_;
};

// The session now; an ended one while signed out.
[[nodiscard]] SessionTicket CurrentSession(base::AppState& app);
// Ends the session of every ticket taken so far, then stands ready for the next sign-in. The
// sign-out calls it before its own requests.
void EndCurrentSession(base::AppState& app);

// Ties the worker that runs it to a session, for as long as it lives (on the worker's stack):
// when the session ends, at once if it has, the worker's stop is requested, which aborts its
// request in flight, ends its waits and refuses its next request. On a thread that is no worker
// of the host nothing is stopped; Ended() still tells.
class SessionBinding {
 public:
  SessionBinding(base::ThreadHost& host, SessionTicket ticket);
  SessionBinding(const SessionBinding&) = delete;
  SessionBinding& operator=(const SessionBinding&) = delete;

  [[nodiscard]] bool Ended() const { return ticket_.Ended(); }

 private:
  struct StopWorker {
    base::ThreadHost* host;
    base::ThreadId worker;
    void operator()() const { host->RequestStop(worker); }
  };
  SessionTicket ticket_;
  std::optional<std::stop_callback<StopWorker>> on_end_;  // let go before the ticket
};

}  // namespace webclient
