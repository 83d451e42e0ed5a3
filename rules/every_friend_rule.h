#pragma once

#include <string_view>

namespace rules {

// The target name of a friend rule for every friend.
inline constexpr std::string_view kEveryFriend = "全部好友";

// A friend rule is for every friend only as the 所有好友 choice writes it: the name "全部好友"
// with neither a user name nor a stable id. A friend who calls himself "全部好友" gets rules
// bound to him by his user name and stable id, and they stay his alone.
[[nodiscard]] constexpr bool IsEveryFriendRule(std::string_view name, std::string_view user_name,
                                               std::string_view seq) {
  return name == kEveryFriend && user_name.empty() && seq.empty();
}

}  // namespace rules
