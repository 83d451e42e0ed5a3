#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rules {

// The group notices the rule engine acts on, read from a system message's text as the parsed
// reply gives it (its quote marks plain). Names are cut by the notice's quote structure, not by
// searching for words, so a name holding "邀请", "、" or blanks comes out whole.

// `"张三"修改群名为“新名”`, or `你修改群名为“新名”` when the user renamed the group.
struct RenameNotice {
  bool by_user = false;
  std::string renamer;  // the renamer's nick name; empty when by_user
};
[[nodiscard]] std::optional<RenameNotice> ReadRenameNotice(std::string_view text);

// `"张三"邀请"李四"、"王五"加入了群聊`, or `你邀请"李四"加入了群聊` when the user invited.
struct JoinNotice {
  bool by_user = false;
  std::string inviter;                // the inviter's nick name; empty when by_user
  std::vector<std::string> invitees;  // in the notice's order, at least one
};
[[nodiscard]] std::optional<JoinNotice> ReadJoinNotice(std::string_view text);

}  // namespace rules
