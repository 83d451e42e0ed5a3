// The system-message intake of the rule engine: group renames and joins.
#include <string>
#include <vector>

#include "base/text.h"
#include "base/thread_host.h"
#include "rules/engine.h"
#include "rules/group_lock_rules.h"
#include "rules/group_message_row.h"
#include "rules/member_lock_rules.h"
#include "rules/system_notice.h"
#include "webclient/contact_refresh.h"
#include "webclient/group_list.h"
#include "webclient/member_records.h"

namespace rules {
namespace {

constexpr int kGroupNameColumn = 1, kGroupCountColumn = 2, kGroupUserNameColumn = 3;
constexpr const char* kPrompt = "标签_提示";

// The user name of the one member called `nick`. A nick name that several members share says
// nothing about which of them acted: it gives the empty name, which a lock then fails to remove,
// rather than the first of them, who may be innocent.
std::string UserNameOfOnly(const std::vector<webclient::GroupMember>& members,
                           const std::string& nick) {
  const webclient::GroupMember* found = nullptr;
  for (const webclient::GroupMember& member : members) {
    if (member.nick_name != nick) continue;
    if (found != nullptr) return {};
    found = &member;
  }
  return found != nullptr ? found->user_name : std::string();
}

std::vector<webclient::GroupMember> RecordedMembers(const base::Paths& paths,
                                                    const std::string& group) {
  std::vector<webclient::GroupMember> members;
  for (webclient::MemberRecordEntry& entry : webclient::ReadMemberRecord(paths, group))
    members.push_back({std::move(entry.UserName), std::move(entry.NickName)});
  return members;
}

}  // namespace

void Engine::HandleSystemMessage(const std::string& from, const std::string& to,
                                 const std::string& content, const std::string& time,
                                 const std::string&) {
  const std::string red_packet = content.find("红包") != std::string::npos ? "红包" : "";
  if (from.find("@@") == std::string::npos && to.find("@@") == std::string::npos) {
    (void)HandleFriendMessage(from, to, content, time, std::string(), red_packet);
    return;
  }
  const std::string& group = from;
  const base::WebSessionValues session = app_.state.session.Get();

  if (const std::optional<RenameNotice> rename = ReadRenameNotice(content)) {
    const std::string renamer =
        rename->by_user ? session.MyUserName
                        : UserNameOfOnly(RecordedMembers(app_.paths, group), rename->renamer);
    const base::RowId row =
        HandleGroupMessage(renamer, group, content, time, std::string(), red_packet);
    (void)ApplyGroupLockRulesThread(client_, row);
  }

  const std::optional<JoinNotice> join = ReadJoinNotice(content);
  if (!join) return;
  // One request for the notice: the list names the inviter and, now, the new members.
  const std::vector<webclient::GroupMember> members =
      webclient::FetchGroupMemberList(client_, group);
  const std::string inviter =
      join->by_user ? session.MyUserName : UserNameOfOnly(members, join->inviter);
  const std::string inviter_name = join->by_user ? session.MyNickName : join->inviter;

  base::Table& groups = app_.tables.超级列表框_群列表;
  const std::optional<base::Row> group_row = groups.FindRowWhere(kGroupUserNameColumn, group);
  const std::string group_name = group_row ? group_row->cells[kGroupNameColumn] : std::string();
  const int invited = static_cast<int>(join->invitees.size());
  int previous = 0;
  (void)groups.UpdateCellWhere(kGroupUserNameColumn, group, kGroupCountColumn,
                               [&](const std::string& count) {
                                 previous = base::LeadingInteger(count);
                                 return std::to_string(previous + invited);
                               });

  base::Table& list = app_.tables.超级列表框_群组_实时消息;
  for (int k = 1; k <= invited; ++k) {
    if (base::CurrentStopToken().stop_requested()) return;
    const std::string& name = join->invitees[k - 1];
    const std::string line =
        (join->by_user ? "我邀请 " : join->inviter + " 邀请 ") + name + " 加入群 " + group_name;
    const base::RowId row =
        HandleGroupMessage(inviter, group, line, time, std::string(), red_packet);
    const std::string user_name = UserNameOfOnly(members, name);

    // Recorded under the member's own name, so that the member's messages show it. Before the
    // statistics, so that the status line ends on their outcome.
    webclient::FetchGroupMemberDetails(client_, user_name, name, group, "");
    if (webclient::ConnectDatabase(client_))
      app_.port.SetText(kPrompt,
                        app_.database.SaveInvitation(inviter_name, name, time, group_name, group)
                            ? "添加邀请入群数据成功"
                            : "添加邀请入群数据失败");
    (void)list.SetCellById(row, group_row::kInvitee, user_name);
    (void)list.SetCellById(row, group_row::kMemberCount, std::to_string(previous + k + 1));
    if (!join->by_user) (void)ApplyMemberLockRulesThread(client_, row);
  }
}

}  // namespace rules
