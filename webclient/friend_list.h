#pragma once

#include "base/thread_host.h"
#include "webclient/web_client.h"

namespace webclient {

// Fetches the contact list and fills both friend tables, then prepares the friend-request and
// upload templates and, while signed in, reloads the friend rule families.
void LoadFriendList(WebClient& client);
// LoadFriendList on a thread of its own; 0 when none could be started.
base::ThreadId LoadFriendListThread(WebClient& client);

}  // namespace webclient
