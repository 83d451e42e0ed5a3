#pragma once

#include "base/table.h"
#include "base/thread_host.h"
#include "webclient/web_client.h"

namespace rules {

// Group keyword auto-reply for one row of the group real-time list: every checked rule of
// 超级列表框_群组_回复规则 for the message's group whose keyword matches sends its reply to the
// group, in rule order, and logs it in 编辑框_群组日志.
void ApplyGroupAnswerRules(webclient::WebClient& client, base::RowId row);
// Starts no worker (0) when the table holds no rule for the group.
base::ThreadId ApplyGroupAnswerRulesThread(const webclient::WebClient& client, base::RowId row,
                                           const std::string& group);

}  // namespace rules
