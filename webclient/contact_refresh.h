#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/regex_matcher.h"
#include "base/thread_host.h"
#include "webclient/web_client.h"

namespace webclient {

// The reply of a one-entry webwxbatchgetcontact for the user name; empty when it failed.
std::string FetchContact(WebClient& client, const std::string& user_name);
// The reply of a new webwxinit; empty when it failed.
std::string FetchInitData(WebClient& client);
// Lists the groups (callers run it on a worker: LoadGroupListThread) of a webwxinit or
// webwxbatchgetcontact reply, rewrites their member records
// and shows the first group's members. An empty source reads webwxinit, whose groups replace the
// group list in one step; a given source's groups join the list (one already listed is brought
// up to date in its row), so no group is ever listed twice. It works for the session signed in
// when it is called and does nothing once that session has ended. The search of the source is
// bounded by `search_limits`, by default by bounds that grow with the source; a search they
// stop changes no group and no record and says kGroupListUnreadText in the status line.
void LoadGroupList(WebClient& client, const std::string& source,
                   std::optional<base::RegexMatcher::Limits> search_limits = std::nullopt);
// The group page's refresh: LoadGroupList of webwxinit that starts the member records afresh.
// Every record is deleted once the new list has been read, so a group gone keeps none; a read
// that fails or is stopped leaves the list and the records as they were.
void RefreshGroupList(WebClient& client,
                      std::optional<base::RegexMatcher::Limits> search_limits = std::nullopt);
// RefreshGroupList on a worker of its own, as the group page's 刷新 button runs it, for the
// session signed in at the click: the sign-out ends it, and a reply that comes after changes
// nothing. 0 when no thread could be started.
base::ThreadId RefreshGroupListThread(const WebClient& client);
inline constexpr std::string_view kGroupListUnreadText = "群列表太大未能读完，原有群列表保持不变！";
// Mode 1 rewrites the group's record file and returns an empty text; mode 0 looks one member up
// (the nick name for a user name, or the user name for a nick name).
// One member of a group's member list, as the service names it (the nick name decoded).
struct GroupMember {
  std::string user_name, nick_name;
};
// The members of the group in the service's list, in its order, from one request: what the
// look-up of FetchGroupMembers goes through. Empty when the request failed.
[[nodiscard]] std::vector<GroupMember> FetchGroupMemberList(WebClient& client,
                                                            const std::string& group_user_name);
std::string FetchGroupMembers(WebClient& client, const std::string& group_user_name, int mode,
                              const std::string& member_user_name = "",
                              const std::string& member_nick_name = "");

}  // namespace webclient
