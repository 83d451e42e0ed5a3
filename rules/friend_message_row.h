#pragma once

#include <string>

#include "base/table.h"
#include "base/tables.h"
#include "base/window_controls.h"

namespace rules {

// The columns of the friend real-time list 超级列表框_好友_聊天消息.
namespace friend_row {
inline constexpr int kNumber = 0;
inline constexpr int kSenderName = 1;
inline constexpr int kReceiverName = 2;
inline constexpr int kText = 3;
inline constexpr int kTime = 4;
inline constexpr int kSender = 5;  // the sender's user name, the user's own for his messages
inline constexpr int kMedia = 6;
}  // namespace friend_row

// A friend's nick name by his user name, from the hidden full friend list; empty for a user
// name it does not hold.
[[nodiscard]] std::string FriendNickName(const base::Tables& tables, const std::string& user_name);

// The log box of the friend families.
inline constexpr base::Control kFriendLog = base::Controls::编辑框_好友日志;

}  // namespace rules
