#pragma once

#include <string>
#include <vector>

#include "base/thread_host.h"
#include "webclient/received_message.h"
#include "webclient/web_client.h"

namespace webclient {

// Starts RunSyncLoop on a thread of its own and keeps its handle in SyncThreadHandle.
base::ThreadId RunSyncLoopThread(WebClient& client);
// Long-polls and dispatches until the session ends, then signs out.
void RunSyncLoop(WebClient& client);
// 2 signed out, 1 something new, 0 nothing new.
int CheckSync(WebClient& client);
// Blinks the status lamp.
void ToggleStatusLamp(WebClient& client);
// One webwxsync: fills the messages, rebuilds WxSyncKey, returns the reply text (empty when
// nothing was received).
std::string FetchNewMessages(WebClient& client, std::vector<ReceivedMessage>& messages);

}  // namespace webclient
