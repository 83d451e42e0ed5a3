#include "webclient/group_list_reply.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "base/regex_matcher.h"

namespace {

using webclient::FindGroupEntries;
using webclient::FindMemberEntries;

// What the regex engine finds for the pattern: every match's text and groups.
std::vector<std::vector<std::string>> ByRegex(const char* pattern, std::string_view text,
                                              int groups) {
  base::RegexMatcher matcher;
  std::vector<std::vector<std::string>> found;
  EXPECT_TRUE(matcher.Match(pattern, text));
  for (int i = 1; i <= matcher.GetMatchCount(); ++i) {
    std::vector<std::string> match{matcher.GetMatchText(i)};
    for (int g = 1; g <= groups; ++g) match.push_back(matcher.GetSubMatchText(i, g));
    found.push_back(std::move(match));
  }
  return found;
}

std::vector<std::vector<std::string>> GroupsByScan(std::string_view text) {
  std::vector<std::vector<std::string>> found;
  for (const auto& m : FindGroupEntries(text)) found.push_back({m.whole, m.user_name, m.name});
  return found;
}

// The member scan gives no whole match; the regex's groups are compared.
std::vector<std::vector<std::string>> MembersByScan(std::string_view text) {
  std::vector<std::vector<std::string>> found;
  for (const auto& m : FindMemberEntries(text)) found.push_back({m.uin, m.user_name, m.nick_name});
  return found;
}

std::vector<std::vector<std::string>> MembersByRegex(std::string_view text) {
  auto found = ByRegex(webclient::kMemberPattern, text, 3);
  for (auto& match : found) match.erase(match.begin());
  return found;
}

void ExpectSameAsRegex(std::string_view text) {
  EXPECT_EQ(GroupsByScan(text), ByRegex(webclient::kGroupPattern, text, 2)) << text;
  EXPECT_EQ(MembersByScan(text), MembersByRegex(text)) << text;
}

const std::string kKelvin = "\xE2\x84\xAA";  // folds to k
const std::string kLongS = "\xC5\xBF";       // folds to s

TEST(GroupListReplyTest, TheServiceLayoutGivesEachGroupAndMember) {
  const std::string reply =
      "{\n\"ModContactList\": [\n{\n\"UserName\": \"@@g1\",\n\"NickName\": \"一群\",\n"
      "\"Sex\": 0,\n\"MemberCount\": 2,\n\"MemberList\": [\n{\n\"Uin\": 1234567,\n"
      "\"UserName\": \"@m1\",\n\"NickName\": \"强哥\",\n\"AttrStatus\": 0\n},\n{\n"
      "\"Uin\": 7654321,\n\"UserName\": \"@m2\",\n\"NickName\": \"Bob\",\n\"AttrStatus\": 0\n}\n"
      "]\n}\n]\n}\n";
  const auto groups = FindGroupEntries(reply);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].user_name, "@@g1");
  EXPECT_EQ(groups[0].name, "一群");
  const auto members = FindMemberEntries(reply);
  ASSERT_EQ(members.size(), 2u);
  EXPECT_EQ(members[1].uin, "7654321");
  EXPECT_EQ(members[1].user_name, "@m2");
  EXPECT_EQ(members[1].nick_name, "Bob");
  ExpectSameAsRegex(reply);
}

// The edges of the patterns: case, the two letters Unicode folds from elsewhere, blanks and
// quotes in names, a CR before the line feed, bytes that are no UTF-8, lines shared by two
// matches, the number's length, a text cut short.
TEST(GroupListReplyTest, FindsWhatThePatternsFindAtTheirEdges) {
  const std::vector<std::string> cases = {
      "\n\"@@a\",\n\"nickname\": \"x\",\n\"SEX\": 0,\n\"",
      "\n\"@@a\",\n\"Nic" + kKelvin + "Name\": \"x\",\n\"" + kLongS + "ex\": 0,\n\"",
      "\n\"@@a b\",\n\"NickName\": \"x\",\n\"Sex\": 0,\n\"",
      "\n\"x \"@@a\",\n\"NickName\": \"\",\n\"Sex\": 0,\n\"",
      "\n\"a\"b\"c\",\n\"NickName\": \"名\"字\",\n\"Sex\": 0,\n\"",
      "\n\"\",\n\"NickName\": \"x\",\n\"Sex\": 0,\n\"",
      "\n\"\"\",\n\"NickName\": \"x\",\n\"Sex\": 0,\n\"",
      "\"@@a\",\n\"NickName\": \"x\",\n\"Sex\": 0,\n\"",
      "\n\"@@a\",\r\n\"NickName\": \"x\",\n\"Sex\": 0,\n\"",
      "\n\"@@a\",\n\"NickName\": \"x\",\r\n\"Sex\": 0,\n\"",
      "\n\"@@a\",\n\"NickName\": \"x\",\n\"Sex\": 0,\n",
      "\n\"@@a\",\n\"NickName\": \"x\",\n\"Sex\": 00,\n\"",
      "\n\"@@\xff\xfe\",\n\"NickName\": \"\xe4\xb8\",\n\"Sex\": 0,\n\"",
      "\n\"@@\xe2\x84\",\n\"NickName\": \"\xc5\",\n\"Sex\": 0,\n\"",
      "\n\"@@a\",\n\"NickName\": \"x\",\n\"Sex\": 0,\n\"@@b\",\n\"NickName\": \"y\",\n\"Sex\": 0,\n\"",
      "\n\"@@a\",\n\"NickName\": \"x\",\n\"Sex\": 0,\n\"k\": \"@@b\",\n\"NickName\": \"y\",\n"
      "\"Sex\": 0,\n\"",
      "\n\"Uin\": 123,\n\"UserName\": \"@m\",\n\"NickName\": \"n\",\n\"",
      "\n\"Uin\": 1234,\n\"UserName\": \"@m\",\n\"NickName\": \"n\",\n\"",
      "\n\"uin\": 123456789012345678,\n\"U" + kLongS + "erName\": \"@m\",\n\"NIC" + kKelvin +
          "NAME\": \"n\",\n\"",
      "\n\"Uin\": 1234567890123456789,\n\"UserName\": \"@m\",\n\"NickName\": \"n\",\n\"",
      "\n\"Uin\": 12345,\n\"UserName\": \"@m x\",\n\"NickName\": \"n\",\n\"",
      "\n\"Uin\": 12345,\n\"UserName\": \"\",\n\"NickName\": \"n\",\n\"",
      "\n\"Uin\": 12345,\n\"UserName\": \"@m\",\n\"NickName\": \"n\",\n\"Uin\": 23456,\n"
      "\"UserName\": \"@n\",\n\"NickName\": \"\",\n\"",
      "\n\"Uin\": 12345,\n\"UserName\": \"@m\",\n\"NickName\": \"n\",\n",
      "\n\"Uin\": 12345,\n\"UserName\": \"@\xf0\x9f\x98\",\n\"NickName\": \"\x80n\",\n\"",
      "",
      "\n",
  };
  for (const std::string& text : cases) ExpectSameAsRegex(text);
}

// Texts made of the patterns' own pieces in random order, with damage: the scans and the
// engine agree on every one.
TEST(GroupListReplyTest, FindsWhatThePatternsFindInMixedText) {
  const std::vector<std::string> pieces = {
      "\n", "\"", "\",", "\",\n", "@@g", "@m", " ", "\t", "\r", "\"NickName\": \"", "名",
      "\"Sex\": 0,\n\"", "\"Sex\": 1,", "\"Uin\": ", "12345", "1234567890123456789", ",\n",
      "\"UserName\": \"", "Nic" + kKelvin + "Name", kLongS, "\xff", "\xe4\xb8", "x",
      "\n\"Uin\": 2345678,\n\"UserName\": \"@m1\",\n\"NickName\": \"a\",\n\"",
      "\n\"@@g1\",\n\"NickName\": \"群\",\n\"Sex\": 0,\n\""};
  std::mt19937 random(20240611);
  int with_matches = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    const int count = 1 + static_cast<int>(random() % 24);
    for (int i = 0; i < count; ++i) text += pieces[random() % pieces.size()];
    ExpectSameAsRegex(text);
    if (HasFailure()) break;
    with_matches += FindGroupEntries(text).empty() && FindMemberEntries(text).empty() ? 0 : 1;
  }
  // The texts are no mere noise: many hold matches.
  EXPECT_GT(with_matches, 300);
}

}  // namespace
