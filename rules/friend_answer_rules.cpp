#include "rules/friend_answer_rules.h"

#include <optional>
#include <vector>

#include "rules/every_friend_rule.h"
#include "rules/friend_message_row.h"
#include "rules/keyword_replies.h"
#include "rules/row_worker.h"

namespace rules {
namespace {
namespace answer = base::answer_rule;
}  // namespace

void ApplyFriendAnswerRules(webclient::WebClient& client, base::RowId row) {
  const std::optional<base::Row> message =
      client.app.tables.超级列表框_好友_聊天消息.GetRowById(row);
  if (!message) return;
  const std::string& sender = message->cells[friend_row::kSender];
  // A reply needs someone to go to.
  if (sender.empty()) return;
  // The rules for every friend and those bound to this one; either kind answers the sender.
  // A rule bound to a friend who calls himself "全部好友" is his, not everybody's.
  std::vector<base::Table::IndexedRow> found =
      client.app.tables.超级列表框_好友_回复规则.RowsWhereEither(
          answer::kName, std::string(kEveryFriend), answer::kUserName, sender);
  std::erase_if(found, [&sender](const base::Table::IndexedRow& rule) {
    const std::vector<std::string>& cells = rule.row.cells;
    return cells[answer::kUserName] != sender &&
           !IsEveryFriendRule(cells[answer::kName], cells[answer::kUserName], cells[answer::kSeq]);
  });
  ApplyKeywordReplies(client, found, sender, message->cells[friend_row::kText], kFriendLog);
}

base::ThreadId ApplyFriendAnswerRulesThread(const webclient::WebClient& client, base::RowId row) {
  return StartRowWorker(client, "friend auto-reply", &ApplyFriendAnswerRules, row);
}

}  // namespace rules
