#pragma once

#include <string_view>

#include "base/table.h"
#include "base/thread_host.h"
#include "webclient/web_client.h"

namespace rules {

// Group-name lock for a rename notice listed in the group real-time list: every checked rule of
// 超级列表框_群组_锁定群名规则 for the notice's group that locks a name other than the new one
// (what follows the notice's rename marker, as ReadRenameNotice reads it) logs the rename;
// unless the user renamed the group, it renames it back, removes the renamer when its mode is
// "恢复并移出" and posts its notice when its prompt is "是".
// A name-lock rule locks a name only when it has one: a locked name that is empty, or blanks
// only, locks nothing and renames nothing (an older file may hold one; the dialog refuses it).
[[nodiscard]] bool LocksAName(std::string_view locked_name);

void ApplyGroupLockRules(webclient::WebClient& client, base::RowId row);
base::ThreadId ApplyGroupLockRulesThread(const webclient::WebClient& client, base::RowId row);

}  // namespace rules
