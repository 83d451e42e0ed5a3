/*
 * Runs the advertisement filter on one row of the group real-time list. The row is read, the
 * group's rules are picked, and each rule's keyword is matched against the text. On a match the
 * sender is removed through a MemberRemovals record, and once the removal is confirmed, the rule's
 * notice is posted through RemovalsOfRule. The thread starter skips groups with no rules and gives
 * the record to a session worker, so the flood guard sharing it sees the same removals.
 */
#include "rules/group_advertisement_rules.h"

#include <string>

#include "base/time_util.h"
#include "rules/group_message_row.h"
#include "rules/row_worker.h"
#include "rules/rule_keywords.h"
#include "webclient/send_message.h"

namespace rules {
namespace {

namespace advertisement = base::advertisement_rule;
// The rules have no match column: a keyword anywhere in the text counts.
constexpr int kContainsOnly = -1;

}  // namespace

// A fresh record of its own, so removals are shared only among the rules of this one call.
void ApplyGroupAdvertisementRules(webclient::WebClient& client, base::RowId row) {
  MemberRemovals removals;
  ApplyGroupAdvertisementRules(client, row, removals);
}

void ApplyGroupAdvertisementRules(webclient::WebClient& client, base::RowId row,
                                  MemberRemovals& removals) {
  const std::optional<GroupMessage> message =
      ReadGroupMessage(client.app.tables.超级列表框_群组_实时消息, row);
  // A row without a group user name cannot select any rule.
  if (!message || message->group.empty()) return;
  const base::Table& rules = client.app.tables.超级列表框_群组_广告规则;
  base::WindowPort& port = client.app.port;

  const base::Table::RowSet group_rules = rules.RowsWhere(advertisement::kUserName, message->group);
  // The keywords are indexed by position in group_rules, so `n` addresses both.
  const std::shared_ptr<const RuleKeywords> keys =
      RuleKeywords::For(group_rules, advertisement::kKeyword, kContainsOnly);
  const RuleKeywords::Text text(message->text);
  for (std::size_t n = 0; n < group_rules->size(); ++n) {
    // An empty keyword would occur in every text and remove everyone who speaks.
    if (keys->KeywordEmpty(n) || !keys->Matches(n, text)) continue;
    // Only a match acts, so the stop is looked at before each one.
    if (WorkerStopping()) return;
    // `i` is the rule's index in the whole table; a rule at index 4 is logged as "第：5 条".
    const auto& [i, rule] = (*group_rules)[n];

    port.AppendLine(kGroupLog, "收到：" + message->group_name + " ；关键词：" + message->text +
                                   "符合第：" + std::to_string(i + 1) + " 条规则..." +
                                   base::CurrentLogTime());
    const MemberRemovals::Outcome removal =
        removals.Remove(client, message->sender, message->group, row);
    // An unconfirmed removal is logged and posts no notice; kFailed adds no result text, any other
    // outcome adds RemovalResultText.
    if (!MemberRemovals::Confirmed(removal)) {
      port.AppendLine(kGroupLog, "讨厌！移出群操作：成败！" +
                                     (removal == MemberRemovals::Outcome::kFailed
                                          ? std::string()
                                          : RemovalResultText(removal)) +
                                     base::CurrentLogTime());
      continue;
    }
    port.AppendLine(kGroupLog, removal == MemberRemovals::Outcome::kRemoved
                                   ? "移出群操作：成功！正在检测提示规则..."
                                   : "移出群操作：已移出，不再重复移出！正在检测提示规则...");
    const std::string notice = NoticeFor(rule.cells[advertisement::kNotice], message->sender_nick);
    // A rule with an empty notice stops after the removal.
    if (notice.empty()) continue;
    RemovalsOfRule removed;
    removed.Add(message->sender, removal);
    // When Announce refuses for this sender and group, the reason from Withheld is logged and
    // nothing is sent.
    if (!removed.Announce(removals, message->group)) {
      port.AppendLine(kGroupLog, removed.Withheld());
      continue;
    }
    const std::string sent = webclient::SendTextMessage(client, notice, message->group);
    port.AppendLine(
        kGroupLog, "发送" + sent + " 消息内容：" + notice + " 发送完成！" + base::CurrentLogTime());
  }
}

base::ThreadId ApplyGroupAdvertisementRulesThread(const webclient::WebClient& client,
                                                  base::RowId row, const std::string& group,
                                                  std::shared_ptr<MemberRemovals> removals) {
  if (client.app.tables.超级列表框_群组_广告规则.RowsWhere(advertisement::kUserName, group)
          ->empty())
    return 0;
  // The lambda owns the shared record, so it lives as long as this worker, which runs on its own
  // client.
  return StartSessionWorker(client, "group advertisement filter",
                            [row, removals = std::move(removals)](webclient::WebClient& own) {
                              ApplyGroupAdvertisementRules(own, row, *removals);
                            });
}

}  // namespace rules
