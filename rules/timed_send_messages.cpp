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
namespace friend_list = base::friend_list;

struct Recipient {
  std::string name, user_name;
};

}  // namespace

void SendGroupTimedMessage(webclient::WebClient& client, base::RowId rule_id) {
  const std::optional<base::Row> rule =
      client.app.tables.超级列表框_群组_定时规则.GetRowById(rule_id);
  if (!rule || WorkerStopping()) return;
  const std::vector<std::string>& cells = rule->cells;
  namespace layout = base::group_time_rule;
  const std::string& group_name = cells[layout::kName];
  const std::string& type = cells[layout::kType];
  std::string content = cells[layout::kContent];
  const std::string& user_name = cells[layout::kUserName];
  std::string mode;
  std::string result;
  if (type == "文本") {
    mode = cells[layout::kMode];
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
  namespace layout = base::friend_time_rule;
  const std::string& target = cells[layout::kName];
  const std::string& type = cells[layout::kType];
  const std::string& mode = cells[layout::kMode];
  std::string content = cells[layout::kContent];

  std::vector<Recipient> recipients;
  if (target == kAllFriends) {
    for (const base::Row& row : client.app.tables.超级列表框_好友_列表_后台.GetAllRows())
      recipients.push_back({row.cells[friend_list::kName], row.cells[friend_list::kUserName]});
  } else {
    recipients.push_back({target, cells[layout::kUserName]});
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
