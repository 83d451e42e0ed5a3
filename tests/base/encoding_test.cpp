/*
 * Tests text conversion between the program's UTF-8 and GB18030 or GBK bytes, UTF-16LE and
 * numbered code pages. Round-trip cases must give the same bytes from both function pairs,
 * Utf8ToGb18030/Gb18030ToUtf8 and ConvertUtf8ToGbk/ConvertGbkToUtf8. One-way cases show how
 * unreadable bytes turn into '?'. ConvertUtf8ToGbk, ConvertGbkToUtf8, ConvertUtf8BytesToGbk and
 * ConvertUtf16ToGbk end at the first zero, while Gb18030ToUtf8 keeps zeros. The code-page
 * functions add, or take, a closing zero character.
 */
#include "base/encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

struct CodecCase {
  std::string name;
  std::string utf8;
  std::string gb18030;
};

class Gb18030CodecTest : public ::testing::TestWithParam<CodecCase> {};

// Both pairs are held to one expectation, so they must agree even on the Emoji and RareCharacter
// cases, whose expected bytes are four per character.
TEST_P(Gb18030CodecTest, ConvertsBothWays) {
  EXPECT_EQ(base::Utf8ToGb18030(GetParam().utf8), GetParam().gb18030);
  EXPECT_EQ(base::Gb18030ToUtf8(GetParam().gb18030), GetParam().utf8);
  EXPECT_EQ(base::ConvertUtf8ToGbk(GetParam().utf8), GetParam().gb18030);
  EXPECT_EQ(base::ConvertGbkToUtf8(GetParam().gb18030), GetParam().utf8);
}

INSTANTIATE_TEST_SUITE_P(Texts, Gb18030CodecTest,
                         ::testing::Values(CodecCase{"Ascii", "Ret\": 0", "Ret\": 0"},
                                           CodecCase{"GbkName", "张三", "\xD5\xC5\xC8\xFD"},
                                           CodecCase{"FullWidthQuote", "’", "\xA1\xAF"},
                                           CodecCase{"Euro", "€", "\xA2\xE3"},
                                           CodecCase{"Emoji", "😀", "\x94\x39\xFC\x36"},
                                           CodecCase{"RareCharacter", "𠀀", "\x95\x32\x82\x36"},
                                           CodecCase{"Empty", "", ""}),
                         [](const auto& info) { return info.param.name; });

struct OneWayCase {
  std::string name, input, expected;
};

class Gb18030ReadTest : public ::testing::TestWithParam<OneWayCase> {};

// Gb18030ToUtf8 does not stop at a zero byte. Each byte it cannot read, and a lead byte cut off by
// the end, becomes one '?', while a lone 0x80 reads as the euro sign.
TEST_P(Gb18030ReadTest, ReadsForeignBytes) {
  EXPECT_EQ(base::Gb18030ToUtf8(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Bytes, Gb18030ReadTest,
                         ::testing::Values(OneWayCase{"LoneEuroByte", "\x80", "€"},
                                           OneWayCase{"EuroBetweenText",
                                                      "a\x80"
                                                      "b",
                                                      "a€b"},
                                           OneWayCase{"InvalidByte",
                                                      "a\xFF"
                                                      "b",
                                                      "a?b"},
                                           OneWayCase{"CutPair", "a\xC4", "a?"},
                                           OneWayCase{"ZeroKept", "a\0b"s, "a\0b"s}),
                         [](const auto& info) { return info.param.name; });

class Utf8WriteTest : public ::testing::TestWithParam<OneWayCase> {};

TEST_P(Utf8WriteTest, WritesStrayBytesAsQuestionMarks) {
  EXPECT_EQ(base::Utf8ToGb18030(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Bytes, Utf8WriteTest,
                         ::testing::Values(OneWayCase{"StrayByte",
                                                      "a\xFF"
                                                      "b",
                                                      "a?b"},
                                           OneWayCase{"CutCharacter", "a\xE4\xBD", "a??"},
                                           OneWayCase{"EncodedSurrogate", "\xED\xA0\x80", "???"},
                                           OneWayCase{"Overlong", "\xC0\xAF", "??"}),
                         [](const auto& info) { return info.param.name; });

// These variants end the text at its first zero byte, unlike Gb18030ToUtf8, which keeps it; empty
// input gives empty output.
TEST(FileBoundaryConversionTest, TextEndsAtItsFirstZero) {
  EXPECT_EQ(base::ConvertUtf8ToGbk("你\0好"s), "\xC4\xE3");
  EXPECT_EQ(base::ConvertGbkToUtf8("\xC4\xE3\0\xBA\xC3"s), "你");
  EXPECT_EQ(base::ConvertUtf8BytesToGbk("a\0b"s), "a");
  EXPECT_EQ(base::ConvertUtf8BytesToGbk(""), "");
}

struct Utf16Case {
  std::string name, utf16le, gbk;
};

class ConvertUtf16ToGbkTest : public ::testing::TestWithParam<Utf16Case> {};

// Input is read two bytes at a time, and conversion ends at the first code unit that is zero, so
// "A\0" is 'A' and not an end. A trailing odd byte is dropped, a surrogate pair becomes one
// four-byte character, and a lone surrogate becomes '?'.
TEST_P(ConvertUtf16ToGbkTest, Converts) {
  EXPECT_EQ(base::ConvertUtf16ToGbk(GetParam().utf16le), GetParam().gbk);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConvertUtf16ToGbkTest,
    ::testing::Values(Utf16Case{"Chinese", "\x60\x4F\x7D\x59"s, "\xC4\xE3\xBA\xC3"},
                      Utf16Case{"EndsAtZeroCharacter", "\x60\x4F\0\0\x7D\x59"s, "\xC4\xE3"},
                      // A zero byte inside a character is no zero character.
                      Utf16Case{"ZeroHighByte", "A\0B\0"s, "AB"},
                      Utf16Case{"SurrogatePair", "\x3D\xD8\x00\xDE"s, "\x94\x39\xFC\x36"},
                      Utf16Case{"LoneSurrogate",
                                "\x3D\xD8"
                                "A\0"s,
                                "?A"},
                      Utf16Case{"OddLastByteDropped", "A\0B"s, "A"}),
    [](const auto& info) { return info.param.name; });

struct CodePageCase {
  std::string name;
  std::string text;
  // One of base's kCodePage constants, or a plain number such as 1252.
  int code_page;
  std::string utf16le;  // with the closing zero character
};

class CodePageTest : public ::testing::TestWithParam<CodePageCase> {};

// The UTF-16LE side carries a closing zero character going out and is accepted with it coming in.
// kCodePageProgram reads "你" the same as kCodePageUtf8.
TEST_P(CodePageTest, MultiByteToUnicodeAndBack) {
  const CodePageCase& c = GetParam();
  EXPECT_EQ(base::ConvertMultiByteToUnicode(c.text, c.code_page), c.utf16le);
  EXPECT_EQ(base::ConvertUnicodeToMultiByte(c.utf16le, c.code_page), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CodePageTest,
    ::testing::Values(CodePageCase{"Gbk", "\xC4\xE3", base::kCodePageGbk, "\x60\x4F\0\0"s},
                      CodePageCase{"Utf8", "你", base::kCodePageUtf8, "\x60\x4F\0\0"s},
                      CodePageCase{"Program", "你", base::kCodePageProgram, "\x60\x4F\0\0"s},
                      CodePageCase{"WesternEuropean", "\xE9", 1252, "\xE9\0\0\0"s},
                      CodePageCase{"Empty", "", base::kCodePageGbk, "\0\0"s}),
    [](const auto& info) { return info.param.name; });

// ConvertMultiByteToUnicode reads up to the first zero byte and still appends one closing zero
// character, so "a\0b" gives 'a' and then zero. ConvertUnicodeToMultiByte stops at the first zero
// character. A character code page 1252 lacks comes out as '?', and code page 99999 yields empty
// text both ways.
TEST(CodePageEdgeTest, CutsAtZerosAndSubstitutesWhatACodePageLacks) {
  EXPECT_EQ(base::ConvertMultiByteToUnicode("a\0b"s, base::kCodePageUtf8), "a\0\0\0"s);
  EXPECT_EQ(base::ConvertUnicodeToMultiByte("a\0\0\0b\0"s, base::kCodePageUtf8), "a");
  EXPECT_EQ(base::ConvertUnicodeToMultiByte("\x60\x4F"s, 1252), "?");
  EXPECT_EQ(base::ConvertMultiByteToUnicode("\x80", base::kCodePageGbk), "\xAC\x20\0\0"s);
  EXPECT_EQ(base::ConvertMultiByteToUnicode("a", 99999), "");
  EXPECT_EQ(base::ConvertUnicodeToMultiByte("a\0"s, 99999), "");
}

}  // namespace
