#include "rules/keyword_replies.h"

#include "base/text.h"
#include "base/time_util.h"
#include "rules/row_worker.h"
#include "webclient/send_message.h"

namespace rules {
namespace {

constexpr int kKeyword = 2, kMatch = 3, kType = 4, kContent = 5, kMode = 6;

bool Matches(const base::Row& rule, const std::string& text) {
  const std::string& keyword = rule.cells[kKeyword];
  if (text.find(keyword) == std::string::npos) return false;
  return rule.cells[kMatch] != "精准" || text == keyword;
}

}  // namespace

void ApplyKeywordReplies(webclient::WebClient& client, const KeywordReplies& replies,
                         const std::string& text) {
  if (text.empty()) return;
  const int count = replies.rules.RowCount();
  for (int i = 0; i < count; ++i) {
    if (WorkerStopping()) return;
    // A row gone through a reload meanwhile reads as no rule.
    const std::optional<base::Row> rule = replies.rules.GetRow(i);
    if (!rule || rule->check != 1 || rule->cells.size() <= kMode || !Matches(*rule, text))
      continue;
    const std::optional<std::string> to = replies.recipient(*rule);
    if (!to) continue;

    const std::string& type = rule->cells[kType];
    std::string reply = rule->cells[kContent];
    std::string result;
    std::string mode;
    if (type == "文本") {
      mode = rule->cells[kMode];
      if (mode == "随机") reply = base::PickRandomAlternative(reply);
      result = webclient::SendTextMessage(client, reply, *to);
    } else if (type == "图片") {
      result = webclient::SendImageMessage(client, reply, *to);
    } else {
      continue;  // a rule of no known type sends nothing
    }
    client.app.port.AppendLine(replies.log_control, "自动回复：发送" + mode + type + result +
                                                        "内容为：" + reply + " " +
                                                        base::CurrentLogTime());
  }
}

}  // namespace rules
