#pragma once

#include "base/thread_host.h"
#include "webclient/web_client.h"

namespace webclient {

// Ends the session: unpins every listed group, posts the logout, resets the lamps and the
// sign-in button, clears the signed-in flag, the own user name and the cookie jar. Every worker
// that sends for the session is stopped first (EndCurrentSession), and the session's thread
// (session start or synchronisation loop) is stopped and waited for before anything is sent,
// unless this is that thread, whose loop then returns.
// Lists and rule tables stay. Safe from any thread, at any time, more than once.
void SignOutWeChat(WebClient& client);
// SignOutWeChat on a worker of its own, as the sign-in button runs it so that the windows stay
// responsive meanwhile; 0 when none could be started (the program is ending).
base::ThreadId SignOutWeChatThread(WebClient client);

}  // namespace webclient
