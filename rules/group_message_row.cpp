/*
 * Copies one row of the group real-time list into a GroupMessage, so a worker reads its message
 * once, when it starts.
 */
#include "rules/group_message_row.h"

namespace rules {

std::optional<GroupMessage> ReadGroupMessage(const base::Table& list, base::RowId row) {
  const std::optional<base::Row> found = list.GetRowById(row);
  // A missing row, or one too short to hold group_row::kSecond, yields nullopt.
  if (!found || found->cells.size() <= group_row::kSecond) return std::nullopt;
  const auto& c = found->cells;
  return GroupMessage{c[group_row::kSenderNick], c[group_row::kGroupName], c[group_row::kText],
                      c[group_row::kTime],       c[group_row::kGroup],     c[group_row::kSender],
                      c[group_row::kSecond]};
}

}  // namespace rules
