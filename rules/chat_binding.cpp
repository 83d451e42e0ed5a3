/*
 * Binds a rule to one listed chat by the rule's stable id, or by its name when it has none,
 * matching one column's whole cell.
 */
#include "rules/chat_binding.h"

#include <cstddef>

namespace rules {

bool IsStableId(std::string_view seq) { return !seq.empty() && seq != "0"; }

const base::Row* FindBoundChat(std::span<const base::Row> chats, const ChatListColumns& columns,
                               std::string_view seq, std::string_view name) {
  const bool by_seq = IsStableId(seq);
  const std::string_view text = by_seq ? seq : name;
  if (text.empty()) return nullptr;
  const auto column = static_cast<std::size_t>(by_seq ? columns.seq : columns.name);
  for (const base::Row& chat : chats) {
    // Rows too short to hold the column are skipped, never taken as a match.
    if (column < chat.cells.size() && chat.cells[column] == text) return &chat;
  }
  return nullptr;
}

}  // namespace rules
