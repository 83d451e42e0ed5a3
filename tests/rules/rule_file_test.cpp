#include "rules/rule_file.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>

#include "rule_test_fixture.h"
#include "rules/rule_loaders.h"

namespace rules {
// Test names and failure messages show the family by its file.
void PrintTo(RuleFamilyId id, std::ostream* out) { *out << GetRuleFamily(id).file_name; }
}  // namespace rules

namespace {

using rules::RuleFamilyId;
using rules_testing::BytesOf;
using rules_testing::GoldenPath;

// Every family: its golden file (GB18030, CR LF, "<br/>" and "<br/> " breaks, " 24" for hour 0,
// Chinese names, an unchecked rule) loaded into its rule table and written back from the table
// gives the same bytes.
class GoldenRuleFileTest
    : public rules_testing::RuleFixtureT<::testing::TestWithParam<RuleFamilyId>> {};

TEST_P(GoldenRuleFileTest, LoadedAndWrittenBackIsByteIdentical) {
  const rules::RuleFamily& family = rules::GetRuleFamily(GetParam());
  CopyGolden(family.file_name);
  WriteText(app_.paths.secret_key_dir / "月卡.txt", "A1\r\nB2\r\n");

  rules::LoadRules(app_, family.id, rules::kLoadIntoRuleTable);
  const base::Table& table = app_.tables.*family.table;
  ASSERT_GE(table.RowCount(), 2);
  EXPECT_EQ(table.GetCheck(0), 1);
  EXPECT_EQ(table.GetCheck(1), 0);

  const std::filesystem::path written = folder_.path() / "out" / std::string(family.file_name);
  ASSERT_TRUE(rules::WriteRuleTable(family, written, table));
  // The golden files are as earlier versions wrote them, with hour 0 bare (" 24", whose blank
  // the reading drops); written now, that value is quoted so that it reads back as stored.
  std::string expected = BytesOf(GoldenPath(family.file_name));
  for (std::size_t at = expected.find("= 24\r\n"); at != std::string::npos;
       at = expected.find("= 24\r\n", at)) {
    expected.replace(at, 4, "=\" 24\"");
  }
  EXPECT_EQ(BytesOf(written), expected);
}

std::string FamilyTestName(const ::testing::TestParamInfo<RuleFamilyId>& info) {
  std::string name;
  for (char c : rules::GetRuleFamily(info.param).file_name) {
    if (std::isalnum(static_cast<unsigned char>(c))) name += c;
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(
    AllFamilies, GoldenRuleFileTest,
    ::testing::Values(RuleFamilyId::kGroupAnswer, RuleFamilyId::kGroupTime,
                      RuleFamilyId::kGroupHarass, RuleFamilyId::kGroupAdvertisement,
                      RuleFamilyId::kGroupLock, RuleFamilyId::kMemberLock,
                      RuleFamilyId::kFriendAnswer, RuleFamilyId::kFriendTime,
                      RuleFamilyId::kVerification, RuleFamilyId::kTransferAnswer,
                      RuleFamilyId::kTransferAddGroup, RuleFamilyId::kTransferSellTicket,
                      RuleFamilyId::kFixedApi),
    FamilyTestName);

class RuleFileTest : public rules_testing::RuleFixture {};

TEST_F(RuleFileTest, GoldenCellsLandInTheirColumns) {
  CopyGolden("GroupTime.ini");
  CopyGolden("TransferAnswer.ini");
  rules::LoadRules(app_, RuleFamilyId::kGroupTime, rules::kLoadIntoRuleTable);
  rules::LoadRules(app_, RuleFamilyId::kTransferAnswer, rules::kLoadIntoRuleTable);

  const std::optional<base::Row> timed = app_.tables.超级列表框_群组_定时规则.GetRow(0);
  ASSERT_TRUE(timed);
  EXPECT_EQ(timed->cells,
            (std::vector<std::string>{"1", "青岚交流群", "固定时间", "0:30", "文本", "固定",
                                      "晚安<br/>明天见", "@@a1b2", " 24", "30", "1001", ""}));
  EXPECT_EQ(app_.tables.超级列表框_转帐_回复规则.GetCell(0, 4), "感谢打赏<br/> 已收到<br/> 祝好");
}

struct TotalCase {
  const char* what;
  const char* file;
  std::vector<std::string> keywords;  // of the rules read, in order
};

TEST(RuleFileParse, TotalCapsTheRulesThatAreThere) {
  const char* const two_rules = "keyword1=a\r\nchoice1=1\r\nkeyword2=b\r\nchoice2=0\r\n";
  const TotalCase cases[] = {
      {"no total", "[configure]\r\nkeyword1=a\r\n", {}},
      {"no file", "", {}},
      {"total as written", "[configure]\r\ntotal=2\r\n", {"a", "b"}},
      {"total larger than the rules", "[configure]\r\ntotal=5\r\n", {"a", "b"}},
      {"total not a number", "[configure]\r\ntotal=abc\r\n", {"a", "b"}},
      {"empty total", "[configure]\r\ntotal=\r\n", {"a", "b"}},
      {"huge total", "[configure]\r\ntotal=99999999999999999999\r\n", {"a", "b"}},
      {"total smaller than the rules", "[configure]\r\ntotal=1\r\n", {"a"}},
      {"total 0", "[configure]\r\ntotal=0\r\n", {}},
  };
  const rules::RuleFamily& family = rules::GetRuleFamily(RuleFamilyId::kVerification);
  for (const TotalCase& c : cases) {
    std::string text = c.file;
    if (text.find("total") != std::string::npos) text += two_rules;
    std::vector<std::string> keywords;
    for (const rules::RuleRow& row :
         rules::ParseRuleDocument(family, base::IniDocument::Parse(text))) {
      keywords.push_back(row.cells[1]);
    }
    EXPECT_EQ(keywords, c.keywords) << c.what;
  }
}

TEST(RuleFileParse, RulesAreFoundByTheirKeysAsTheProfileReadersFindThem) {
  const rules::RuleFamily& family = rules::GetRuleFamily(RuleFamilyId::kVerification);
  // Rule 2 is missing, rule 3 has only a field spelled in other case, "keyword04" is no key of
  // rule 4 for a reader, and a `choice` that is no number leaves the rule unchecked.
  const std::vector<rules::RuleRow> rows = rules::ParseRuleDocument(
      family, base::IniDocument::Parse("[configure]\r\ntotal=9\r\nkeyword1=a\r\nchoice1=x\r\n"
                                       "KEYWORD3=c\r\nCHOICE3=1\r\nkeyword04=d\r\n"));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].cells, (std::vector<std::string>{"1", "a", "", ""}));
  EXPECT_EQ(rows[0].check, 0);
  EXPECT_EQ(rows[1].cells, (std::vector<std::string>{"2", "c", "", ""}));
  EXPECT_EQ(rows[1].check, 1);
}

TEST_F(RuleFileTest, NoRulesWriteOnlyTotal) {
  const rules::RuleFamily& family = rules::GetRuleFamily(RuleFamilyId::kGroupAnswer);
  const std::filesystem::path file = rules::RuleFilePath(app_.paths, family);
  ASSERT_TRUE(rules::WriteRuleFile(family, file, {}));
  EXPECT_EQ(BytesOf(file), "[configure]\r\ntotal=0\r\n");
}

// The file is replaced whole: keys of rules that no longer exist do not survive a save.
TEST_F(RuleFileTest, WritingReplacesTheWholeFile) {
  const rules::RuleFamily& family = rules::GetRuleFamily(RuleFamilyId::kVerification);
  const std::filesystem::path file = rules::RuleFilePath(app_.paths, family);
  CopyGolden(family.file_name);
  ASSERT_TRUE(
      rules::WriteRuleFile(family, file, {{{"1", "所有内容", "通过验证", "多行\r\n回复"}, 1}}));
  EXPECT_EQ(base::ReadGbkTextFile(file).value_or(""),
            "[configure]\r\ntotal=1\r\nkeyword1=所有内容\r\nfixed1=通过验证\r\n"
            "content1=多行<br/>回复\r\nchoice1=1\r\n");
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(app_.paths.rule_dir)) {
    left.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(left, std::vector<std::string>{"Verification.ini"});  // no temporary file left
}

}  // namespace
