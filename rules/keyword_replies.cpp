#include "rules/keyword_replies.h"

#include "base/text.h"
#include "base/time_util.h"
#include "rules/row_worker.h"
#include "webclient/send_message.h"

namespace rules {
namespace {

constexpr int kKeyword = 2, kMatch = 3, kType = 4, kContent = 5, kMode = 6;

// The rule tables of both families have at least kMode + 1 columns.
bool Matches(const base::Row& rule, const std::string& text) {
  const std::string& keyword = rule.cells[kKeyword];
  if (text.find(keyword) == std::string::npos) return false;
  return rule.cells[kMatch] != "精准" || text == keyword;
}

}  // namespace

void ApplyKeywordReplies(webclient::WebClient& client,
                         std::span<const base::Table::IndexedRow> rules,
                         const std::string& recipient, const std::string& text,
                         const std::string& log_control) {
  if (text.empty()) return;
  for (const base::Table::IndexedRow& indexed : rules) {
    if (WorkerStopping()) return;
    const base::Row& rule = indexed.row;
    if (rule.check != 1 || !Matches(rule, text)) continue;
    const std::string& type = rule.cells[kType];
    std::string reply = rule.cells[kContent];
    std::string result;
    std::string mode;
    if (type == "文本") {
      mode = rule.cells[kMode];
      if (mode == "随机") reply = base::PickRandomAlternative(reply);
      result = webclient::SendTextMessage(client, reply, recipient);
    } else if (type == "图片") {
      result = webclient::SendImageMessage(client, reply, recipient);
    } else {
      continue;  // a rule of no known type sends nothing
    }
    client.app.port.AppendLine(log_control, "自动回复：发送" + mode + type + result + "内容为：" +
                                                reply + " " + base::CurrentLogTime());
  }
}

}  // namespace rules
