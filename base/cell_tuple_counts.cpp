/*
 * Each counted combination is keyed by a string of the texts' per-column numbers. New texts are
 * numbered only when a row is added; removing and counting look numbers up without adding any, so
 * a query never grows the maps.
 */
#include "base/cell_tuple_counts.h"

#include <algorithm>
#include <utility>

namespace base {

namespace {

void AppendNumber(std::string& key, std::uint32_t number) {
  // The number's 4 bytes go in the machine's own byte order; keys never leave memory, so only
  // their equality matters.
  key.append(reinterpret_cast<const char*>(&number), sizeof number);
}

}  // namespace

CellTupleCounts::CellTupleCounts(std::vector<int> columns)
    : columns_(std::move(columns)), numbers_(columns_.size()) {}

bool CellTupleCounts::Watches(int column) const {
  return std::find(columns_.begin(), columns_.end(), column) != columns_.end();
}

std::string CellTupleCounts::NumberedKey(const std::vector<std::string>& cells) {
  std::string key;
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    Numbers& numbers = numbers_[i];
    AppendNumber(key, numbers
                          .try_emplace(cells[static_cast<std::size_t>(columns_[i])],
                                       static_cast<std::uint32_t>(numbers.size()))
                          .first->second);
  }
  return key;
}

bool CellTupleCounts::FindKey(const std::vector<std::string>& texts, bool of_row,
                              std::string& key) const {
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    // A row is indexed by the counted column numbers, a query by position: for columns {4, 1}, a
    // row gives texts[4] then texts[1], and a query gives texts[0] then texts[1].
    const auto found = numbers_[i].find(texts[of_row ? static_cast<std::size_t>(columns_[i]) : i]);
    if (found == numbers_[i].end()) return false;
    AppendNumber(key, found->second);
  }
  return true;
}

void CellTupleCounts::Add(const std::vector<std::string>& cells) { ++counts_[NumberedKey(cells)]; }

void CellTupleCounts::Remove(const std::vector<std::string>& cells) {
  std::string key;
  if (!FindKey(cells, true, key)) return;
  const auto count = counts_.find(key);
  if (count == counts_.end()) return;
  if (--count->second <= 0) counts_.erase(count);
}

int CellTupleCounts::Count(const std::vector<std::string>& texts) const {
  // A query of the wrong length would index past its texts, so it counts nothing.
  if (texts.size() != columns_.size()) return 0;
  std::string key;
  if (!FindKey(texts, false, key)) return 0;
  const auto count = counts_.find(key);
  return count == counts_.end() ? 0 : count->second;
}

}  // namespace base
