#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "base/thread_host.h"
#include "webclient/received_message.h"
#include "webclient/web_client.h"

namespace webclient {

// Starts RunSyncLoop on a thread of its own and keeps its handle in SyncThreadHandle.
base::ThreadId RunSyncLoopThread(WebClient client);
// Long-polls and dispatches until the session ends, then signs out. A message the service
// delivers again (its MsgId seen before by this loop) is handed over once. Rounds that bring nothing
// start at least a second apart, whatever the push host answers; a round with news is followed
// by the next at once. A stop of the calling thread ends it at once (the pause too), without a
// sign-out of its own (whoever stopped it is signing out).
void RunSyncLoop(WebClient& client);
// 2 signed out, 1 something new, 0 nothing new. "Session ended" is asked again at once, up to
// ten times, before it is believed.
int CheckSync(WebClient& client);

// Keeps the lamp's blinking to a pace the eye can follow: a burst of passes costs the window a
// few repaints a second, not one per pass.
struct LampPace {
  std::chrono::steady_clock::duration min_interval = std::chrono::milliseconds(250);
  std::chrono::steady_clock::time_point last{};
};

// Blinks the status lamp. With a pace, a blink that comes too soon after the last is dropped.
void ToggleStatusLamp(WebClient& client, LampPace* pace = nullptr);
// One webwxsync: fills the messages, rebuilds WxSyncKey, returns the reply text (empty when
// nothing was received, or when the reply holds no message list).
std::string FetchNewMessages(WebClient& client, std::vector<ReceivedMessage>& messages);

}  // namespace webclient
