#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/table.h"

namespace rules {

// What the keyword match of a set of keyword rules reads (check state, keyword, match kind),
// packed together. The full rows of a chat's many rules are large, and a message that walked
// them all read most of them from memory rather than cache; the packed copy is a small
// fraction of their size.
class RuleKeywords {
 public:
  RuleKeywords(const std::vector<base::Table::IndexedRow>& rules, int keyword_column,
               int match_column);

  // The packed keys of a rule set as the table handed it out, made on the set's first use and
  // kept while the set lives (a table change hands out new sets).
  static std::shared_ptr<const RuleKeywords> For(const base::Table::RowSet& rules,
                                                 int keyword_column, int match_column);

  [[nodiscard]] std::size_t size() const { return entries_.size(); }
  // Whether rule i is checked and its keyword matches the text (see keyword_replies.h).
  [[nodiscard]] bool Matches(std::size_t i, const std::string& text) const;
  [[nodiscard]] bool KeywordEmpty(std::size_t i) const { return entries_[i].length == 0; }

 private:
  struct Entry {
    std::uint32_t offset;
    std::uint32_t length;
    bool checked;
    bool exact;
  };
  std::string keywords_;  // all keywords back to back
  std::vector<Entry> entries_;
};

}  // namespace rules
