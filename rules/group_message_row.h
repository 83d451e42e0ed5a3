#pragma once

#include <optional>
#include <string>

#include "base/table.h"
#include "base/tables.h"
#include "base/window_controls.h"

namespace rules {

// The columns of 超级列表框_群组_实时消息, named beside the table.
namespace group_row = base::group_row;

// One listed group message as a worker reads it when it starts. `second`: the second it was
// sent, as the intake listed it (group_row::kSecond).
struct GroupMessage {
  std::string sender_nick, group_name, text, time, group, sender, second;
};
// nullopt when the row is gone.
[[nodiscard]] std::optional<GroupMessage> ReadGroupMessage(const base::Table& list,
                                                           base::RowId row);

// The log box of the group families.
inline constexpr base::Control kGroupLog = base::Controls::编辑框_群组日志;

}  // namespace rules
