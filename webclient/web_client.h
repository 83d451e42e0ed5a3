#pragma once

#include "base/app_state.h"
#include "webclient/rule_engine.h"

namespace webclient {

// What every operation of the web client works with: the program's shared state and the rule
// engine above it. Built once by main() (and by each test); passed by reference.
struct WebClient {
  base::AppState& app;
  RuleEngine& rules;
};

}  // namespace webclient
