#pragma once

#include "base/table.h"
#include "base/thread_host.h"
#include "webclient/web_client.h"

namespace rules {

// Member lock for a join row listed in the group real-time list (a member invited by someone
// other than the user): every checked rule of 超级列表框_群成员_锁定成员规则 for the row's group
// fires when its type is "锁定邀请人" (any such invitation), or when it is "锁定成员数" and the
// row's member count exceeds its range. A firing rule removes the inviter ("移出邀请人"), the
// invited member ("移出被邀人") or both, inviter first ("以上都移出"), and posts its notice when
// its prompt is "是" and the notice is not empty.
void ApplyMemberLockRules(webclient::WebClient& client, base::RowId row);
base::ThreadId ApplyMemberLockRulesThread(const webclient::WebClient& client, base::RowId row);

}  // namespace rules
