/*
 * Looks up a friend's nick name by user name in the hidden full friend list, giving empty for an
 * empty or unknown name.
 */
#include "rules/friend_message_row.h"
#include "base/tables.h"

#include <optional>

namespace rules {
std::string FriendNickName(const base::Tables& tables, const std::string& user_name) {
  if (user_name.empty()) return {};
  const std::optional<base::Row> found =
      tables.超级列表框_好友_列表_后台.FindRowWhere(base::friend_list::kUserName, user_name);
  return found ? found->cells[base::friend_list::kName] : std::string();
}

}  // namespace rules
