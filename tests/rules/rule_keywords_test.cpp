/*
 * Tests RuleKeywords, which is built from indexed rows with a keyword and a match column and tells
 * whether rule i's keyword occurs in a prepared Text. Table cases cover position, whole-text
 * against anywhere matching, empty input, case and raw bytes. A seeded random run compares every
 * answer with std::string::find, and an unchecked row never matches. Each Text is prepared once
 * and reused for every keyword it is tested against.
 */
#include "rules/rule_keywords.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Cell positions the rows are built with: the keyword in cell 0, the match mode in cell 1.
constexpr int kKeyword = 0, kMatch = 1;

std::vector<base::Table::IndexedRow> RulesOf(const std::vector<std::string>& keywords,
                                             const std::string& match = "模糊") {
  // Each rule's index is its position, so Matches(i, ...) asks about keywords[i].
  std::vector<base::Table::IndexedRow> rules;
  for (const std::string& keyword : keywords)
    rules.push_back({static_cast<int>(rules.size()), base::Row{0, 1, {keyword, match}}});
  return rules;
}

bool Matches(const std::string& keyword, const std::string& text,
             const std::string& match = "模糊") {
  // A fresh one-rule set per call, so each case is checked alone.
  const rules::RuleKeywords keys(RulesOf({keyword}, match), kKeyword, kMatch);
  const rules::RuleKeywords::Text prepared(text);
  return keys.Matches(0, prepared);
}

struct MatchCase {
  const char* name;
  std::string keyword, text, match;
  bool matches;
};

// The quick look at the text's bytes may only ever rule out a keyword that is not there.
TEST(RuleKeywordsTest, MatchesAKeywordWhereverItStands) {
  // "first pair present elsewhere": "ab" occurs at offsets 0 and 3, but "abx" occurs nowhere, so a
  // shared leading pair must not count as a match. An empty keyword matches even empty text, as
  // find("") does.
  const MatchCase cases[] = {
      {"at the start", "你好", "你好啊", "模糊", true},
      {"in the middle", "好", "你好啊", "模糊", true},
      {"at the end", "啊", "你好啊", "模糊", true},
      {"one byte at the end", "c", "abc", "模糊", true},
      {"two bytes at the end", "bc", "abc", "模糊", true},
      {"the whole text", "abc", "abc", "精准", true},
      {"exact needs the whole text", "ab", "abc", "精准", false},
      {"longer than the text", "abcd", "abc", "模糊", false},
      {"first pair present elsewhere", "abx", "ab abc", "模糊", false},
      {"bytes present, not together", "ac", "abc", "模糊", false},
      {"empty keyword", "", "abc", "模糊", true},
      {"empty keyword, empty text", "", "", "模糊", true},
      {"empty text", "a", "", "模糊", false},
      {"case kept", "ABC", "abc", "模糊", false},
      {"zero and high bytes", std::string("\0\xff", 2), std::string("x\0\xff", 3), "模糊", true},
      {"a character's tail", "\xaf\x8d", "词", "模糊", true},
  };
  // Matching works on bytes, so NUL and high bytes count as ordinary bytes, and a keyword made of
  // a character's trailing bytes still matches.
  for (const MatchCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Matches(c.keyword, c.text, c.match), c.matches);
  }
}

TEST(RuleKeywordsTest, AnUncheckedRuleMatchesNothing) {
  std::vector<base::Table::IndexedRow> rules = RulesOf({"a"});
  rules[0].row.check = 0;
  const rules::RuleKeywords keys(rules, kKeyword, kMatch);
  const std::string text = "a";
  EXPECT_FALSE(keys.Matches(0, rules::RuleKeywords::Text(text)));
}

// Many keywords against many texts over a few bytes (among them parts of UTF-8 characters, so
// that pairs repeat and share slots): the answer is always that of a plain search.
TEST(RuleKeywordsTest, AgreesWithAPlainSearch) {
  // The alphabet holds a NUL, so it is built with an explicit length of 6.
  const std::string alphabet("ab\0\xe8\xaf\x8d", 6);
  std::mt19937 random(7);
  const auto random_text = [&](std::size_t most) {
    // Lengths run from 0 to most inclusive, so empty keywords and empty texts both occur.
    std::string text(random() % (most + 1), ' ');
    for (char& c : text) c = alphabet[random() % alphabet.size()];
    return text;
  };
  std::vector<std::string> keywords;
  for (int i = 0; i < 300; ++i) keywords.push_back(random_text(4));
  const rules::RuleKeywords keys(RulesOf(keywords), kKeyword, kMatch);
  for (int t = 0; t < 300; ++t) {
    const std::string text = random_text(12);
    const rules::RuleKeywords::Text prepared(text);
    // Every rule uses the default anywhere match, so a plain find is the reference; ASSERT stops
    // at the first disagreement.
    for (std::size_t i = 0; i < keywords.size(); ++i)
      ASSERT_EQ(keys.Matches(i, prepared), text.find(keywords[i]) != std::string::npos)
          << "keyword " << i << " text " << t;
  }
}

}  // namespace
