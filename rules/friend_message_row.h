#pragma once

#include <string>

#include "base/table.h"
#include "base/tables.h"
#include "base/window_controls.h"

namespace rules {

// The columns of 超级列表框_好友_聊天消息, named beside the table.
namespace friend_row = base::friend_row;

// A friend's nick name by his user name, from the hidden full friend list; empty for a user
// name it does not hold.
[[nodiscard]] std::string FriendNickName(const base::Tables& tables, const std::string& user_name);

// The log box of the friend families.
inline constexpr base::Control kFriendLog = base::Controls::编辑框_好友日志;

}  // namespace rules
