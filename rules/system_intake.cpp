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

namespace group_list = base::group_list;
constexpr base::Control kPrompt = base::Controls::标签_提示;

// The members of the group's list in the form the records keep their names in.
std::vector<webclient::GroupMember> InRecordForm(std::vector<webclient::GroupMember> members) {
  for (webclient::GroupMember& member : members)
    member.nick_name = webclient::MemberNameForm(member.nick_name);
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
    const std::string renamer = rename->by_user
                                    ? session.MyUserName
                                    : RenamerOf(content, RecordedMembers(app_.paths, group));
    const base::RowId row = HandleGroupMessage(renamer, group, content, time, std::string(),
                                               red_packet, RowKind::kComposed);
    (void)ApplyGroupLockRulesThread(client_, row);
    // A rename is only a rename, whatever words its new name holds.
    return;
  }

  const std::optional<JoinNotice> join = ReadJoinNotice(content);
  if (!join) return;
  // One request for the notice: the list names the inviter and, now, the new members.
  const NamedJoin named =
      NamesOfJoin(content, *join, InRecordForm(webclient::FetchGroupMemberList(client_, group)));
  const std::string inviter = join->by_user ? session.MyUserName : named.inviter;
  const std::string inviter_name = join->by_user ? session.MyNickName : named.inviter_name;

  base::Table& groups = app_.tables.超级列表框_群列表;
  const std::optional<base::Row> group_row = groups.FindRowWhere(group_list::kUserName, group);
  const std::string group_name = group_row ? group_row->cells[group_list::kName] : std::string();
  const int invited = static_cast<int>(named.names.size());
  int previous = 0;
  (void)groups.UpdateCellWhere(group_list::kUserName, group, group_list::kMemberCount,
                               [&](const std::string& count) {
                                 previous = base::LeadingInteger(count);
                                 return std::to_string(previous + invited);
                               });

  base::Table& list = app_.tables.超级列表框_群组_实时消息;
  // The member lock runs once for the notice, over all its rows: an inviter of many is removed,
  // and the removal announced, once.
  std::vector<base::RowId> rows;
  for (int k = 1; k <= invited; ++k) {
    if (base::CurrentStopToken().stop_requested()) return;
    const std::string& name = named.names[k - 1];
    const std::string line =
        (join->by_user ? "我邀请 " : inviter_name + " 邀请 ") + name + " 加入群 " + group_name;
    const base::RowId row = HandleGroupMessage(inviter, group, line, time, std::string(),
                                               red_packet, RowKind::kComposed);
    const std::string& user_name = named.user_names[k - 1];

    // Recorded under the member's own name, so that the member's messages show it; a member
    // recorded already is not recorded again. Before the statistics, so that the status line
    // ends on their outcome.
    webclient::FetchGroupMemberDetails(client_, user_name, name, group, "");
    if (webclient::ConnectDatabase(client_))
      app_.port.SetText(kPrompt,
                        app_.database.SaveInvitation(inviter_name, name, time, group_name, group)
                            ? "添加邀请入群数据成功"
                            : "添加邀请入群数据失败");
    (void)list.SetCellById(row, group_row::kInvitee, user_name);
    (void)list.SetCellById(row, group_row::kMemberCount, std::to_string(previous + k + 1));
    rows.push_back(row);
  }
  if (!join->by_user && !rows.empty()) (void)ApplyMemberLockRulesThread(client_, std::move(rows));
}

}  // namespace rules
