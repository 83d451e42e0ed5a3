#pragma once

#include <bitset>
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
  // A message text made ready to be matched against many keywords: which bytes and which pairs
  // of neighbouring bytes occur in it. A keyword whose first byte, or first two bytes, never
  // occur there cannot be in the text, and most keywords of a large rule set are passed over
  // on that alone.
  class Text {
   public:
    explicit Text(const std::string& text);
    explicit Text(std::string&&) = delete;  // kept by reference

   private:
    friend class RuleKeywords;
    static constexpr std::size_t kPairSlots = 4096;
    static std::uint32_t PairSlot(unsigned char first, unsigned char second) {
      return (static_cast<std::uint32_t>(first) * 131 + second) % kPairSlots;
    }
    const std::string& text_;
    std::bitset<256> bytes_;
    std::bitset<kPairSlots> pairs_;  // slots of pairs; two pairs may share one
  };

  RuleKeywords(const std::vector<base::Table::IndexedRow>& rules, int keyword_column,
               int match_column);

  // The packed keys of a rule set as the table handed it out, made on the set's first use and
  // kept while the set lives (a table change hands out new sets).
  static std::shared_ptr<const RuleKeywords> For(const base::Table::RowSet& rules,
                                                 int keyword_column, int match_column);

  [[nodiscard]] std::size_t size() const { return entries_.size(); }
  // Whether rule i is checked and its keyword matches the text (see keyword_replies.h).
  [[nodiscard]] bool Matches(std::size_t i, const Text& text) const {
    const std::uint32_t quick = quick_[i];
    if ((quick & kChecked) == 0) return false;
    const std::uint32_t length = quick & kLengthMask;
    if (length >= kOneByte && !text.bytes_.test((quick >> kFirstByteShift) & 0xff)) return false;
    if (length >= kTwoBytes && !text.pairs_.test(quick & kPairMask)) return false;
    return MatchesText(i, text.text_);
  }
  [[nodiscard]] bool KeywordEmpty(std::size_t i) const { return entries_[i].length == 0; }

 private:
  // What rules a keyword out at a glance, one word per rule so that a walk over many rules reads
  // little: the check state, whether the keyword has none, one or more bytes, its first byte and
  // the slot of its first two bytes.
  static constexpr std::uint32_t kPairMask = 0xfff, kFirstByteShift = 12, kLengthMask = 3u << 20,
                                 kOneByte = 1u << 20, kTwoBytes = 2u << 20, kChecked = 1u << 22;
  struct Entry {
    std::uint32_t offset;
    std::uint32_t length;
    bool exact;
  };
  [[nodiscard]] bool MatchesText(std::size_t i, const std::string& text) const;

  std::string keywords_;  // all keywords back to back
  std::vector<std::uint32_t> quick_;
  std::vector<Entry> entries_;
};

}  // namespace rules
