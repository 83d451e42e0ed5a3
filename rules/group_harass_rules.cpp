#include "rules/group_harass_rules.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "base/text.h"
#include "base/time_util.h"
#include "rules/group_message_row.h"
#include "rules/row_worker.h"
#include "webclient/send_message.h"

namespace rules {
namespace {

namespace harass = base::harass_rule;

}  // namespace

int MessagesOfSecond(const base::Table& list, const std::string& group, const std::string& sender,
                     const std::string& second) {
  return list.CountRowsWhere({{group_row::kGroup, group},
                              {group_row::kMessageSender, sender},
                              {group_row::kSecond, second}});
}

void ApplyGroupHarassRules(webclient::WebClient& client, base::RowId row) {
  MemberRemovals removals;
  ApplyGroupHarassRules(client, row, removals);
}

void ApplyGroupHarassRules(webclient::WebClient& client, base::RowId row,
                           MemberRemovals& removals) {
  const base::Table& list = client.app.tables.超级列表框_群组_实时消息;
  const std::optional<GroupMessage> message = ReadGroupMessage(list, row);
  if (!message || message->group.empty()) return;
  const base::Table& rules = client.app.tables.超级列表框_群组_炸群规则;
  base::WindowPort& port = client.app.port;
  const std::string received = "收到：" + message->group_name + " ；成员：" + message->sender_nick;
  const base::Control log = kGroupLog;
  // With many rules a message writes many lines: each is made in one buffer.
  const auto log_line = [&](std::string_view what, int count, std::string_view unit,
                            std::size_t number, std::string_view dots) {
    std::string line;
    line.reserve(received.size() + 96);
    line.append(received).append(what).append(std::to_string(count)).append(unit);
    line.append(std::to_string(number)).append(" 条规则").append(dots);
    line.append(base::CurrentLogTime());
    port.AppendLine(log, line);
  };
  const int lines = base::CountOccurrences(message->text, "<br/>");

  // Every "按秒" rule counts the sender's messages of the message's second in the rule's group
  // (the message's: his messages elsewhere are no flood of this group) from 0, stopping at its
  // threshold: the same as the full count capped at the threshold. The rows composed from his
  // notices (a rename, a line per member he invited) are no messages of his and are not
  // counted. The count is taken once for all rules instead of once per rule, which over a long
  // list and many rules was most of this worker's time.
  std::optional<int> sender_messages_in_second;
  const auto count_up_to = [&](int threshold) {
    if (!sender_messages_in_second)
      sender_messages_in_second =
          MessagesOfSecond(list, message->group, message->sender, message->second);
    return threshold > 0 ? std::min(*sender_messages_in_second, threshold)
                         : *sender_messages_in_second;
  };

  const base::Table::RowSet group_rules = rules.RowsWhere(harass::kUserName, message->group);
  for (const auto& [i, rule] : *group_rules) {
    if (WorkerStopping()) return;
    if (rule.check != 1) continue;
    // Saturating: a threshold too large to hold is the largest one, never 0, which would flag
    // every message. One that is no number ("", "３０") flags nothing; the load logged it.
    const std::optional<int> plain_threshold = base::PlainCount(rule.cells[harass::kThreshold]);
    if (!plain_threshold) continue;
    const int threshold = *plain_threshold;
    const std::size_t number = static_cast<std::size_t>(i) + 1;
    bool flagged = false;

    if (rule.cells[harass::kType] == "按行") {
      if (lines >= threshold) {
        flagged = true;
        log_line(" 发送的内容大等于：", lines, " 行,符合第：", number, "...");
      }
    } else if (rule.cells[harass::kType] == "按秒") {
      // The message's own row is among those counted.
      const int same_second = count_up_to(threshold);
      flagged = same_second >= threshold;
      log_line(" 发消息间隔大等于：", same_second - 1, " 秒/条，符合第：", number, "..");
    }
    if (!flagged) continue;

    const MemberRemovals::Outcome removal =
        removals.Remove(client, message->sender, message->group, row);
    const std::string notice = NoticeFor(rule.cells[harass::kNotice], message->sender_nick);
    RemovalsOfRule removed;
    removed.Add(message->sender, removal);
    if (!notice.empty() && removed.Announce(removals, message->group))
      (void)webclient::SendTextMessage(client, notice, message->group);
    port.AppendLine(log, "移出：" + message->sender_nick + " " + RemovalResultText(removal) +
                             base::CurrentLogTime());
  }
}

base::ThreadId ApplyGroupHarassRulesThread(const webclient::WebClient& client, base::RowId row,
                                           const std::string& group,
                                           std::shared_ptr<MemberRemovals> removals) {
  if (client.app.tables.超级列表框_群组_炸群规则.RowsWhere(harass::kUserName, group)->empty())
    return 0;
  return StartSessionWorker(client, "group flood guard",
                            [row, removals = std::move(removals)](webclient::WebClient& own) {
                              ApplyGroupHarassRules(own, row, *removals);
                            });
}

}  // namespace rules
