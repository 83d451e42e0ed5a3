#pragma once

#include <string>

#include "base/thread_host.h"
#include "webclient/web_client.h"

namespace webclient {

// Starts InitializeWebSession on a thread of its own; 0 when none could be started.
base::ThreadId InitializeWebSessionThread(WebClient& client);
// The session thread's body: webwxinit, the friend list and chat-command loads, the group read,
// the send templates, the synchronisation thread, the unpinning.
void InitializeWebSession(WebClient& client);
// 1 when the contact list holds at least one group (all of them are then pinned), else 0.
int PinGroupsFromContactList(WebClient& client);
// Pins (pin != 0) or unpins one contact; "成功" when the service confirms, else "失败".
std::string SetContactPinned(WebClient& client, const std::string& user_name, int pin);

}  // namespace webclient
