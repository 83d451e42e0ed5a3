/*
 * Tests RegexMatcher, where each call to Match runs one whole search with its flags and keeps the
 * results on the instance until the next call. The getters read those results back by 1-based
 * match and group numbers, and Replace builds a new text from them. Quote turns any text into a
 * pattern that matches only that text, and the limits make a runaway search end as a failed Match
 * with no matches. Collect flattens the results so each case can compare them with one expected
 * table.
 */
#include "base/regex_matcher.h"

#include <gtest/gtest.h>

namespace {

using base::RegexMatcher;
using Matches = std::vector<std::vector<std::string>>;  // per match: its text, then its groups

// The defaults give a case-insensitive, multi-line, global search with the quote marker off; each
// case names only the fields it changes, and an empty {} keeps all four.
struct Options {
  bool case_sensitive = false;
  bool multi_line = true;
  bool global = true;
  bool quote_marker = false;
};

// name becomes the test's name through the lambda that closes the instantiation, so it must be
// unique and made only of letters, digits and underscores.
struct SearchCase {
  const char* name;
  std::string pattern;
  std::string subject;
  Options options;
  Matches expected;
};

// The group count belongs to the pattern, not to the match, so every row gets the same number of
// entries; for "a(\\d)(x)?" on "a1" the row is {"a1", "1", ""}.
Matches Collect(const RegexMatcher& m) {
  Matches all;
  for (int i = 1; i <= m.GetMatchCount(); ++i) {
    std::vector<std::string> one{m.GetMatchText(i)};
    for (int g = 1; g <= m.GetSubMatchCount(); ++g) one.push_back(m.GetSubMatchText(i, g));
    all.push_back(one);
  }
  return all;
}

class RegexSearchTest : public testing::TestWithParam<SearchCase> {};

TEST_P(RegexSearchTest, FindsMatchesAndGroups) {
  const SearchCase& c = GetParam();
  RegexMatcher m;
  // Match is expected to succeed even where no match is wanted: a valid pattern that finds nothing
  // still returns true, and only a bad pattern or a stopped search returns false.
  EXPECT_TRUE(m.Match(c.pattern, c.subject, c.options.case_sensitive, c.options.multi_line,
                      c.options.global, c.options.quote_marker));
  EXPECT_EQ(Collect(m), c.expected);
}

// For the empty-match cases, "x*" on "abc" matches empty at offsets 0, 1, 2 and 3, which gives
// four. On "中a" the empty matches fall before 中, before a and at the end, which gives three,
// because the search steps over the whole multi-byte character. On "xa" it takes "x", then the
// empty matches at 1 and 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegexSearchTest,
    testing::Values(
        SearchCase{"CaseIgnoredByDefault", "ab", "xABy aby", {}, {{"AB"}, {"ab"}}},
        SearchCase{"CaseSensitiveWhenAsked", "ab", "xABy aby", {.case_sensitive = true}, {{"ab"}}},
        SearchCase{"ChineseAndCaselessUnicode",
                   "群(\\d+)",
                   "群12 QUN 群x 群3",
                   {},
                   {{"群12", "12"}, {"群3", "3"}}},
        SearchCase{"GroupThatTookNoPartReadsEmpty",
                   "a(\\d)(x)?",
                   "a1 a2x",
                   {},
                   {{"a1", "1", ""}, {"a2x", "2", "x"}}},
        SearchCase{"EmptyMatchesMoveOnByOneCharacter", "x*", "abc", {}, {{""}, {""}, {""}, {""}}},
        SearchCase{"EmptyMatchesStepOverWholeCharacters", "x*", "中a", {}, {{""}, {""}, {""}}},
        SearchCase{"EmptyAfterNonEmpty", "x*", "xa", {}, {{"x"}, {""}, {""}}},
        SearchCase{"CaretAtEveryLineStart",
                   "^(\\w+)",
                   "one two\nthree\r\nfour",
                   {},
                   {{"one", "one"}, {"three", "three"}, {"four", "four"}}},
        SearchCase{"CaretOnlyAtStartWithoutMultiLine",
                   "^\\w+",
                   "one\ntwo",
                   {.multi_line = false},
                   {{"one"}}},
        SearchCase{"DollarBeforeEveryLineFeed", "(\\w)$", "ab\ncd", {}, {{"b", "b"}, {"d", "d"}}},
        SearchCase{
            "DollarOnlyAtTheVeryEndWithoutMultiLine", "\\w$", "ab\n", {.multi_line = false}, {}},
        SearchCase{"DotStopsAtLineFeedButTakesCr",
                   "k=(.*)",
                   "k=v1\r\nk=v2\n",
                   {},
                   {{"k=v1\r", "v1\r"}, {"k=v2", "v2"}}},
        SearchCase{"LineFeedInPatternMatchesLineFeed",
                   "a\\nb|c\nd",
                   "a\nb c\nd",
                   {},
                   {{"a\nb"}, {"c\nd"}}},
        SearchCase{"OnlyTheFirstWithoutGlobal", "\\d", "1 2 3", {.global = false}, {{"1"}}},
        SearchCase{"QuoteMarkerWhenAsked",
                   "\"id\":#引号(\\w+)#引号",
                   R"("id":"x1")",
                   {.quote_marker = true},
                   {{R"("id":"x1")", "x1"}}},
        SearchCase{"QuoteMarkerLiteralByDefault", "#引号", "#引号 \"", {}, {{"#引号"}}},
        SearchCase{"CountedRepetitionAndClasses",
                   "\\S{4,18}@[^,]{1,}",
                   "me abcd@x.y,z",
                   {},
                   {{"abcd@x.y"}}},
        SearchCase{"InvalidUtf8ReadAsQuestionMark",
                   "a.b",
                   "a\xff"
                   "b a\xe4\xb8"
                   "b",
                   {},
                   {{"a?b"}}},
        // Surrogates, overlong forms and values past U+10FFFF are no characters either.
        SearchCase{"InvalidSequencesReadByteByByte",
                   "x(\\S+)",
                   "x\xed\xa0\x80 x\xc0\xaf x\xf4\x90\x80\x80 x\xe0\x80\x80",
                   {},
                   {{"x???", "???"}, {"x??", "??"}, {"x????", "????"}, {"x???", "???"}}},
        SearchCase{"NoMatchIsStillASearch", "zzz", "abc", {}, {}}),
    [](const testing::TestParamInfo<SearchCase>& info) { return std::string(info.param.name); });

TEST(RegexMatcherTest, ReadsOutsideTheMatchesGiveEmptyResults) {
  RegexMatcher m;
  EXPECT_EQ(m.GetMatchCount(), 0);
  EXPECT_EQ(m.GetSubMatchCount(), 0);
  EXPECT_EQ(m.GetPattern(), "");
  ASSERT_TRUE(m.Match("a(\\d)", "a1 a2"));
  EXPECT_EQ(m.GetSubMatchCount(), 1);
  // With two matches, numbers 0, 3 and -1 all lie outside 1..2 and read as empty text.
  for (const int match : {0, 3, -1}) EXPECT_EQ(m.GetMatchText(match), "") << match;
  EXPECT_EQ(m.GetSubMatchText(1, 0), "");
  EXPECT_EQ(m.GetSubMatchText(1, 2), "");
  EXPECT_EQ(m.GetSubMatchText(3, 1), "");

  EXPECT_FALSE(m.Match("a(b", "a(b"));  // invalid pattern
  // A failed Match also drops the two matches of the earlier search; they are not left readable.
  EXPECT_EQ(m.GetMatchCount(), 0);
  EXPECT_EQ(m.GetSubMatchCount(), 0);
}

TEST(RegexMatcherTest, CatastrophicSearchStopsWithNoMatch) {
  struct Hostile {
    const char* pattern;
    std::string subject;
  };
  const Hostile cases[] = {
      {"(a+)+$", std::string(40, 'a') + "!"},         // exponential from one start
      {"^(\\w+\\s?)*$", std::string(40, 'x') + "!"},  // the classic form of it
      {"(x+x+)+(?:y|z)", std::string(5000, 'x')},     // with no required letter to rule it out
  };
  for (const Hostile& c : cases) {
    RegexMatcher m;
    // Each hostile search must give up as a failure and leave nothing behind.
    EXPECT_FALSE(m.Match(c.pattern, c.subject)) << c.pattern;
    EXPECT_EQ(m.GetMatchCount(), 0) << c.pattern;
    // The next search on the same instance works as usual.
    EXPECT_TRUE(m.Match("a", "aa"));
    EXPECT_EQ(m.GetMatchCount(), 2);
  }
}

// Cheap from each start, but tried from every start: only the budget of the whole search
// stops it (a small budget here keeps the test quick).
TEST(RegexMatcherTest, BudgetBoundsTheWholeSearch) {
  const std::string subject(300, 'a');
  RegexMatcher bounded(RegexMatcher::Limits{.step_budget = 100'000});
  EXPECT_FALSE(bounded.Match("\\w*\\w*\\w*(?:!|\\?)", subject));
  EXPECT_EQ(bounded.GetMatchCount(), 0);
  // An ordinary search over the same text stays far inside it.
  EXPECT_TRUE(bounded.Match("a{3}", subject));
  // 300 'a's split into 300 / 3 = 100 matches that do not overlap, far below the 100,000-step
  // budget.
  EXPECT_EQ(bounded.GetMatchCount(), 100);
}

// Possessive and atomic repeats never backtrack, so no match limit or step count sees their
// work: each step scans the rest of the subject, from every starting point. The whole search
// must still stop (the time bound), with no matches, instead of running for many seconds.
TEST(RegexMatcherTest, PossessiveAndAtomicRunawaysStop) {
  const std::string subject(100 * 1024, 'a');
  // Every pattern needs a digit, a 'b', a 'c' or an 'e', none of which occurs in the all-'a'
  // subject, so every start fails only after reading to the end.
  for (const char* pattern :
       {"a*+b|a*+c", "\\X*+\\d|e", "(?>a*)b|(?>a*)c", "(?>\\X*)\\d|e"}) {
    RegexMatcher m;
    EXPECT_FALSE(m.Match(pattern, subject)) << pattern;
    EXPECT_EQ(m.GetMatchCount(), 0) << pattern;
  }
}

TEST(RegexMatcherTest, ReplaceUsesGroupsAndMatch) {
  struct ReplaceCase {
    const char* pattern;
    const char* subject;
    bool global;
    const char* replacement;
    const char* expected;
  };
  // "$$" gives one dollar sign, while "$2" with no second group, "$0" and a lone trailing "$" stay
  // as written. "$`" and "$'" give the text before and after the match. "x*" on "ab" matches empty
  // at 0, 1 and 2, which yields "-a-b-".
  const ReplaceCase cases[] = {
      {"(\\w+)=(\\w*)", "a=1;b=;c", true, "$2:$1", "1:a;:b;c"},
      {"\\d", "a1b2", true, "[$&]", "a[1]b[2]"},
      {"\\d", "a1b2", false, "#", "a#b2"},
      {"(b)", "abc", true, "$$1 $2 $0 $", "a$1 $2 $0 $c"},
      {"b", "abc", true, "<$`|$'>", "a<a|c>c"},
      {"x*", "ab", true, "-", "-a-b-"},
  };
  for (const ReplaceCase& c : cases) {
    RegexMatcher m;
    // The arguments are case-insensitive, multi-line, and global only when the case asks for it.
    ASSERT_TRUE(m.Match(c.pattern, c.subject, false, true, c.global));
    EXPECT_EQ(m.Replace(c.replacement), c.expected) << c.pattern << " " << c.replacement;
  }
  // A matcher that has never searched replaces into an empty string.
  EXPECT_EQ(RegexMatcher().Replace("x"), "");
}

TEST(RegexMatcherTest, QuotedOutsideTextMatchesOnlyItself) {
  // The text holds metacharacters, the \E and \Q quoting pair, the quote marker, control bytes and
  // callout syntax, and Quote must make all of them literal.
  const std::string hostile = "a.b*(c)[d]{2}|^$\\E\\Q?+ \"#引号\" 群\t\n\x01 (?C)";
  RegexMatcher m;
  ASSERT_TRUE(m.Match("<" + RegexMatcher::Quote(hostile) + ">", "x<" + hostile + ">y"));
  ASSERT_EQ(m.GetMatchCount(), 1);
  EXPECT_EQ(m.GetMatchText(1), "<" + hostile + ">");
  // The quoted dot matches only a dot, so Match succeeds but finds nothing in "abc".
  ASSERT_TRUE(m.Match(RegexMatcher::Quote("a.c"), "abc"));
  EXPECT_EQ(m.GetMatchCount(), 0);
}

TEST(RegexMatcherTest, CopiesAreIndependent) {
  RegexMatcher m;
  ASSERT_TRUE(m.Match("(\\d)", "1 2"));
  // The copy keeps its own two matches after the original searches again.
  const RegexMatcher copy = m;
  ASSERT_TRUE(m.Match("x", "y"));
  EXPECT_EQ(copy.GetMatchCount(), 2);
  EXPECT_EQ(copy.GetSubMatchText(2, 1), "2");
}

}  // namespace
