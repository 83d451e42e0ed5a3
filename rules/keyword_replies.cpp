#include "rules/keyword_replies.h"

#include "base/text.h"
#include "base/time_util.h"
#include "rules/row_worker.h"
#include "rules/rule_keywords.h"
#include "rules/rule_reply.h"

namespace rules {
namespace {

// Group and friend keyword replies share one rule layout.
namespace answer = base::answer_rule;

// The rule tables of both families have at least answer::kMode + 1 columns.
bool Matches(const base::Row& rule, const std::string& text) {
  if (rule.check != 1) return false;
  const std::string& keyword = rule.cells[answer::kKeyword];
  if (text.find(keyword) == std::string::npos) return false;
  return rule.cells[answer::kMatch] != "精准" || text == keyword;
}

// Sends the reply of one matching rule and logs it.
void Reply(webclient::WebClient& client, const base::Row& rule, const std::string& recipient,
           base::Control log_control) {
  const std::string& type = rule.cells[answer::kType];
  if (type != "文本" && type != "图片") return;  // a rule of no known type sends nothing
  const std::string mode = type == "文本" ? rule.cells[answer::kMode] : std::string();
  const SentReply sent = SendRuleReply(client, type == "图片", mode == "随机",
                                       rule.cells[answer::kContent], recipient);
  client.app.port.AppendLine(log_control, "自动回复：发送" + mode + type + sent.result +
                                              "内容为：" + sent.content + " " +
                                              base::CurrentLogTime());
}

// Replies with every rule i for which matches(i) holds, in rule order.
template <typename MatchAt>
void ReplyToMatches(webclient::WebClient& client, std::span<const base::Table::IndexedRow> rules,
                    const MatchAt& matches, const std::string& recipient,
                    base::Control log_control) {
  for (std::size_t i = 0; i < rules.size(); ++i) {
    if (!matches(i)) continue;
    // Only a send is an effect, so the stop is looked at before each one.
    if (WorkerStopping()) return;
    Reply(client, rules[i].row, recipient, log_control);
  }
}

}  // namespace

void ApplyKeywordReplies(webclient::WebClient& client,
                         std::span<const base::Table::IndexedRow> rules,
                         const std::string& recipient, const std::string& text,
                         base::Control log_control) {
  if (text.empty()) return;
  ReplyToMatches(
      client, rules, [&](std::size_t i) { return Matches(rules[i].row, text); }, recipient,
      log_control);
}

void ApplyKeywordReplies(webclient::WebClient& client, const base::Table::RowSet& rules,
                         const std::string& recipient, const std::string& text,
                         base::Control log_control) {
  if (text.empty() || rules->empty()) return;
  const std::shared_ptr<const RuleKeywords> keys =
      RuleKeywords::For(rules, answer::kKeyword, answer::kMatch);
  const RuleKeywords::Text prepared(text);
  ReplyToMatches(
      client, *rules, [&](std::size_t i) { return keys->Matches(i, prepared); }, recipient,
      log_control);
}

}  // namespace rules
