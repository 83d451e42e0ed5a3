// The send workers of the timed-send rules.
#include <optional>
#include <string>
#include <vector>

#include "base/text.h"
#include "base/time_util.h"
#include "rules/row_worker.h"
#include "rules/timed_sends.h"
#include "webclient/send_message.h"

namespace rules {
namespace {

constexpr const char* kRandom = "随机";
constexpr const char* kAllFriends = "全部好友";

// Columns of the full friend list.
constexpr int kFriendName = 1, kFriendUserName = 7;

struct Recipient {
  std::string name, user_name;
};

}  // namespace

void SendGroupTimedMessage(webclient::WebClient& client, base::RowId rule_id) {
  const std::optional<base::Row> rule =
      client.app.tables.超级列表框_群组_定时规则.GetRowById(rule_id);
  if (!rule || WorkerStopping()) return;
  const std::vector<std::string>& cells = rule->cells;
  const std::string& group_name = cells[1];
  const std::string& type = cells[4];
  std::string content = cells[6];
  const std::string& user_name = cells[7];
  std::string mode;
  std::string result;
  if (type == "文本") {
    mode = cells[5];
    if (mode == kRandom) content = base::PickRandomAlternative(content);
    result = webclient::SendTextMessage(client, content, user_name);
  } else {
    result = webclient::SendImageMessage(client, content, user_name);
  }
  client.app.port.AppendLine(base::Controls::编辑框_群组日志, "定时发送：" + group_name + " " +
                                                                  mode + "内容 " + content + " " +
                                                                  result + base::CurrentLogTime());
}

void SendFriendTimedMessage(webclient::WebClient& client, base::RowId rule_id) {
  const std::optional<base::Row> rule =
      client.app.tables.超级列表框_好友_定时规则.GetRowById(rule_id);
  if (!rule) return;
  const std::vector<std::string>& cells = rule->cells;
  const std::string& target = cells[1];
  const std::string& type = cells[3];
  const std::string& mode = cells[4];
  std::string content = cells[5];

  std::vector<Recipient> recipients;
  if (target == kAllFriends) {
    for (const base::Row& row : client.app.tables.超级列表框_好友_列表_后台.GetAllRows())
      recipients.push_back({row.cells[kFriendName], row.cells[kFriendUserName]});
  } else {
    recipients.push_back({target, cells[6]});
  }

  bool picked = false;
  for (const Recipient& to : recipients) {
    if (WorkerStopping()) return;
    std::string result;
    if (type == "文本内容") {
      // One pick for the whole run: every friend receives the same alternative.
      if (mode == kRandom && !picked) {
        content = base::PickRandomAlternative(content);
        picked = true;
      }
      result = webclient::SendTextMessage(client, content, to.user_name);
    } else {
      result = webclient::SendImageMessage(client, content, to.user_name);
    }
    client.app.port.AppendLine(
        base::Controls::编辑框_好友日志,
        "定时发送 " + to.name + result + mode + type + "内容：" + content + base::CurrentLogTime());
  }
}

base::ThreadId SendGroupTimedMessageThread(const webclient::WebClient& client, base::RowId rule) {
  return StartRowWorker(client, "SendGroupTimedMessage", &SendGroupTimedMessage, rule);
}

base::ThreadId SendFriendTimedMessageThread(const webclient::WebClient& client, base::RowId rule) {
  return StartRowWorker(client, "SendFriendTimedMessage", &SendFriendTimedMessage, rule);
}

}  // namespace rules
