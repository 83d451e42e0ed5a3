#include "rules/rule_keywords.h"

#include <algorithm>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace rules {
namespace {

constexpr const char* kExactMatch = "精准";

using RuleSet = std::vector<base::Table::IndexedRow>;

// The packed keys by rule set. A set never changes once handed out, so its keys stay true for
// as long as it lives; an entry whose set has gone is dropped when the next one is made.
class KeywordCache {
 public:
  std::shared_ptr<const RuleKeywords> For(const base::Table::RowSet& rules, int keyword_column,
                                          int match_column) {
    const Key key{rules.get(), keyword_column, match_column};
    std::lock_guard lock(mutex_);
    const auto found = entries_.find(key);
    // A live entry for this address is this set: the address cannot be reused while it lives.
    if (found != entries_.end() && found->second.set.lock() == rules) return found->second.keys;
    std::erase_if(entries_, [](const auto& entry) { return entry.second.set.expired(); });
    auto keys = std::make_shared<const RuleKeywords>(*rules, keyword_column, match_column);
    entries_[key] = {rules, keys};
    return keys;
  }

 private:
  struct Key {
    const RuleSet* set;
    int keyword_column;
    int match_column;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& key) const {
      return std::hash<const RuleSet*>()(key.set) ^
             (static_cast<std::size_t>(key.keyword_column) << 8) ^
             static_cast<std::size_t>(key.match_column);
    }
  };
  struct Entry {
    std::weak_ptr<const RuleSet> set;
    std::shared_ptr<const RuleKeywords> keys;
  };
  std::mutex mutex_;
  std::unordered_map<Key, Entry, KeyHash> entries_;
};

}  // namespace

RuleKeywords::RuleKeywords(const RuleSet& rules, int keyword_column, int match_column) {
  static_assert(Text::kPairSlots - 1 == kPairMask);
  quick_.reserve(rules.size());
  entries_.reserve(rules.size());
  for (const base::Table::IndexedRow& indexed : rules) {
    const base::Row& rule = indexed.row;
    const std::string& keyword = rule.cells.at(keyword_column);
    const auto byte = [&](std::size_t at) -> unsigned char {
      return at < keyword.size() ? static_cast<unsigned char>(keyword[at]) : 0;
    };
    const std::uint32_t length = keyword.empty() ? 0 : (keyword.size() == 1 ? kOneByte : kTwoBytes);
    quick_.push_back((rule.check == 1 ? kChecked : 0) | length |
                     (static_cast<std::uint32_t>(byte(0)) << kFirstByteShift) |
                     Text::PairSlot(byte(0), byte(1)));
    entries_.push_back({static_cast<std::uint32_t>(keywords_.size()),
                        static_cast<std::uint32_t>(keyword.size()),
                        match_column >= 0 && rule.cells.at(match_column) == kExactMatch});
    keywords_ += keyword;
  }
}

std::shared_ptr<const RuleKeywords> RuleKeywords::For(const base::Table::RowSet& rules,
                                                      int keyword_column, int match_column) {
  // Never destroyed: a worker may still look a set up while the program exits.
  static KeywordCache& cache = *new KeywordCache;
  return cache.For(rules, keyword_column, match_column);
}

RuleKeywords::Text::Text(const std::string& text) : text_(text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    bytes_.set(byte);
    if (i + 1 < text.size()) pairs_.set(PairSlot(byte, static_cast<unsigned char>(text[i + 1])));
  }
}

bool RuleKeywords::MatchesText(std::size_t i, const std::string& text) const {
  const Entry& entry = entries_[i];
  const std::string_view keyword(keywords_.data() + entry.offset, entry.length);
  if (text.find(keyword) == std::string::npos) return false;
  return !entry.exact || text == keyword;
}

}  // namespace rules
