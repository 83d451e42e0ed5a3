#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace base {

// How many rows of a table hold each pair of texts in two of its columns, kept up to date as
// rows come, change and go, so that the question "how many rows hold a in column A and b in
// column B" costs the same over a million rows as over ten. The texts are numbered as they are
// first seen and the counts kept by the pair of numbers: a row costs a few bytes here, not a
// copy of its texts.
class CellPairCounts {
 public:
  CellPairCounts(int column_a, int column_b) : column_a_(column_a), column_b_(column_b) {}

  [[nodiscard]] int column_a() const { return column_a_; }
  [[nodiscard]] int column_b() const { return column_b_; }
  // Whether a write to this column changes what is counted.
  [[nodiscard]] bool Watches(int column) const {
    return column == column_a_ || column == column_b_;
  }

  // A row (its cells, one per column) comes into the table or leaves it.
  void Add(const std::vector<std::string>& cells);
  void Remove(const std::vector<std::string>& cells);
  [[nodiscard]] int Count(const std::string& a, const std::string& b) const;

 private:
  using Numbers = std::unordered_map<std::string, std::uint32_t>;
  static std::uint32_t NumberOf(Numbers& numbers, const std::string& text);
  static std::uint64_t Key(std::uint32_t a, std::uint32_t b) {
    return (static_cast<std::uint64_t>(a) << 32) | b;
  }

  int column_a_, column_b_;
  Numbers a_numbers_, b_numbers_;
  std::unordered_map<std::uint64_t, int> counts_;
};

}  // namespace base
