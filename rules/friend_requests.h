#pragma once

#include <string>
#include <vector>

#include "base/table.h"
#include "base/tables.h"
#include "base/thread_host.h"
#include "webclient/web_client.h"

namespace rules {

// The columns of 超级列表框_好友_监控_验证消息, named beside the table.
namespace request_row = base::request_row;

// A friend request as its message's AddMsgList element tells it.
struct FriendRequest {
  std::string nick_name, account, sex, place, greeting, time, user_name, ticket;
};

// Reads a friend request out of its element, exactly as the reply wrote it: the details stand
// there both as JSON members ("UserName": "…") and as attributes of the escaped XML of its
// Content (fromnickname=\"…\"), and are cut out between those markers. A detail whose markers
// are missing is empty. Sex "1" is 男, "2" 女, "0" or none 妖, anything else is kept; the time is
// the message time text of CreateTime.
[[nodiscard]] FriendRequest ReadFriendRequest(const std::string& element);
// The request's cells of the friend-request list, not yet numbered and "未处理".
[[nodiscard]] std::vector<std::string> FriendRequestCells(const FriendRequest& request);

// The friend-request rules for one request row: every checked rule of 超级列表框_好友_智能处理规则
// whose expected greeting is "所有内容" or the request's greeting exactly accepts the request
// (and, of the kind "通过并回复", greets the new friend), logs it in 编辑框_好友日志 and writes
// the request's state. A request deleted meanwhile is accepted no more.
void ApplyVerificationRules(webclient::WebClient& client, base::RowId row);
base::ThreadId ApplyVerificationRulesThread(const webclient::WebClient& client, base::RowId row);

// Accepts the request of that row on a thread of its own; the outcome is shown nowhere and the
// row's state stays as it is. A row deleted meanwhile accepts nothing.
base::ThreadId AcceptFriendRequestThread(const webclient::WebClient& client, base::RowId row);

// The request list's menu item 通过选中好友验证 for the selected row: an accepted one ("已通过",
// or "通过并回复" and the greeting's result) only says so in the status line; any other is accepted
// again through AcceptFriendRequestThread.
void AcceptSelectedFriendRequest(const webclient::WebClient& client, base::RowId row);

}  // namespace rules
