#pragma once

#include <vector>

#include "base/table.h"
#include "base/thread_host.h"
#include "webclient/web_client.h"

namespace rules {

// Member lock for the join rows one notice listed in the group real-time list (members invited
// by someone other than the user): every checked rule of 超级列表框_群成员_锁定成员规则 for the
// rows' group fires on a row when its type is "锁定邀请人" (any such invitation), or when it is
// "锁定成员数" and the row's member count exceeds its range. A firing rule removes the inviter
// ("移出邀请人"), the invited member ("移出被邀人") or both, inviter first ("以上都移出"). Each
// member is removed at most once for the notice (and not again for a notice listed before the
// service confirmed his removal), and a rule posts its notice (when its prompt is "是" and the
// notice is not empty) once, after the rows it fired on, and only when every removal it made
// was confirmed and one of them is not announced yet.
void ApplyMemberLockRules(webclient::WebClient& client, const std::vector<base::RowId>& rows);
void ApplyMemberLockRules(webclient::WebClient& client, base::RowId row);
base::ThreadId ApplyMemberLockRulesThread(const webclient::WebClient& client,
                                          std::vector<base::RowId> rows);

}  // namespace rules
