// The timed-send ticks as the rule engine runs them, with its own client.
#include "rules/engine.h"

namespace rules {

void Engine::RunGroupTimedSendTick() { timed_sends_.RunGroupTick(client_); }

void Engine::RunFriendTimedSendTick() { timed_sends_.RunFriendTick(client_); }

TimedSendTicks Engine::Ticks() {
  return TimedSendTicks{[this] { RunGroupTimedSendTick(); }, [this] { RunFriendTimedSendTick(); }};
}

}  // namespace rules
