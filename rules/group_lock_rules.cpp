/*
 * Handles a rename notice listed in the group real-time list. It reads the row once, takes the new
 * name from the notice, and walks the checked name-lock rules of the message's group. Each rule
 * whose locked name differs from the new one logs the rename and, unless the user made it,
 * restores the locked name through the service, may remove the renamer and may post its notice.
 * One MemberRemovals spans all rules of the notice, and a stop request ends the loop between
 * rules.
 */
#include "rules/group_lock_rules.h"

#include <optional>
#include <string>

#include "base/time_util.h"
#include "rules/group_message_row.h"
#include "rules/member_removals.h"
#include "rules/row_worker.h"
#include "rules/system_notice.h"
#include "webclient/contact_operations.h"
#include "webclient/send_message.h"

namespace rules {
namespace {

namespace name_lock = base::group_lock_rule;

}  // namespace

bool LocksAName(std::string_view locked_name) {
  // An empty name, or one of blanks only such as " \t", gives npos and so false; " A " gives true.
  return locked_name.find_first_not_of(" \t\r\n\v\f") != std::string_view::npos;
}

void ApplyGroupLockRules(webclient::WebClient& client, base::RowId row) {
  const std::optional<GroupMessage> message =
      ReadGroupMessage(client.app.tables.超级列表框_群组_实时消息, row);
  // A row removed before the worker ran, or one without a group, yields nothing to restore.
  if (!message || message->group.empty()) return;
  base::WindowPort& port = client.app.port;
  // Read where the intake found the renamer: a nick name holding “ or ”, or the rename marker
  // itself, shifts nothing.
  const std::optional<RenameNotice> notice = ReadRenameNotice(message->text);
  // With no notice read, new_name stays empty, so every rule that locks a name still differs from
  // it.
  const std::string new_name =
      notice ? RenamedTo(message->text, *notice, RecordedMembers(client.app.paths, message->group))
             : std::string();
  // The user's own rename is logged like any other, but never undone.
  const bool by_user = message->sender == client.app.state.session.Get().MyUserName;

  // The renamer is removed once for the notice, however many rules lock the group.
  MemberRemovals removals;
  const base::Table::RowSet group_rules = client.app.tables.超级列表框_群组_锁定群名规则.RowsWhere(
      name_lock::kUserName, message->group);
  for (const auto& [i, rule] : *group_rules) {
    if (WorkerStopping()) return;
    const std::string& locked_name = rule.cells[name_lock::kTitle];
    // A rule whose locked name the group already bears has nothing to restore.
    if (rule.check != 1 || !LocksAName(locked_name) || new_name == locked_name) continue;

    port.AppendLine(kGroupLog, message->group_name + " 群名被 " + message->sender_nick +
                                   " 修改为：" + new_name + "..." + base::CurrentLogTime());
    if (!by_user) {
      port.AppendLine(kGroupLog,
                      "恢复锁定群名： " + locked_name + " " +
                          webclient::ModifyChatRoomTopic(client, locked_name, message->group));
      // A rule that removes announces only a removal the service confirmed.
      RemovalsOfRule removed;
      // The mode must match exactly; any other value only restores.
      if (rule.cells[name_lock::kMode] == "恢复并移出") {
        const MemberRemovals::Outcome outcome =
            removals.Remove(client, message->sender, message->group, row);
        removed.Add(message->sender, outcome);
        port.AppendLine(kGroupLog,
                        "移出成员： " + message->sender_nick + " " + RemovalResultText(outcome));
      }
      if (rule.cells[name_lock::kPrompt] == "是") {
        // Announce decides from the rule's removals and the shared record; when it refuses, the
        // reason is logged instead.
        if (removed.Announce(removals, message->group))
          port.AppendLine(kGroupLog, "发送提示语" + webclient::SendTextMessage(
                                                        client,
                                                        NoticeFor(rule.cells[name_lock::kNotice],
                                                                  message->sender_nick),
                                                        message->group));
        else
          port.AppendLine(kGroupLog, removed.Withheld());
      }
    }
    // Logged for every rule that passed the filter, the user's own renames included.
    port.AppendLine(kGroupLog, "处理完成！" + base::CurrentLogTime());
  }
}

base::ThreadId ApplyGroupLockRulesThread(const webclient::WebClient& client, base::RowId row) {
  return StartRowWorker(client, "group-name lock", &ApplyGroupLockRules, row);
}

}  // namespace rules
