#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/thread_host.h"
#include "webclient/web_client.h"

namespace webclient {

// The reply of webwxgetcontact, the whole contact list; empty when it failed or there is no
// session host.
[[nodiscard]] std::string FetchContactList(WebClient& client);
// The stable ids of the groups of a webwxgetcontact reply, by the group's user name: the text
// between "?seq=" and the next "&" of its HeadImgUrl (empty when its address holds none).
[[nodiscard]] std::map<std::string, std::string> GroupStableIds(std::string_view reply);
// Fetches the contact list and fills both friend tables, then prepares the friend-request and
// upload templates and reloads the friend rule families, for the session signed in at the call:
// once it has ended (at once, when signed out) nothing more is asked, written, refilled or ticked.
void LoadFriendList(WebClient& client);
// The nine cells of one friend row from one contact record of the webwxgetcontact reply:
// number, nick name (emoji elements removed), remark (or "公众号"), alias, sex, province and
// city, signature, UserName, seq.
[[nodiscard]] std::vector<std::string> FriendRowFromRecord(const std::string& record,
                                                           int row_number);
// Whether a row of the friend tables is a friend: the tables also list the groups saved to the
// contact list (user names beginning "@@") and official accounts (备注 "公众号"), which a send
// to "all friends" passes by.
[[nodiscard]] bool IsFriendRow(const std::vector<std::string>& cells);
// LoadFriendList on a thread of its own, which keeps its own copy of the client, for the session
// signed in at the call; the sign-out cuts its request. 0 when none could be started.
base::ThreadId LoadFriendListThread(WebClient client);

}  // namespace webclient
