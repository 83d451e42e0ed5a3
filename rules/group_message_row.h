#pragma once

#include <optional>
#include <string>

#include "base/table.h"
#include "base/window_controls.h"

namespace rules {

// The columns of the group real-time list 超级列表框_群组_实时消息.
namespace group_row {
inline constexpr int kNumber = 0;
inline constexpr int kSenderNick = 1;
inline constexpr int kGroupName = 2;
inline constexpr int kText = 3;
inline constexpr int kTime = 4;
inline constexpr int kGroup = 5;
inline constexpr int kMedia = 6;
inline constexpr int kSender = 7;
inline constexpr int kInvitee = 8;
inline constexpr int kMemberCount = 9;
}  // namespace group_row

// One listed group message as a worker reads it when it starts.
struct GroupMessage {
  std::string sender_nick, group_name, text, time, group, sender;
};
// nullopt when the row is gone.
[[nodiscard]] std::optional<GroupMessage> ReadGroupMessage(const base::Table& list,
                                                           base::RowId row);

// The log box of the group families.
inline constexpr base::Control kGroupLog = base::Controls::编辑框_群组日志;

}  // namespace rules
