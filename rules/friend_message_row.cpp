#include "rules/friend_message_row.h"

#include <optional>

namespace rules {
namespace {
constexpr int kFriendNickColumn = 1;
constexpr int kFriendUserNameColumn = 7;
}  // namespace

std::string FriendNickName(const base::Tables& tables, const std::string& user_name) {
  if (user_name.empty()) return {};
  const std::optional<base::Row> found =
      tables.超级列表框_好友_列表_后台.FindRowWhere(kFriendUserNameColumn, user_name);
  return found ? found->cells[kFriendNickColumn] : std::string();
}

}  // namespace rules
