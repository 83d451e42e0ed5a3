#include "rules/member_lock_rules.h"

#include <string>

#include "base/text.h"
#include "base/time_util.h"
#include "rules/group_message_row.h"
#include "rules/row_worker.h"
#include "webclient/contact_operations.h"
#include "webclient/send_message.h"

namespace rules {
namespace {

constexpr int kType = 2, kRange = 3, kMode = 4, kPrompt = 5, kNotice = 6, kRuleGroup = 7;
constexpr int kRemoveMember = 2;

bool Fires(const base::Row& rule, int member_count) {
  const std::string& type = rule.cells[kType];
  // The lock runs only for invitations by others, so an inviter lock always holds; its range
  // (the dialog proposes "我") is not consulted.
  if (type == "锁定邀请人") return true;
  if (type == "锁定成员数") return member_count > base::LeadingInteger(rule.cells[kRange]);
  return false;
}

}  // namespace

void ApplyMemberLockRules(webclient::WebClient& client, base::RowId row) {
  const std::optional<base::Row> listed =
      client.app.tables.超级列表框_群组_实时消息.GetRowById(row);
  if (!listed || listed->cells.size() <= group_row::kMemberCount) return;
  const std::vector<std::string>& cells = listed->cells;
  const std::string& group = cells[group_row::kGroup];
  const std::string& inviter_nick = cells[group_row::kSenderNick];
  const std::string& inviter = cells[group_row::kSender];
  const std::string& invitee = cells[group_row::kInvitee];
  const int member_count = base::LeadingInteger(cells[group_row::kMemberCount]);
  if (group.empty()) return;
  base::WindowPort& port = client.app.port;
  const auto remove = [&](const std::string& member) {
    return webclient::UpdateChatRoomMember(client, member, group, kRemoveMember);
  };

  const base::Table::RowSet group_rules =
      client.app.tables.超级列表框_群成员_锁定成员规则.RowsWhere(kRuleGroup, group);
  for (const auto& [i, rule] : *group_rules) {
    if (WorkerStopping()) return;
    if (rule.check != 1 || !Fires(rule, member_count)) continue;

    port.AppendLine(kGroupLog, cells[group_row::kText] + "..." + base::CurrentLogTime());
    const std::string& mode = rule.cells[kMode];
    if (mode == "移出邀请人" || mode == "以上都移出")
      port.AppendLine(kGroupLog, "移出邀请人" + remove(inviter));
    if (mode == "移出被邀人" || mode == "以上都移出")
      port.AppendLine(kGroupLog, "移出被邀人" + remove(invitee));
    const std::string notice = NoticeFor(rule.cells[kNotice], inviter_nick);
    if (rule.cells[kPrompt] == "是" && !rule.cells[kNotice].empty())
      port.AppendLine(kGroupLog,
                      "发送提示语到群内" + webclient::SendTextMessage(client, notice, group));
    port.AppendLine(kGroupLog, "处理完成！" + base::CurrentLogTime());
  }
}

base::ThreadId ApplyMemberLockRulesThread(const webclient::WebClient& client, base::RowId row) {
  return StartRowWorker(client, "member lock", &ApplyMemberLockRules, row);
}

}  // namespace rules
