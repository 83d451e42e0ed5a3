#pragma once

#include "base/app_state.h"
#include "webclient/rule_engine.h"

namespace webclient {

// What every operation of the web client works with: the program's shared state and the rule
// engine above it. Built once by main() (and by each test); passed by reference to calls, and by
// value to every worker thread, whose copy then lives exactly as long as the thread: a
// reference to another thread's copy would die with that thread.
struct WebClient {
  base::AppState& app;
  RuleEngine& rules;
};

}  // namespace webclient
