#pragma once

#include <optional>
#include <string>
#include <vector>

#include "webclient/member_records.h"
#include "webclient/web_client.h"

namespace webclient {

// Reads the groups and their members from a webwxsync reply, lists them, saves each member's
// identity and details, then loads the group rule families. Each listed group gets its stable id
// from `contact_list`, the webwxgetcontact reply the session start fetched (none there: empty),
// so that the rules saved with it bind at this sign-in already. True when the groups were listed
// and the group rule families loaded; false when the reply held no group, the database did not
// open or the read was stopped.
bool LoadGroupsFromSync(WebClient& client, const std::string& sync_body,
                        const std::string& contact_list = {});
// A sign-in that lists no group (none saved to the contact list, none in the reply, or no
// database): nothing of the last sign-in's groups stays in use. 成员标识 is emptied when the
// database opens, and the group rule families are refilled against the empty group list, so no
// group rule stays bound to a group user name of the last sign-in.
void StartWithoutGroups(WebClient& client);
// Opens the member database; true when connected.
bool ConnectDatabase(WebClient& client);
void SaveMemberIdentity(WebClient& client, const std::string& user_name, const std::string& uin,
                        const std::string& nick_name);
// Fetches one member's details and appends the member to the group's record file.
void FetchGroupMemberDetails(WebClient& client, const std::string& user_name,
                             const std::string& nick_name, const std::string& group_user_name,
                             const std::string& uin);
// The request of FetchGroupMemberDetails alone: the member's record entry, nullopt when the
// request failed. For callers that write a whole record in one step.
[[nodiscard]] std::optional<MemberRecordEntry> FetchMemberRecordEntry(
    WebClient& client, const std::string& user_name, const std::string& nick_name,
    const std::string& group_user_name, const std::string& uin);
// The webwxbatchgetcontact body with everything filled but "{postUserName}".
[[nodiscard]] std::string BuildBatchGetContactBody(WebClient& client);
// The member list becomes the members of the group's record file.
void LoadGroupMemberRecord(WebClient& client, const std::string& group_user_name);
// The member list becomes the members of these groups' record files, group after group.
void LoadGroupMemberRecords(WebClient& client, const std::vector<std::string>& group_user_names);

}  // namespace webclient
