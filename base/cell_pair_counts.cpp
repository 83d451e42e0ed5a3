/*
 * Each text is numbered on first sight in its column's map, and rows are counted under a 64-bit
 * key made of the two numbers; texts keep their numbers after their last row leaves.
 */
#include "base/cell_pair_counts.h"

namespace base {

std::uint32_t CellPairCounts::NumberOf(Numbers& numbers, const std::string& text) {
  // A new text gets the map's size as its number: the first text seen is 0, the next 1.
  return numbers.try_emplace(text, static_cast<std::uint32_t>(numbers.size())).first->second;
}

void CellPairCounts::Add(const std::vector<std::string>& cells) {
  ++counts_[Key(NumberOf(a_numbers_, cells[column_a_]), NumberOf(b_numbers_, cells[column_b_]))];
}

void CellPairCounts::Remove(const std::vector<std::string>& cells) {
  const auto a = a_numbers_.find(cells[column_a_]);
  const auto b = b_numbers_.find(cells[column_b_]);
  // A text that was never numbered cannot be in a counted row, so there is nothing to take away.
  if (a == a_numbers_.end() || b == b_numbers_.end()) return;
  const auto count = counts_.find(Key(a->second, b->second));
  if (count == counts_.end()) return;
  if (--count->second <= 0) counts_.erase(count);
}

int CellPairCounts::Count(const std::string& a, const std::string& b) const {
  const auto a_number = a_numbers_.find(a);
  const auto b_number = b_numbers_.find(b);
  if (a_number == a_numbers_.end() || b_number == b_numbers_.end()) return 0;
  const auto count = counts_.find(Key(a_number->second, b_number->second));
  return count == counts_.end() ? 0 : count->second;
}

}  // namespace base
