#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/app_state.h"
#include "webclient/contact_refresh.h"

namespace rules {

// The group notices the rule engine acts on, read from a system message's text as the parsed
// reply gives it (its quote marks plain). Names are cut by the notice's quote structure, not by
// searching for words, so a name holding "邀请", "、" or blanks comes out whole. A notice is one
// kind or none, told by how it ends: a rename by the new name's closing mark, a join by the
// closing quote of its last invited name and "加入了群聊". Names are chosen by members, so the
// words of one kind inside a notice of another (a group renamed to `x"邀请"A"加入了群聊`, a
// code-scan join of a member so named) make no notice of that kind.

// `"张三"修改群名为“新名”`, or `你修改群名为“新名”` when the user renamed the group.
struct RenameNotice {
  bool by_user = false;
  std::string renamer;  // the renamer's nick name; empty when by_user
  // What follows the rename marker after the renamer's closing quote, up to the closing mark
  // that ends the notice: marks inside the renamer's name or the new name never shift it.
  std::string new_name;
};
[[nodiscard]] std::optional<RenameNotice> ReadRenameNotice(std::string_view text);

// `"张三"邀请"李四"、"王五"加入了群聊`, or `你邀请"李四"加入了群聊` when the user invited; nothing may
// follow. Any other notice (a join by scanning a code among them) invites nobody.
struct JoinNotice {
  bool by_user = false;
  std::string inviter;                // the inviter's nick name; empty when by_user
  std::vector<std::string> invitees;  // in the notice's order, at least one
};
[[nodiscard]] std::optional<JoinNotice> ReadJoinNotice(std::string_view text);

// Who a notice names, decided against the group's members. The members' nick names are in the
// form the records keep (webclient::MemberNameForm), and the notice's names are compared in that
// form. A notice's names are cut by its quote structure, and a name may hold that structure
// itself: every way of cutting the notice is tried, and a member is named only when exactly one
// way names members throughout. A nick name two members share names nobody. The engine acts on
// no member a notice may not mean.

// The renamer's user name; empty when unsure (and for the user's own rename).
[[nodiscard]] std::string RenamerOf(std::string_view text,
                                    const std::vector<webclient::GroupMember>& members);
// The new name of a rename notice: what follows the rename marker right after the closing quote
// of the renamer RenamerOf finds, so that a nick name holding the marker itself never shifts it;
// the reader's new name for the user's own rename and where no one member is named.
[[nodiscard]] std::string RenamedTo(std::string_view text, const RenameNotice& notice,
                                    const std::vector<webclient::GroupMember>& members);

// The group's members as its member record keeps them (names in record form).
[[nodiscard]] std::vector<webclient::GroupMember> RecordedMembers(const base::Paths& paths,
                                                                  const std::string& group);

struct NamedJoin {
  std::string inviter_name;             // as the notice gives it; empty when the user invited
  std::string inviter;                  // the inviter's user name; empty when unsure or the user
  std::vector<std::string> names;       // the invited members' names, in the notice's order
  std::vector<std::string> user_names;  // theirs, each empty when unsure
};
[[nodiscard]] NamedJoin NamesOfJoin(std::string_view text, const JoinNotice& notice,
                                    const std::vector<webclient::GroupMember>& members);

}  // namespace rules
