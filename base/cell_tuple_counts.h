#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace base {

// How many rows of a table hold each combination of texts in a few of its columns, kept up to
// date as rows come, change and go, so that the question "how many rows hold a in column A, b in
// column B and c in column C" costs the same over a million rows as over ten. The texts are
// numbered per column as they are first seen and the counts kept by the numbers: a row costs a
// few bytes here, not a copy of its texts.
class CellTupleCounts {
 public:
  explicit CellTupleCounts(std::vector<int> columns);

  [[nodiscard]] const std::vector<int>& columns() const { return columns_; }
  // Whether a write to this column changes what is counted.
  [[nodiscard]] bool Watches(int column) const;

  // A row (its cells, one per column of the table) comes into the table or leaves it.
  void Add(const std::vector<std::string>& cells);
  void Remove(const std::vector<std::string>& cells);
  // The rows holding these texts, one per counted column in the order of columns().
  [[nodiscard]] int Count(const std::vector<std::string>& texts) const;

 private:
  using Numbers = std::unordered_map<std::string, std::uint32_t>;
  // The key of a combination is the texts' numbers side by side, 4 bytes each: short enough for
  // the string to hold them without an allocation. The key of a row, numbering texts not seen
  // before:
  std::string NumberedKey(const std::vector<std::string>& cells);
  // The key of these texts (of a row when `of_row`, else one per counted column); false when a
  // text was never seen, so that no row holds it.
  bool FindKey(const std::vector<std::string>& texts, bool of_row, std::string& key) const;

  std::vector<int> columns_;
  std::vector<Numbers> numbers_;  // one per counted column
  std::unordered_map<std::string, int> counts_;
};

}  // namespace base
