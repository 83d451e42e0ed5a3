#include "rules/chat_commands.h"

#include <optional>

#include "base/http_request.h"
#include "base/time_util.h"
#include "rules/chat_command_replies.h"
#include "rules/row_worker.h"
#include "webclient/send_message.h"
#include "webclient/session_scope.h"

namespace rules {
namespace {

namespace fixed_api = base::fixed_api_rule;

// Where a listed message names its sender, its text and the chat it came from.
struct MessageColumns {
  int sender, text, chat;
};

MessageColumns ColumnsOf(ChatCommandList list) {
  if (list == ChatCommandList::kFriend) {
    namespace row = base::friend_row;
    return {row::kSenderName, row::kText, row::kSender};
  }
  namespace row = base::group_row;
  return {row::kSenderNick, row::kText, row::kGroup};
}

base::Table& ListTable(base::AppState& app, ChatCommandList list) {
  return list == ChatCommandList::kFriend ? app.tables.超级列表框_好友_聊天消息
                                          : app.tables.超级列表框_群组_实时消息;
}

base::Control LogControl(ChatCommandList list) {
  return list == ChatCommandList::kFriend ? base::Controls::编辑框_好友日志
                                          : base::Controls::编辑框_群组日志;
}

bool ChatCommandsOn(const base::AppState& app, const std::string& chat) {
  const base::Table::RowSet rules =
      app.tables.超级列表框_固定接口规则.RowsWhere(fixed_api::kUserName, chat);
  for (const base::Table::IndexedRow& rule : *rules)
    if (rule.row.check == 1) return true;
  return false;
}

// "#开启接口" and "#关闭接口" ask no outside service.
bool IsSwitchWord(const std::string& command) {
  return command == "#开启接口" || command == "#关闭接口";
}

// The answer goes out for the session the message came in, and not after it has ended: the
// outside request is cut then, and nothing is sent.
void HandleChatCommandFor(webclient::WebClient& client, ChatCommandList list, base::RowId row,
                          webclient::SessionTicket ticket) {
  const webclient::SessionBinding session(client.app.threads, std::move(ticket));
  const auto ended = [&session] { return session.Ended() || WorkerStopping(); };
  const std::optional<base::Row> message = ListTable(client.app, list).GetRowById(row);
  if (!message || ended()) return;
  const MessageColumns columns = ColumnsOf(list);
  const std::string& sender = message->cells[columns.sender];
  const std::string& command = message->cells[columns.text];
  const std::string& chat = message->cells[columns.chat];

  if (IsSwitchWord(command)) {
    SetChatCommandsEnabled(client, command == "#开启接口" ? 1 : 0, chat);
    return;
  }
  if (!ChatCommandsOn(client.app, chat)) return;
  const std::string answer = RunChatCommand(client.app, command);
  if (ended()) return;
  const std::string result = webclient::SendTextMessage(client, answer, chat);
  client.app.port.AppendLine(LogControl(list), "接口回复：" + sender + " " + command + " " +
                                                   result + " " + base::CurrentLogTime());
}

}  // namespace

void HandleChatCommand(webclient::WebClient& client, ChatCommandList list, base::RowId row) {
  HandleChatCommandFor(client, list, row, webclient::CurrentSession(client.app));
}

bool HandleChatCommandThread(const webclient::WebClient& client, ChatCommandList list,
                             base::RowId row) {
  auto work = [list, row, session = webclient::CurrentSession(client.app)](
                  webclient::WebClient& own) { HandleChatCommandFor(own, list, row, session); };
  const std::optional<base::Row> message = ListTable(client.app, list).GetRowById(row);
  if (!message) return false;
  const MessageColumns columns = ColumnsOf(list);
  const std::string& command = message->cells[columns.text];
  // A switch word takes a worker as any send does: it is never held behind the commands that
  // wait for their services.
  if (IsSwitchWord(command))
    return StartClientWorker(
               client,
               list == ChatCommandList::kFriend ? "friend chat command" : "group chat command",
               std::move(work)) != 0;
  // A chat without chat commands asks no service: its "#" messages take no place in the lane.
  // The worker checks again, for a switch that comes meanwhile.
  if (!ChatCommandsOn(client.app, message->cells[columns.chat])) return false;
  // Members decide how many commands come in; the services decide how long each waits. So they
  // wait in the text services' lane, and one that finds its line full is not answered.
  if (PostClientWork(client.app.text_services, client, std::move(work))) return true;
  client.app.port.AppendLine(
      LogControl(list), "接口回复：" + message->cells[columns.sender] + " " + command + " " +
                            std::string(kChatCommandRefusedText) + " " + base::CurrentLogTime());
  return false;
}

void SetChatCommandsEnabled(webclient::WebClient& client, int state, const std::string& user_name) {
  base::Table& rules = client.app.tables.超级列表框_固定接口规则;
  // Held while the loop runs: each change below drops the table's index that the set came from.
  const base::Table::RowSet chat_rules = rules.RowsWhere(fixed_api::kUserName, user_name);
  for (const base::Table::IndexedRow& rule : *chat_rules)
    (void)rules.SetCheckById(rule.row.id, state);
  (void)webclient::SendTextMessage(client, state == 1 ? "功能已开启" : "功能已关闭", user_name);
}

std::string RunChatCommand(base::AppState& app, const std::string& text) {
  const ChatCommandRequest request = ReadChatCommand(text);
  std::string reply;
  if (const std::string url = ChatCommandUrl(request, app.settings); !url.empty())
    reply = base::SendHttpRequest(app.http, {.url = url,
                                             .time_out_whole_request = true,
                                             .max_reply_bytes = base::kOutsideReplyCeiling});
  return CutChatCommandReply(request.cut, reply, app.state.session.Get().MyNickName);
}

}  // namespace rules
