/*
 * Applies the member lock to the join rows of one notice. ReadJoinRow copies each listed row's
 * needed cells into a JoinRow, and Fires decides for each checked rule of the rows' group and each
 * row whether it locks. Removals go through one MemberRemovals shared by every rule of the call,
 * so a member two rules flag is asked for once. The thread variant runs the same work on a session
 * worker. A stop request is looked at before each rule and before each firing row.
 */
#include "rules/member_lock_rules.h"

#include <string>

#include "base/text.h"
#include "base/time_util.h"
#include "rules/group_message_row.h"
#include "rules/member_removals.h"
#include "rules/row_worker.h"
#include "webclient/send_message.h"

namespace rules {
namespace {

namespace member_lock = base::member_lock_rule;

// Any other type never fires. For example, "锁定成员数" with range "50" fires on a member count of 51
// but not on 50.
bool Fires(const base::Row& rule, int member_count) {
  const std::string& type = rule.cells[member_lock::kType];
  // The lock runs only for invitations by others, so an inviter lock always holds; its range
  // (the dialog proposes "我") is not consulted.
  if (type == "锁定邀请人") return true;
  // A limit that is no number (left empty, "５０") locks nothing; the load logged it.
  if (type == "锁定成员数") {
    const std::optional<int> limit = base::PlainCount(rule.cells[member_lock::kRange]);
    return limit && member_count > *limit;
  }
  return false;
}

// Holds the cells of a row, taken once, so that the rule loop does not read the list again for
// each rule.
struct JoinRow {
  base::RowId row = 0;
  std::string text, group, inviter_nick, inviter, invitee;
  int member_count = 0;
};

std::optional<JoinRow> ReadJoinRow(const base::Table& list, base::RowId row) {
  const std::optional<base::Row> listed = list.GetRowById(row);
  // A row no longer in the list, or too short to reach the member count column, is dropped, as is
  // one without a group name.
  if (!listed || listed->cells.size() <= group_row::kMemberCount) return std::nullopt;
  const std::vector<std::string>& c = listed->cells;
  if (c[group_row::kGroup].empty()) return std::nullopt;
  return JoinRow{row,
                 c[group_row::kText],
                 c[group_row::kGroup],
                 c[group_row::kSenderNick],
                 c[group_row::kSender],
                 c[group_row::kInvitee],
                 base::LeadingInteger(c[group_row::kMemberCount])};
}

}  // namespace

void ApplyMemberLockRules(webclient::WebClient& client, const std::vector<base::RowId>& rows) {
  std::vector<JoinRow> joins;
  for (const base::RowId row : rows)
    if (std::optional<JoinRow> join = ReadJoinRow(client.app.tables.超级列表框_群组_实时消息, row))
      joins.push_back(std::move(*join));
  if (joins.empty()) return;
  // One notice lists its members in one group, by one inviter.
  const std::string group = joins.front().group;
  const std::string inviter_nick = joins.front().inviter_nick;
  base::WindowPort& port = client.app.port;
  MemberRemovals removals;

  // Only rules whose user name cell is exactly this group are read.
  const base::Table::RowSet group_rules =
      client.app.tables.超级列表框_群成员_锁定成员规则.RowsWhere(member_lock::kUserName, group);
  for (const auto& [i, rule] : *group_rules) {
    if (WorkerStopping()) return;
    if (rule.check != 1) continue;
    const std::string& mode = rule.cells[member_lock::kMode];
    // Collects this rule's removals alone, while `removals` spans all rules, so a second rule
    // flagging the same member gets kRemovedBefore or kFailedBefore without a new request.
    RemovalsOfRule removed;
    bool fired = false;
    for (const JoinRow& join : joins) {
      if (join.group != group || !Fires(rule, join.member_count)) continue;
      if (WorkerStopping()) return;
      fired = true;
      port.AppendLine(kGroupLog, join.text + "..." + base::CurrentLogTime());
      // Captures the current join by reference, so each call uses the row that fired.
      const auto remove = [&](const char* what, const std::string& member) {
        const MemberRemovals::Outcome outcome = removals.Remove(client, member, group, join.row);
        removed.Add(member, outcome);
        port.AppendLine(kGroupLog, what + RemovalResultText(outcome));
      };
      if (mode == "移出邀请人" || mode == "以上都移出") remove("移出邀请人", join.inviter);
      if (mode == "移出被邀人" || mode == "以上都移出") remove("移出被邀人", join.invitee);
    }
    // A rule that fired on no row logs nothing, not even its completion line.
    if (!fired) continue;
    if (rule.cells[member_lock::kPrompt] == "是" && !rule.cells[member_lock::kNotice].empty()) {
      // Announce is true when the rule removed nobody (a mode other than the three above), or when
      // every removal was confirmed and one is not announced yet.
      if (removed.Announce(removals, group))
        port.AppendLine(
            kGroupLog,
            "发送提示语到群内" +
                webclient::SendTextMessage(
                    client, NoticeFor(rule.cells[member_lock::kNotice], inviter_nick), group));
      else
        port.AppendLine(kGroupLog, removed.Withheld());
    }
    port.AppendLine(kGroupLog, "处理完成！" + base::CurrentLogTime());
  }
}

// Wraps the row in a one-element list, so a single row takes the same path as a notice.
void ApplyMemberLockRules(webclient::WebClient& client, base::RowId row) {
  ApplyMemberLockRules(client, std::vector<base::RowId>{row});
}

base::ThreadId ApplyMemberLockRulesThread(const webclient::WebClient& client,
                                          std::vector<base::RowId> rows) {
  // The rows are moved into the worker's closure, and the worker runs with its own client `own`
  // rather than the caller's.
  return StartSessionWorker(
      client, "member lock",
      [rows = std::move(rows)](webclient::WebClient& own) { ApplyMemberLockRules(own, rows); });
}

}  // namespace rules
