#pragma once

#include <memory>
#include <string>

#include "base/table.h"
#include "base/thread_host.h"
#include "rules/member_removals.h"
#include "webclient/web_client.h"

namespace rules {

// Advertisement filter for one row of the group real-time list: every checked rule of
// 超级列表框_群组_广告规则 for the message's group whose keyword occurs in the text removes the
// sender from the group and, once the service confirmed it, posts the rule's notice ("{name}" =
// the sender's nick name), logging each step in 编辑框_群组日志. A rule without a keyword matches
// nothing. `removals` are those of the message, shared with the flood guard: a sender flagged by
// several rules is removed, and announced, once; so is one flagged for several messages listed
// before the service confirmed his removal.
void ApplyGroupAdvertisementRules(webclient::WebClient& client, base::RowId row,
                                  MemberRemovals& removals);
void ApplyGroupAdvertisementRules(webclient::WebClient& client, base::RowId row);
// Starts no worker (0) when the table holds no rule for the group.
base::ThreadId ApplyGroupAdvertisementRulesThread(
    const webclient::WebClient& client, base::RowId row, const std::string& group,
    std::shared_ptr<MemberRemovals> removals = std::make_shared<MemberRemovals>());

}  // namespace rules
