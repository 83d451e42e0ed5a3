/*
 * Checks base::MergeCookies, the base::CookieJar that holds a cookie string, and the text helpers
 * they use. The parameterized cases fix the merge rules. New cookies lead, in their given order.
 * Old cookies follow only when no new cookie shares their name. A value of "deleted" drops the
 * cookie, and repeated pairs and stray blanks go. A second run over the same cases checks that
 * merging nothing into a merged jar changes nothing. The last test has eight threads merge into
 * one jar at once.
 */
#include "base/cookie_jar.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// jar and new_cookies are the inputs. merged is both the expected return and the jar afterwards.
// new_cookies_after is what the new-cookie string holds after the call, with the blank after each
// semicolon gone.
struct MergeCase {
  const char* name;
  std::string jar, new_cookies;
  std::string merged, new_cookies_after;
};

class MergeCookiesTest : public testing::TestWithParam<MergeCase> {};

TEST_P(MergeCookiesTest, MergesIntoTheJar) {
  const MergeCase& c = GetParam();
  std::string jar = c.jar;
  std::string fresh = c.new_cookies;
  // MergeCookies changes both arguments. It rewrites the jar to the merged text and tidies the new
  // cookies in place.
  EXPECT_EQ(base::MergeCookies(jar, fresh), c.merged);
  EXPECT_EQ(jar, c.merged);
  EXPECT_EQ(fresh, c.new_cookies_after);
}

// Traced: in RepeatedPairKeptOnce, c=5 and a=1 come first, and the jar's a=1 is dropped because
// its name is taken, giving "c=5; a=1". In ValueWithEqualsKeepsName the name ends at the first
// '=', so t=x=1 and t=y=2 share the name t.
INSTANTIATE_TEST_SUITE_P(
    Cases, MergeCookiesTest,
    testing::Values(
        MergeCase{"ReplacedValueComesFirst", "a=1; b=2", "b=3", "b=3; a=1", "b=3"},
        MergeCase{"DeletedCookieLeaves", "a=1; b=2", "b=deleted", "a=1", "b=deleted"},
        MergeCase{"RepeatedPairKeptOnce", "a=1", "c=5; a=1", "c=5; a=1", "c=5;a=1"},
        MergeCase{"NothingGivesNothing", "", "", "", ""},
        MergeCase{"BlanksRemoved", "a = 1 ;b=2", "", "a=1; b=2", ""},
        MergeCase{"FullWidthBlankRemoved", "a=\xE3\x80\x80x", "b=\xE3\x80\x80y", "b=y; a=x", "b=y"},
        MergeCase{"FinalSemicolonIsNoCookie", "a=1;", "", "a=1", ""},
        MergeCase{"NewCookiesOfOneNameBothStay", "x=0", "a=1; a=2", "a=1; a=2; x=0", "a=1;a=2"},
        MergeCase{"OldRepeatsRemoved", "a=1; a=1; b=2", "", "a=1; b=2", ""},
        MergeCase{"OldDeletedDropped", "a=deleted; b=2", "", "b=2", ""},
        MergeCase{"NamesAreCaseSensitive", "A=1", "a=2", "a=2; A=1", "a=2"},
        MergeCase{"ValueWithEqualsKeepsName", "t=x=1", "t=y=2", "t=y=2", "t=y=2"},
        MergeCase{"CookieWithoutValueIsItsOwnName", "flag; a=1", "flag", "flag; a=1", "flag"}),
    [](const testing::TestParamInfo<MergeCase>& info) { return info.param.name; });

// The shared jar skips a merge of no new cookie into a jar a merge made: that is sound only
// when such a merge would give the jar back unchanged, whatever the jar was before.
TEST_P(MergeCookiesTest, MergedJarMergedAgainWithNothingStaysTheSame) {
  const MergeCase& c = GetParam();
  std::string jar = c.jar;
  std::string fresh = c.new_cookies;
  const std::string merged = base::MergeCookies(jar, fresh);
  std::string nothing;
  EXPECT_EQ(base::MergeCookies(jar, nothing), merged);
  EXPECT_EQ(nothing, "");
}

TEST(CookieJarTest, JarSetByHandIsTidiedByTheNextMerge) {
  base::CookieJar jar;
  std::string nothing;
  // Set stores the text as given, so the first Merge of nothing still tidies it. The blanks go,
  // b=deleted leaves, and the empty item between semicolons and the repeated a=1 vanish.
  jar.Set("a = 1 ;b=deleted;;a=1");
  EXPECT_EQ(jar.Merge(nothing), "a=1");
  EXPECT_EQ(jar.Get(), "a=1");
  // A jar replaced after a merge is no merge's result.
  jar.Set("c=3; c=3 ; x=deleted");
  EXPECT_EQ(jar.Merge(nothing), "c=3");
  std::string fresh = "d=4";
  EXPECT_EQ(jar.Merge(fresh), "d=4; c=3");
  // Now the jar is a merge's result, so merging nothing gives it back as is.
  EXPECT_EQ(jar.Merge(nothing), "d=4; c=3");
  EXPECT_EQ(jar.Get(), "d=4; c=3");
}

TEST(CookieHelpersTest, CutNamesAndHeaderLines) {
  // A cookie's name is trimmed and ends at the first '=', or is the whole item when there is none.
  // A header line splits at its first colon, so the value keeps later colons; with no colon, name
  // and value are both empty.
  EXPECT_EQ(base::GetCookieName(" a =1"), "a");
  EXPECT_EQ(base::GetCookieName("flag"), "flag");
  EXPECT_EQ(base::GetCookieName("a=b=c"), "a");
  EXPECT_EQ(base::GetHeaderLineName(" Host : a:b "), "Host");
  EXPECT_EQ(base::GetHeaderLineValue(" Host : a:b "), "a:b");
  EXPECT_EQ(base::GetHeaderLineName("no colon"), "");
  EXPECT_EQ(base::GetHeaderLineValue("no colon"), "");
  EXPECT_EQ(base::GetHeaderLineValue("Empty:"), "");
}

TEST(CookieHelpersTest, FindAndRemoveRepeats) {
  const std::vector<std::string> items = {"x", "y", "x"};
  // FindTextInArray gives the 1-based place of the first exact, case-sensitive match. So "x" is 1
  // though it also sits third, and the result is -1 when nothing matches.
  EXPECT_EQ(base::FindTextInArray(items, "x"), 1);
  EXPECT_EQ(base::FindTextInArray(items, "y"), 2);
  EXPECT_EQ(base::FindTextInArray(items, "X"), -1);
  EXPECT_EQ(base::FindTextInArray({}, ""), -1);
  EXPECT_TRUE(base::ContainsCookieName({"a=1", "b=2"}, "b"));
  EXPECT_FALSE(base::ContainsCookieName({"a=1", "b=2"}, "B"));
  // RemoveDuplicateItems splits at the whole separator and keeps each item's first appearance, in
  // order.
  EXPECT_EQ(base::RemoveDuplicateItems("x|y|x|z|y", "|"), "x|y|z");
  EXPECT_EQ(base::RemoveDuplicateItems("a; b; a", "; "), "a; b");
  EXPECT_EQ(base::RemoveDuplicateItems("", "; "), "");
}

// Every thread replaces only its own cookie; a merge that started from a stale copy of the jar
// would drop the others' cookies.
TEST(CookieJarTest, ConcurrentMergesLoseNoCookie) {
  base::CookieJar jar;
  constexpr int kThreads = 8, kRounds = 500;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&jar, t] {
      for (int round = 0; round < kRounds; ++round) {
        // Thread t's last value is kRounds - 1, e.g. t3=499, and each merge replaces that thread's
        // previous cookie.
        std::string cookie = "t" + std::to_string(t) + "=" + std::to_string(round);
        jar.Merge(cookie);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  const std::string final_jar = jar.Get();
  for (int t = 0; t < kThreads; ++t) {
    const std::string expected = "t" + std::to_string(t) + "=" + std::to_string(kRounds - 1);
    EXPECT_NE(final_jar.find(expected), std::string::npos) << final_jar;
  }
  // No value holds '=', so one '=' per thread means each thread's older cookies were all replaced,
  // none left beside the newest.
  EXPECT_EQ(std::count(final_jar.begin(), final_jar.end(), '='), kThreads);
}

}  // namespace
