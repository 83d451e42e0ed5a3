#pragma once

#include <string>
#include <string_view>

#include "base/app_state.h"
#include "base/table.h"
#include "base/thread_host.h"
#include "webclient/web_client.h"

namespace rules {

// The real-time list a chat command was listed in: its row gives the sender's display name
// (cell 1), the command (cell 3) and the chat's user name (cell 5).
enum class ChatCommandList { kFriend, kGroup };

// Answers the command of one message row, found by its id (a row gone meanwhile does nothing).
// "#开启接口" and "#关闭接口" switch the chat's commands; any other command is answered, once,
// only in a chat that a checked row of 超级列表框_固定接口规则 names, and the answer is logged
// with its send result in the list's log box.
void HandleChatCommand(webclient::WebClient& client, ChatCommandList list, base::RowId row);
// The same on a worker of its own: a switch word at once, any other command through the text
// services' lane (AppState::text_services), so that however many come in they hold at most the
// lane's few workers. A command the lane refuses (its line full) is not answered, and the list's
// log box says so with kChatCommandRefusedText in place of the send result. False when nothing
// was started or put in line.
bool HandleChatCommandThread(const webclient::WebClient& client, ChatCommandList list,
                             base::RowId row);
// What the log line of a refused command says where an answered one says its send result.
inline constexpr std::string_view kChatCommandRefusedText = "未回复（请求过多）";

// Checks (state 1) or unchecks (0) every chat-command rule of the chat and tells the chat so,
// found or not. Only the table changes: the rule file keeps its check states.
void SetChatCommandsEnabled(webclient::WebClient& client, int state, const std::string& user_name);

// The answer to a command text: the help text, or one outside service's reply cut as the
// command asks (after at most one request, which ends within 15 s even while a reply trickles
// in; empty or the bare joining texts when it fails).
[[nodiscard]] std::string RunChatCommand(base::AppState& app, const std::string& text);

}  // namespace rules
