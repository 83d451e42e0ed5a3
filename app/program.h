#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "base/app_state.h"
#include "base/window_port.h"
#include "webclient/rule_engine.h"
#include "webclient/web_client.h"

namespace app {

// The program as the start routine builds it, short of its windows: the shared state on the
// program folder, the rule engine and the web client, all talking to the windows through the
// given port. main() puts the Qt port in; tests put a recording one.
class Program {
 public:
  // Builds the rule engine on the program's state; empty: the program's own engine.
  using RuleEngineMaker = std::function<std::unique_ptr<webclient::RuleEngine>(base::AppState&)>;

  Program(base::Paths paths, base::WindowPort& port, const RuleEngineMaker& make_rules = {});
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;
  // Every worker returns before the rule engine and the state it uses go.
  ~Program();

  // The start, before any window opens and any sign-in: the data folders and the member
  // database with its tables where they are missing. False when something could not be made.
  bool Start();

  // At the program's end: stops every worker and releases the program-wide values. A worker
  // still running after the deadline may still use them, so they are not destroyed under it:
  // each such worker is named in the log (standard error) and the process ends at once with
  // `exit_code`, without destructors. Returns only when every worker has stopped.
  void StopForExit(int exit_code, std::chrono::milliseconds deadline = std::chrono::seconds(5));

  [[nodiscard]] base::AppState& state() { return *state_; }
  [[nodiscard]] webclient::WebClient& client() { return client_; }

 private:
  std::unique_ptr<base::AppState> state_;
  std::unique_ptr<webclient::RuleEngine> rules_;
  webclient::WebClient client_;
};

}  // namespace app
