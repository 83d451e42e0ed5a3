/*
 * Checks the text helpers declared in base/text.h against tables of inputs and expected outputs.
 * The helpers cover cutting text at markers, replacing and counting pieces, random choice among
 * "<br/>"-separated pieces, URL and Base64 coding, percent and backslash unescaping, and hex and
 * decimal parsing. Most helpers get a case struct, a TestWithParam fixture whose single TEST_P
 * passes the struct's fields to the helper, and an INSTANTIATE_TEST_SUITE_P table. ReplaceAll and
 * TrimTrailingZeroBytes are checked inline instead.
 */
#include "base/text.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <set>
#include <string>

namespace {

using namespace std::string_literals;

struct BetweenCase {
  std::string name, text, left, right;
  // Position at which the search for the left marker begins, counted from 1; the StartZeroIsFirst
  // case expects 0 to act like 1.
  std::size_t start;
  // Folds ASCII letters only; the FoldingIsAsciiOnly case expects Ä and ä not to match.
  bool ignore_case;
  std::string expected;
};

class GetTextBetweenTest : public ::testing::TestWithParam<BetweenCase> {};

// Worked start example on "k=1;k=2;": start 2 lands on the first '=', so the first "k=" is skipped
// and the one at position 5 gives "2"; start 6 finds no later "k=" and gives empty text. The right
// marker is sought only after the left one ends, so "|x|y|" gives "x". In QuoteMarker, "#引号"
// inside a marker matches a double quote in the text.
TEST_P(GetTextBetweenTest, CutsBetweenMarkers) {
  const BetweenCase& c = GetParam();
  EXPECT_EQ(base::GetTextBetween(c.text, c.left, c.right, c.start, c.ignore_case), c.expected);
}

// The name lambda turns each case's name into its gtest suffix, so names must stay unique and use
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, GetTextBetweenTest,
    ::testing::Values(
        BetweenCase{"Found", "a=1;b=2;", "b=", ";", 1, false, "2"},
        BetweenCase{"LeftMissing", "a=1;b=2;", "c=", ";", 1, false, ""},
        BetweenCase{"RightMissing", "a=1;b=2;", "a=", "#", 1, false, ""},
        BetweenCase{"RightOnlyBeforeLeft", "x;a=1", "a=", ";", 1, false, ""},
        BetweenCase{"LeftEndsText", "abc=", "c=", ";", 1, false, ""},
        BetweenCase{"NothingBetween", "[]", "[", "]", 1, false, ""},
        BetweenCase{"SameMarkerTwice", "|x|y|", "|", "|", 1, false, "x"},
        BetweenCase{"EmptyLeftMarker", "abc", "", "c", 1, false, ""},
        BetweenCase{"EmptyRightMarker", "abc", "a", "", 1, false, ""},
        BetweenCase{"QuoteMarker", R"({"UserName": "@abc", "NickName": "x"})",
                    "UserName#引号: #引号", "#引号", 1, false, "@abc"},
        // The text is never rewritten, so "#引号" in the text is no quote.
        BetweenCase{"QuoteMarkerNotInText", "#引号x#引号", "#引号", "#引号", 1, false, ""},
        BetweenCase{"StartOnSecondHit", "k=1;k=2;", "k=", ";", 5, false, "2"},
        BetweenCase{"StartInsideFirstHit", "k=1;k=2;", "k=", ";", 2, false, "2"},
        BetweenCase{"StartPastLastHit", "k=1;k=2;", "k=", ";", 6, false, ""},
        BetweenCase{"StartPastEnd", "k=1;", "k=", ";", 99, false, ""},
        BetweenCase{"StartZeroIsFirst", "k=1;", "k=", ";", 0, false, "1"},
        BetweenCase{"CaseMatters", "<A>x</A>", "<a>", "</a>", 1, false, ""},
        BetweenCase{"CaseFolded", "<A>x</A>", "<a>", "</a>", 1, true, "x"},
        BetweenCase{"FoldingIsAsciiOnly", "Äx;", "ä", ";", 1, true, ""},
        BetweenCase{"Chinese", "姓名：张三；年龄：3；", "姓名：", "；", 1, false, "张三"}),
    [](const auto& info) { return info.param.name; });

struct CutCase {
  // after_last is the expected text after the last hit of the marker, before the expected text
  // before its first hit; both are empty when the marker is missing or empty.
  std::string name, text, marker, after_last, before;
};

class CutTest : public ::testing::TestWithParam<CutCase> {};

// Both cuts take the same marker but differ in which hit they use, so one table checks both.
TEST_P(CutTest, AfterLastAndBefore) {
  EXPECT_EQ(base::GetTextAfterLast(GetParam().text, GetParam().marker), GetParam().after_last);
  EXPECT_EQ(base::GetTextBefore(GetParam().text, GetParam().marker), GetParam().before);
}

// In Overlapping, "aa" occurs at indexes 1 and 2 of "xaaa"; the last hit ends the text, so
// after_last is empty, while the first hit leaves "x" before it. NearMissAfterLast shows that a
// partial marker at the end is not a hit.
INSTANTIATE_TEST_SUITE_P(
    Cases, CutTest,
    ::testing::Values(CutCase{"Path", R"(a\b\c.jpg)", "\\", "c.jpg", "a"},
                      CutCase{"MarkerEndsText", "x#y#", "#", "", "x"},
                      CutCase{"MarkerMissing", "1230", ":", "", ""},
                      CutCase{"Time", "12:30", ":", "30", "12"},
                      CutCase{"MarkerStartsText", ":x", ":", "x", ""},
                      CutCase{"EmptyMarker", "abc", "", "", ""},
                      CutCase{"LongMarker", "a<br/>b<br/>c", "<br/>", "c", "a"},
                      CutCase{"NearMissAfterLast", "a:<br/>b:<b", ":<br/>", "b:<b", "a"},
                      CutCase{"MarkerLongerThanText", "<b", "<br/>", "", ""},
                      CutCase{"MarkerIsText", ":<br/>", ":<br/>", "", ""},
                      CutCase{"Overlapping", "xaaa", "aa", "", "x"},
                      CutCase{"Chinese", "群名：测试群：一", "：", "一", "群名"}),
    [](const auto& info) { return info.param.name; });

// A replacement that holds what it replaces is not replaced again; an empty piece changes
// nothing (and must not loop).
TEST(ReplaceAllTest, ReplacesLeftToRightWithoutRescanning) {
  // For "aaa" with "aa", the match at index 0 becomes "b" and scanning resumes at index 2, so the
  // last "a" stays. Matching is case-sensitive, as the NAME row shows.
  const struct {
    std::string text, from, to, expected;
  } cases[] = {
      {"a】b】", "】", "】\r\n", "a】\r\nb】\r\n"},
      {"aaa", "aa", "b", "ba"},
      {"x", "x", "xx", "xx"},
      {"abc", "", "z", "abc"},
      {"[name]和[name]", "[name]", "你", "你和你"},
      {"NAME", "name", "x", "NAME"},
  };
  // All rows run inside one test, so the input text is streamed into the failure message to show
  // which row failed.
  for (const auto& c : cases)
    EXPECT_EQ(base::ReplaceAll(c.text, c.from, c.to), c.expected) << c.text;
}

struct CountCase {
  std::string name, text, piece;
  // False folds ASCII letters only, so "ä" never matches "Ä".
  bool case_sensitive;
  int expected;
};

class CountOccurrencesTest : public ::testing::TestWithParam<CountCase> {};

TEST_P(CountOccurrencesTest, Counts) {
  const CountCase& c = GetParam();
  EXPECT_EQ(base::CountOccurrences(c.text, c.piece, c.case_sensitive), c.expected);
}

// Matches do not overlap: in "aaa" the hit at index 0 uses indexes 0 and 1, leaving one "a" that
// cannot match "aa", so the count is 1. An empty piece counts as zero.
INSTANTIATE_TEST_SUITE_P(Cases, CountOccurrencesTest,
                         ::testing::Values(CountCase{"CaseIgnored", "aAa", "a", false, 3},
                                           CountCase{"CaseKept", "aAa", "a", true, 2},
                                           CountCase{"NoOverlap", "aaaa", "aa", false, 2},
                                           CountCase{"NoOverlapOdd", "aaa", "aa", false, 1},
                                           CountCase{"EmptyText", "", "a", false, 0},
                                           CountCase{"EmptyPiece", "abc", "", false, 0},
                                           CountCase{"FoldingIsAsciiOnly", "ÄÄ", "ä", false, 0},
                                           CountCase{"Chinese", "群群群", "群", false, 3}),
                         [](const auto& info) { return info.param.name; });

struct AlternativeCase {
  std::string name, text;
  // Exactly the pieces the text may yield; the test also requires each of them to be drawn.
  std::set<std::string> pieces;
};

class PickRandomAlternativeTest : public ::testing::TestWithParam<AlternativeCase> {};

TEST_P(PickRandomAlternativeTest, GivesEveryPieceAndNothingElse) {
  std::set<std::string> seen;
  // 300 draws are expected to show every piece; if five pieces were equally likely, a given one
  // would be missed with chance 0.8^300, below 1e-29.
  for (int draw = 0; draw < 300; ++draw) {
    const std::string piece = base::PickRandomAlternative(GetParam().text);
    EXPECT_TRUE(GetParam().pieces.contains(piece)) << piece;
    seen.insert(piece);
  }
  // Set equality adds the check that each expected piece came up at least once.
  EXPECT_EQ(seen, GetParam().pieces);
}

// Pieces are split on "<br/>". A separator at the end adds no empty piece, but two adjacent
// separators yield one. Text that is empty or only a separator yields just the empty string.
INSTANTIATE_TEST_SUITE_P(
    Cases, PickRandomAlternativeTest,
    ::testing::Values(AlternativeCase{"Empty", "", {""}},
                      AlternativeCase{"Single", "你好", {"你好"}},
                      AlternativeCase{"Two", "x<br/>y", {"x", "y"}},
                      AlternativeCase{"FinalSeparator", "a<br/>b<br/>", {"a", "b"}},
                      AlternativeCase{"EmptyPieceBetween", "a<br/><br/>b", {"a", "", "b"}},
                      AlternativeCase{"OnlySeparator", "<br/>", {""}},
                      AlternativeCase{
                          "Many", "1<br/>2<br/>3<br/>4<br/>5", {"1", "2", "3", "4", "5"}}),
    [](const auto& info) { return info.param.name; });

struct UrlCase {
  std::string name, text;
  // keep_unreserved leaves letters, digits, '-' and '.' as they are, while false escapes every
  // byte. With as_utf8 false the bytes come from GBK rather than UTF-8.
  bool keep_unreserved, as_utf8;
  std::string expected;
};

class UrlEncodeTextTest : public ::testing::TestWithParam<UrlCase> {};

TEST_P(UrlEncodeTextTest, Encodes) {
  const UrlCase& c = GetParam();
  EXPECT_EQ(base::UrlEncodeText(c.text, c.keep_unreserved, c.as_utf8), c.expected);
}

// Hex digits come out in upper case, a space becomes %20 rather than '+', and '~', '_' and '/' are
// escaped even with keep_unreserved. 你 is three UTF-8 bytes, hence three escapes, but two GBK
// bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, UrlEncodeTextTest,
    ::testing::Values(UrlCase{"ChineseSpaceUnderscore", "你 a_b", true, true, "%E4%BD%A0%20a%5Fb"},
                      UrlCase{"TildeAndSlashEscaped", "A-z.0~/", true, true, "A-z.0%7E%2F"},
                      UrlCase{"QueryCharacters", "a=1&b=?#+", true, true, "a%3D1%26b%3D%3F%23%2B"},
                      UrlCase{"Empty", "", true, true, ""},
                      UrlCase{"EverythingEscaped", "a1", false, true, "%61%31"},
                      UrlCase{"GbkBytes", "你", true, false, "%C4%E3"}),
    [](const auto& info) { return info.param.name; });

struct Base64Case {
  std::string name, text;
  // When true, zero bytes at the end of the decoded result are removed; zeros before a nonzero
  // byte stay.
  bool drop_trailing_zeros;
  std::string expected;
};

class DecodeBase64Test : public ::testing::TestWithParam<Base64Case> {};

TEST_P(DecodeBase64Test, Decodes) {
  const Base64Case& c = GetParam();
  EXPECT_EQ(base::DecodeBase64(c.text, c.drop_trailing_zeros), c.expected);
}

// Worked HighBits: '/', '+' and '8' are 63, 62 and 60, giving bits 111111 111110 111100, whose
// first 16 bits are FF EF; the last two fill no byte. Input is read in groups of four characters.
// In InvalidEndsGroup, "QU" gives "A", '*' drops the rest of its group including the "D", and
// "QUJD" then gives "ABC". Blanks, CR LF and the ideographic space are skipped, and a lone
// character gives no whole byte.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeBase64Test,
    ::testing::Values(
        Base64Case{"Full", "QUJD", false, "ABC"}, Base64Case{"OnePad", "QUI=", false, "AB"},
        Base64Case{"TwoPads", "QQ==", false, "A"}, Base64Case{"PadMissing", "QUI", false, "AB"},
        Base64Case{"Space", "QU JD", false, "ABC"},
        Base64Case{"CrLf", "QUJD\r\nREVG", false, "ABCDEF"},
        Base64Case{"IdeographicSpace", "QU\xE3\x80\x80JD", false, "ABC"},
        Base64Case{"HighBits", "/+8=", false, "\xFF\xEF"},
        // An invalid character ends its group only: the next group decodes again.
        Base64Case{"InvalidEndsGroup", "QU*DQUJD", false, "AABC"},
        Base64Case{"InvalidFirst", "*UJDQUJD", false, "ABC"},
        Base64Case{"LoneCharacter", "Q", false, ""}, Base64Case{"Empty", "", false, ""},
        Base64Case{"ZerosKept", "QUIAAA==", false, "AB\0\0"s},
        Base64Case{"ZerosDropped", "QUIAAA==", true, "AB"},
        Base64Case{"InnerZeroKept", "AEEA", true, "\0A"s}),
    [](const auto& info) { return info.param.name; });

// The "s" suffix builds std::string literals that keep their inner zero bytes instead of ending at
// the first one.
TEST(TrimTrailingZeroBytesTest, DropsOnlyTheTrailingZeros) {
  EXPECT_EQ(base::TrimTrailingZeroBytes("a\0b\0\0"s), "a\0b"s);
  EXPECT_EQ(base::TrimTrailingZeroBytes("\0\0"s), "");
  EXPECT_EQ(base::TrimTrailingZeroBytes(""), "");
}

struct PercentCase {
  std::string name, text, expected;
};

class DecodePercentEscapesTest : public ::testing::TestWithParam<PercentCase> {};

TEST_P(DecodePercentEscapesTest, Decodes) {
  EXPECT_EQ(base::DecodePercentEscapes(GetParam().text), GetParam().expected);
}

// %uXXXX takes exactly four hex digits of either case; shorter or bad escapes stay as typed, so in
// "%%41" the first '%' is kept and "%41" gives "A". A high surrogate joins the low one after it
// and, alone, becomes '?'. A decoded zero ends the result, so "a%00b" gives "a".
INSTANTIATE_TEST_SUITE_P(Cases, DecodePercentEscapesTest,
                         ::testing::Values(PercentCase{"Mixed", "a%u4F60b%41", "a你bA"},
                                           PercentCase{"LowerCaseDigits", "%u4f60%u597d", "你好"},
                                           PercentCase{"TrailingPercent", "100%", "100%"},
                                           PercentCase{"BadUnicodeDigits", "%uZZZZ", "%uZZZZ"},
                                           PercentCase{"ShortUnicode", "%u4F6", "%u4F6"},
                                           PercentCase{"OneHexDigit", "%4", "%4"},
                                           PercentCase{"DoublePercent", "%%41", "%A"},
                                           PercentCase{"SurrogatePair", "%uD83D%uDE00!", "😀!"},
                                           PercentCase{"LoneSurrogate", "%uD83Dx", "?x"},
                                           // Two digits name a character, not a UTF-8 byte.
                                           PercentCase{"TwoDigitsAreLatin1", "%E4%BD", "ä½"},
                                           PercentCase{"ZeroEndsText", "a%00b", "a"},
                                           PercentCase{"PlainTextKept", "群聊 ok", "群聊 ok"}),
                         [](const auto& info) { return info.param.name; });

// Reuses PercentCase, because these cases also hold just a name, an input and an expected output.
class DecodeUnicodeEscapesTest : public ::testing::TestWithParam<PercentCase> {};

TEST_P(DecodeUnicodeEscapesTest, Decodes) {
  EXPECT_EQ(base::DecodeUnicodeEscapes(GetParam().text), GetParam().expected);
}

// Backslash escapes are decoded before percent escapes, so "\x25" becomes '%' and then "%u4F60"
// becomes 你. \101 is octal 65, 'A', and an unknown escape such as \q keeps only its letter. A \x
// with one digit, or a line feed not preceded by CR, leaves backslashes as typed, while a trailing
// backslash does not stop the other escapes. A leading CR is dropped, and ’ comes back as an
// apostrophe.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeUnicodeEscapesTest,
    ::testing::Values(PercentCase{"UnicodeEscapes", R"(\u4f60\u597d)", "你好"},
                      PercentCase{"CrLfSurvives", "第一行\r\n\\u4f60", "第一行\r\n你"},
                      PercentCase{"LeadingCrDropped", "\r\\u4f60", "你"},
                      PercentCase{"Apostrophe", R"(it's \u4f60)", "it's 你"},
                      PercentCase{"FullWidthQuoteComesBackAsApostrophe", "a’b", "a'b"},
                      PercentCase{"LiteralEscapes", R"(a\nb\tc\/d\\e\"f)", "a\nb\tc/d\\e\"f"},
                      PercentCase{"HexEscape", R"(\x41\x42)", "AB"},
                      PercentCase{"OctalEscape", R"(\101)", "A"},
                      PercentCase{"OtherCharacterStandsForItself", R"(\q)", "q"},
                      PercentCase{"EscapedPercentIsStillUnescaped", R"(\x25u4F60)", "你"},
                      PercentCase{"SurrogatePair", R"(\ud83d\ude00)", "😀"},
                      // Malformed escapes fall back to the percent escapes alone.
                      PercentCase{"BadHexEscape", R"(\x4 %41)", R"(\x4 A)"},
                      PercentCase{"BackslashAtEnd", R"(\u4f60\)", R"(你\)"},
                      PercentCase{"BareLineFeed", "a\nb\\x41%41", "a\nb\\x41A"},
                      PercentCase{"Empty", "", ""}),
    [](const auto& info) { return info.param.name; });

struct HexCase {
  std::string name, text;
  // A 64-bit field, so the table can expect saturation at INT64_MAX.
  std::int64_t expected;
};

class HexToIntTest : public ::testing::TestWithParam<HexCase> {};

TEST_P(HexToIntTest, Converts) { EXPECT_EQ(base::HexToInt(GetParam().text), GetParam().expected); }

// Digits of either case are read without a 0x prefix; any non-hex character, the 'x' of a prefix
// included, gives 0, even in text long enough to saturate. Leading zeros do not count toward
// overflow. Values above INT64_MAX saturate there: "8000000000000000" is 2^63, one past INT64_MAX,
// and comes back as INT64_MAX.
INSTANTIATE_TEST_SUITE_P(Cases, HexToIntTest,
                         ::testing::Values(HexCase{"Lower", "ff", 255}, HexCase{"Upper", "FF", 255},
                                           HexCase{"Mixed", "1aB", 0x1AB},
                                           HexCase{"Largest", "7fffffffffffffff", INT64_MAX},
                                           HexCase{"Empty", "", 0}, HexCase{"NotHex", "1g", 0},
                                           HexCase{"Prefix", "0x1F", 0},
                                           HexCase{"LeadingZerosPastSixteenDigits",
                                                   "00000000000000000000ff", 255},
                                           HexCase{"SeventeenDigitsSaturate",
                                                   "10000000000000000", INT64_MAX},
                                           HexCase{"PastTheSignedRangeSaturates",
                                                   "8000000000000000", INT64_MAX},
                                           HexCase{"AllOnesSaturates", "ffffffffffffffff",
                                                   INT64_MAX},
                                           HexCase{"FortyDigitsSaturate",
                                                   std::string(40, 'F'), INT64_MAX},
                                           HexCase{"LongButNotHex", std::string(40, 'f') + "g",
                                                   0}),
                         [](const auto& info) { return info.param.name; });

struct LeadingIntegerCase {
  std::string name, text;
  int expected;
};

class LeadingIntegerTest : public ::testing::TestWithParam<LeadingIntegerCase> {};

TEST_P(LeadingIntegerTest, Reads) {
  EXPECT_EQ(base::LeadingInteger(GetParam().text), GetParam().expected);
}

// Leading blanks and one sign are accepted, and reading stops at the first non-digit. Text without
// digits gives 0, and values outside the int range clamp to INT_MAX or INT_MIN by sign.
INSTANTIATE_TEST_SUITE_P(
    Cases, LeadingIntegerTest,
    ::testing::Values(LeadingIntegerCase{"Plain", "51", 51},
                      LeadingIntegerCase{"Blanks", " \t51", 51},
                      LeadingIntegerCase{"TextAfter", "51人", 51},
                      LeadingIntegerCase{"Signs", "-3", -3}, LeadingIntegerCase{"Plus", "+7", 7},
                      LeadingIntegerCase{"NoNumber", "我", 0}, LeadingIntegerCase{"Empty", "", 0},
                      LeadingIntegerCase{"SignAlone", "-", 0},
                      LeadingIntegerCase{"PastTheRange", "99999999999999999999", INT_MAX},
                      LeadingIntegerCase{"PastTheRangeBelow", "-99999999999999999999", INT_MIN}),
    [](const auto& info) { return info.param.name; });

}  // namespace
