/*
 * Runs the group keyword auto-reply for one row of the group real-time list. The message's group
 * selects its rules, and ApplyKeywordReplies matches them against the text and answers to the
 * group. The thread starter passes the same table and column, so StartGroupRuleWorker can skip
 * groups that have no rules.
 */
#include "rules/group_answer_rules.h"

#include "rules/group_message_row.h"
#include "rules/keyword_replies.h"
#include "rules/row_worker.h"

namespace rules {
namespace {
namespace answer = base::answer_rule;
}  // namespace

void ApplyGroupAnswerRules(webclient::WebClient& client, base::RowId row) {
  const std::optional<GroupMessage> message =
      ReadGroupMessage(client.app.tables.超级列表框_群组_实时消息, row);
  if (!message) return;
  const std::string& group = message->group;
  if (group.empty()) return;
  const base::Table::RowSet group_rules =
      client.app.tables.超级列表框_群组_回复规则.RowsWhere(answer::kUserName, group);
  ApplyKeywordReplies(client, group_rules, group, message->text, kGroupLog);
}

base::ThreadId ApplyGroupAnswerRulesThread(const webclient::WebClient& client, base::RowId row,
                                           const std::string& group) {
  return StartGroupRuleWorker(client, "group auto-reply", &ApplyGroupAnswerRules, row,
                              client.app.tables.超级列表框_群组_回复规则, answer::kUserName, group);
}

}  // namespace rules
