#pragma once

#include <string>
#include <string_view>

#include "base/thread_host.h"
#include "webclient/web_client.h"

namespace webclient {

// The status line after a webwxinit reply that holds no account (no user name, or no JSON).
inline constexpr std::string_view kInitUnreadableText = "读取帐户信息失败，请重新登录";

// Starts InitializeWebSession on a thread of its own; 0 when none could be started. Until the
// synchronisation loop takes over, this thread carries the session: its handle is in
// SyncThreadHandle, so a sign-out meanwhile stops it (and its request in flight) as it would stop
// the loop.
base::ThreadId InitializeWebSessionThread(WebClient client);
// The session thread's body: webwxinit, the send templates, the friend list and chat-command
// loads, the group read (or, with no group, the member identities emptied and the group rules
// unbound), the synchronisation thread, the unpinning. It gives up at its next step
// once its thread is stopped or the session is signed out.
void InitializeWebSession(WebClient& client);
// 1 when the contact list holds at least one group (all of them are then pinned), else 0. The
// contact list's reply goes to `contact_list` when given: the group read takes the groups' stable
// ids from it.
int PinGroupsFromContactList(WebClient& client, std::string* contact_list = nullptr);
// Pins (pin != 0) or unpins one contact; "成功" when the service confirms, else "失败".
std::string SetContactPinned(WebClient& client, const std::string& user_name, int pin);

}  // namespace webclient
