#pragma once

#include <memory>
#include <string>

#include "base/table.h"
#include "base/thread_host.h"
#include "rules/member_removals.h"
#include "webclient/web_client.h"

namespace rules {

// Flood guard for one row of the group real-time list: every checked rule of
// 超级列表框_群组_炸群规则 for the message's group flags the message when it has at least
// `Number` lines ("按行": counted by "<br/>") or when its sender has posted at least `Number`
// listed messages to the group in the same second ("按秒": the second they were sent, never their
// shown time, which a 12-hour clock or the hour repeated when summer time ends makes alike for
// two seconds hours apart); a flagged message's sender is removed and, once the service
// confirmed it, the rule's notice is posted. Later rules are still checked and logged, but the
// sender is removed and announced once per message: `removals` are those of the message, shared
// with the advertisement filter; and once per burst: the other messages of the burst rely on the
// removal their worker finds out or confirmed.
void ApplyGroupHarassRules(webclient::WebClient& client, base::RowId row, MemberRemovals& removals);
void ApplyGroupHarassRules(webclient::WebClient& client, base::RowId row);
// The messages `sender` posted to `group` in the second `second` (as the list keeps it in
// group_row::kSecond), as listed in the group real-time list `list`: one indexed read, whatever
// the list's length. Rows composed from his notices are not his messages and are not counted.
[[nodiscard]] int MessagesOfSecond(const base::Table& list, const std::string& group,
                                   const std::string& sender, const std::string& second);
// Starts no worker (0) when the table holds no rule for the group.
base::ThreadId ApplyGroupHarassRulesThread(
    const webclient::WebClient& client, base::RowId row, const std::string& group,
    std::shared_ptr<MemberRemovals> removals = std::make_shared<MemberRemovals>());

}  // namespace rules
