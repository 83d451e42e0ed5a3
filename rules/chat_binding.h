#pragma once

#include <span>
#include <string_view>

#include "base/table.h"
#include "base/tables.h"

namespace rules {

// Where a list of chats (the group list, the full friend list) holds what a rule is bound by.
struct ChatListColumns {
  int name;
  int user_name;
  int seq;
};
inline constexpr ChatListColumns kGroupListColumns{
    base::group_list::kName, base::group_list::kUserName, base::group_list::kSeq};
inline constexpr ChatListColumns kFriendListColumns{
    base::friend_list::kName, base::friend_list::kUserName, base::friend_list::kSeq};

// Whether a stored stable id is one: empty and "0" are what a rule saved without a known id holds.
[[nodiscard]] bool IsStableId(std::string_view seq);

// The chat a rule is bound to, by the one rule every loader binds by and everything that must
// agree with the loaders judges by (a group rename among them): by the rule's stable id when it
// has one, otherwise by its name; the first listed chat whose cell holds that text whole. An
// empty text binds to nothing: it would otherwise bind the rule to whichever chat happens to
// lack that value too. Null when no chat is bound.
[[nodiscard]] const base::Row* FindBoundChat(std::span<const base::Row> chats,
                                             const ChatListColumns& columns, std::string_view seq,
                                             std::string_view name);

}  // namespace rules
