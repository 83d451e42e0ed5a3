// The send workers of the timed-send rules.
#include <optional>
#include <string>
#include <vector>

#include "base/text.h"
#include "base/time_util.h"
#include "rules/every_friend_rule.h"
#include "rules/row_worker.h"
#include "rules/timed_sends.h"
#include "webclient/friend_list.h"
#include "webclient/send_message.h"
#include "webclient/session_scope.h"

namespace rules {
namespace {

// The mode cell value that makes a text rule send one of its alternatives, picked by
// base::PickRandomAlternative, instead of its whole content.
constexpr const char* kRandom = "随机";

// Columns of the full friend list.
namespace friend_list = base::friend_list;

// A display name for the log line, and the user name the send is addressed to.
struct Recipient {
  std::string name, user_name;
};

// Shared by both workers, so a run cut short by a sign-out leaves the same line in whichever log
// box its family uses.
void LogSessionEnded(webclient::WebClient& client, base::Control log) {
  client.app.port.AppendLine(
      log, "定时发送：" + std::string(webclient::kSessionEndedText) + base::CurrentLogTime());
}

// The rule is looked up again by id, because it may be deleted between the tick and this thread. A
// missing rule returns without a log line. An ended session or a stopping worker sends nothing.
void SendGroupTimedMessageFor(webclient::WebClient& client, base::RowId rule_id,
                              webclient::SessionTicket ticket) {
  const webclient::SessionBinding session(client.app.threads, std::move(ticket));
  const std::optional<base::Row> rule =
      client.app.tables.超级列表框_群组_定时规则.GetRowById(rule_id);
  if (!rule) return;
  if (session.Ended()) return LogSessionEnded(client, base::Controls::编辑框_群组日志);
  if (WorkerStopping()) return;
  const std::vector<std::string>& cells = rule->cells;
  namespace layout = base::group_time_rule;
  const std::string& group_name = cells[layout::kName];
  const std::string& type = cells[layout::kType];
  std::string content = cells[layout::kContent];
  const std::string& user_name = cells[layout::kUserName];
  // Stays empty for picture rules, so their log line has nothing in the mode slot.
  std::string mode;
  std::string result;
  // Any type other than 文本 is treated as a picture, and its content as the file path.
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

// Unlike the group worker, this one checks the session and the stop request before each recipient.
// A sign-out partway through a run to every friend stops the rest, and friends already sent to
// stay sent.
void SendFriendTimedMessageFor(webclient::WebClient& client, base::RowId rule_id,
                               webclient::SessionTicket ticket) {
  const webclient::SessionBinding session(client.app.threads, std::move(ticket));
  const std::optional<base::Row> rule =
      client.app.tables.超级列表框_好友_定时规则.GetRowById(rule_id);
  // A deleted rule sends nothing and logs nothing.
  if (!rule) return;
  const std::vector<std::string>& cells = rule->cells;
  namespace layout = base::friend_time_rule;
  const std::string& target = cells[layout::kName];
  const std::string& type = cells[layout::kType];
  const std::string& mode = cells[layout::kMode];
  std::string content = cells[layout::kContent];

  std::vector<Recipient> recipients;
  // Every friend only for the rule the 所有好友 choice saved: a friend who calls himself
  // "全部好友" gets his own rule's text alone.
  if (IsEveryFriendRule(target, cells[layout::kUserName], cells[layout::kSeq])) {
    // The friends only: the list also holds saved groups and official accounts.
    for (const base::Row& row : client.app.tables.超级列表框_好友_列表_后台.GetAllRows())
      if (webclient::IsFriendRow(row.cells))
        recipients.push_back({row.cells[friend_list::kName], row.cells[friend_list::kUserName]});
  } else {
    // A rule bound to one friend sends to that friend alone, addressed by the user name saved with
    // the rule.
    recipients.push_back({target, cells[layout::kUserName]});
  }

  // Keeps the random pick from happening again inside the loop. Otherwise each friend could get a
  // different alternative, and content, once replaced, would be picked from again.
  bool picked = false;
  for (const Recipient& to : recipients) {
    if (session.Ended()) return LogSessionEnded(client, base::Controls::编辑框_好友日志);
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

}  // namespace

// Synchronous: the session is whatever is current at the call, not the one a tick saw.
void SendGroupTimedMessage(webclient::WebClient& client, base::RowId rule) {
  SendGroupTimedMessageFor(client, rule, webclient::CurrentSession(client.app));
}

void SendFriendTimedMessage(webclient::WebClient& client, base::RowId rule) {
  SendFriendTimedMessageFor(client, rule, webclient::CurrentSession(client.app));
}

// The session is the tick's: a send whose thread starts after a sign-out sends nothing.
base::ThreadId SendGroupTimedMessageThread(const webclient::WebClient& client, base::RowId rule) {
  // The session is captured here, on the calling thread, before the worker starts. A sign-out in
  // between makes the worker find its ticket ended.
  return StartClientWorker(
      client, "SendGroupTimedMessage",
      [rule, session = webclient::CurrentSession(client.app)](webclient::WebClient& own) {
        SendGroupTimedMessageFor(own, rule, session);
      });
}

// The caller passes its own ticket, so every send started by one friend tick shares the session
// that tick checked.
base::ThreadId SendFriendTimedMessageThread(const webclient::WebClient& client, base::RowId rule,
                                            webclient::SessionTicket session) {
  return StartClientWorker(client, "SendFriendTimedMessage",
                           [rule, session = std::move(session)](webclient::WebClient& own) {
                             SendFriendTimedMessageFor(own, rule, session);
                           });
}

}  // namespace rules
