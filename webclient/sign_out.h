#pragma once

#include "webclient/web_client.h"

namespace webclient {

// Ends the session: unpins every listed group, posts the logout, resets the lamps and the
// sign-in button, clears the signed-in flag, the own user name and the cookie jar, and stops the
// synchronisation thread (waiting for it, unless this is that thread, whose loop then returns).
// Lists and rule tables stay. Safe from any thread, at any time, more than once.
void SignOutWeChat(WebClient& client);

}  // namespace webclient
