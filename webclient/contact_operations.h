#pragma once

#include <string>

#include "webclient/session_scope.h"
#include "webclient/web_client.h"

namespace webclient {

// Mode 1 adds, any other value removes. "成功" or "失败".
std::string UpdateChatRoomMember(WebClient& client, const std::string& member_user_name,
                                 const std::string& group_user_name, int mode);
// The member-update body with the session values filled in.
std::string BuildChatRoomMemberBody(WebClient& client);
// Who makes the group rule files follow a confirmed group rename.
enum class GroupRuleFiles {
  kFollowNow,     // the rename itself, at once
  kCallerFollows  // the caller, with the other renames it makes at this moment, as one batch
};
// "成功" or "失败"; on success the group list follows the new name, and so do the group rule
// files as `rule_files` says.
std::string ModifyChatRoomTopic(WebClient& client, const std::string& new_name,
                                const std::string& group_user_name,
                                GroupRuleFiles rule_files = GroupRuleFiles::kFollowNow);
// 1 on success, else 0.
int SetContactRemark(WebClient& client, const std::string& user_name, const std::string& remark);
// Sets WxVerifyUserBodyTemplate.
void PrepareVerifyUserTemplate(WebClient& client);
// The same for work of that session: nothing once it has ended. The look is taken under the
// template's own lock, and the sign-out ends the session before it empties the template there, so
// a body of an ended session never lands after the emptying.
void PrepareVerifyUserTemplate(WebClient& client, const SessionTicket& session);
// "成功" or "失败".
std::string SendFriendRequest(WebClient& client, const std::string& user_name,
                              const std::string& message);
// Accepts the friend request of that user, with the ticket the request came with, then reads the
// friend list again. "成功" or "失败".
std::string AcceptFriendRequest(WebClient& client, const std::string& user_name,
                                const std::string& ticket);

}  // namespace webclient
