#pragma once

#include "base/table.h"
#include "base/thread_host.h"
#include "webclient/web_client.h"

namespace rules {

// Friend keyword auto-reply for one row of the friend real-time list: every checked rule of
// 超级列表框_好友_回复规则 for every friend ("全部好友" with no user name and no stable id, as the
// 所有好友 choice saves it) or for the sending friend whose keyword matches sends its reply to
// the sender, in rule order, and logs it in 编辑框_好友日志. A row
// deleted before the worker reads it answers nothing.
void ApplyFriendAnswerRules(webclient::WebClient& client, base::RowId row);
base::ThreadId ApplyFriendAnswerRulesThread(const webclient::WebClient& client, base::RowId row);

}  // namespace rules
