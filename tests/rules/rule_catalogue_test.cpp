/*
 * Checks the rule family catalogue against fixed expectations: each family's file name, table name
 * and rule file path, that field columns rise strictly and fit the table width, the order of files
 * a group rename touches, and how typed field text and hours become their stored form. Checks that
 * need tables run on RuleFixture, whose app_ holds the paths and tables rooted at folder_. The
 * rest call the catalogue's functions directly.
 */
#include "rules/rule_catalogue.h"

#include <gtest/gtest.h>

#include <set>

#include "rule_test_fixture.h"

namespace {

using rules::FieldForm;
using rules::RuleFamilyId;

// One expected entry: the exact file and table names the catalogue must report for a family id.
struct FamilyName {
  RuleFamilyId id;
  const char* file_name;
  const char* table_name;
};

// Exact spellings: the other versions of the program read and write these same files.
const FamilyName kNames[] = {
    {RuleFamilyId::kGroupAnswer, "GroupAnswer.ini", "超级列表框_群组_回复规则"},
    {RuleFamilyId::kGroupTime, "GroupTime.ini", "超级列表框_群组_定时规则"},
    {RuleFamilyId::kGroupHarass, "GroupHarass.ini", "超级列表框_群组_炸群规则"},
    {RuleFamilyId::kGroupAdvertisement, "GroupAdvertisement.ini", "超级列表框_群组_广告规则"},
    {RuleFamilyId::kGroupLock, "GroupLock.ini", "超级列表框_群组_锁定群名规则"},
    {RuleFamilyId::kMemberLock, "memberLock.ini", "超级列表框_群成员_锁定成员规则"},
    {RuleFamilyId::kFriendAnswer, "FriendAnswer.ini", "超级列表框_好友_回复规则"},
    {RuleFamilyId::kFriendTime, "FriendTime.ini", "超级列表框_好友_定时规则"},
    {RuleFamilyId::kVerification, "Verification.ini", "超级列表框_好友_智能处理规则"},
    {RuleFamilyId::kTransferAnswer, "TransferAnswer.ini", "超级列表框_转帐_回复规则"},
    {RuleFamilyId::kTransferAddGroup, "TransferAddGroup.ini", "超级列表框_转帐_加群规则"},
    {RuleFamilyId::kTransferSellTicket, "TransferSellTicket .ini", "超级列表框_转帐_卡密_规则列表"},
    {RuleFamilyId::kFixedApi, "FixedApi.ini", "超级列表框_固定接口规则"},
};

class RuleCatalogueTest : public rules_testing::RuleFixture {};

TEST_F(RuleCatalogueTest, EveryFamilyHasItsFileAndTable) {
  // The size is checked first because the loop visits only kNames, so a family added to the
  // catalogue without a row here would otherwise go unnoticed.
  ASSERT_EQ(rules::AllRuleFamilies().size(), std::size(kNames));
  for (const FamilyName& expected : kNames) {
    const rules::RuleFamily& family = rules::GetRuleFamily(expected.id);
    EXPECT_EQ(family.file_name, expected.file_name);
    // family.table is a pointer to a member of the tables struct; .* picks that table out of the
    // fixture's app_.
    const base::Table& table = app_.tables.*family.table;
    EXPECT_EQ(table.Name(), expected.table_name);
    // The expected path shows RuleFilePath joining the fixture's root, data/rule and the file
    // name.
    EXPECT_EQ(rules::RuleFilePath(app_.paths, family),
              folder_.path() / "data" / "rule" / expected.file_name);
  }
}

// The writer takes each key's value from its column and the loader puts it back there, so a
// column out of the table or two keys on one column would lose a field silently.
TEST_F(RuleCatalogueTest, FieldsFollowTheTableColumnsInFileOrder) {
  for (const rules::RuleFamily& family : rules::AllRuleFamilies()) {
    SCOPED_TRACE(std::string(family.file_name));
    const base::Table& table = app_.tables.*family.table;
    EXPECT_EQ(family.column_count, table.ColumnCount());
    // Starting from 0 with a strict check means no field may use column 0, and each field must sit
    // right of the one before: columns 3, 5, 4 fail at 4.
    int previous = 0;
    for (const rules::RuleField& field : family.fields) {
      EXPECT_GT(field.column, previous) << field.key;
      EXPECT_LT(field.column, family.column_count) << field.key;
      previous = field.column;
    }
    // These named columns are checked only against the width, not for order or for overlap with
    // field columns.
    for (int column : {family.name_column, family.user_name_column, family.seq_column,
                       family.type_column, family.stock_count_column, family.next_code_column}) {
      EXPECT_LT(column, family.column_count);
    }
  }
}

TEST(RuleCatalogue, GroupRenameTouchesTheFiveGroupFilesInOrder) {
  std::vector<std::string> names;
  for (RuleFamilyId id : rules::GroupRenameFamilies()) {
    names.emplace_back(rules::GetRuleFamily(id).file_name);
  }
  // The expected list is sorted by file name, which is not the order of kNames.
  EXPECT_EQ(names, (std::vector<std::string>{"GroupAdvertisement.ini", "GroupAnswer.ini",
                                             "GroupHarass.ini", "GroupLock.ini", "GroupTime.ini"}));
}

struct StoredTextCase {
  const char* typed;
  FieldForm form;
  const char* stored;
};

TEST(RuleCatalogue, StoredFieldTextKeepsAValueOnOneLine) {
  // kBreaksAsBr turns each CR LF, lone LF and lone CR into "<br/>", kBreaksAsBrBlank adds a blank
  // after each, and kAsTyped keeps the text unchanged; empty text stays empty.
  const StoredTextCase cases[] = {
      {"a\r\nb\r\nc", FieldForm::kBreaksAsBr, "a<br/>b<br/>c"},
      {"a\r\nb\r\nc", FieldForm::kBreaksAsBrBlank, "a<br/> b<br/> c"},
      {"a\nb\rc", FieldForm::kBreaksAsBr, "a<br/>b<br/>c"},  // what a text box may hand over
      {"a\r\n\r\nb", FieldForm::kBreaksAsBr, "a<br/><br/>b"},
      {"{name}\r\nbye", FieldForm::kAsTyped, "{name}\r\nbye"},
      {"", FieldForm::kBreaksAsBr, ""},
  };
  for (const StoredTextCase& c : cases) {
    EXPECT_EQ(rules::StoredFieldText(c.typed, c.form), c.stored) << c.typed;
  }
  // Hour 0 is stored as " 24" with a leading blank, while other hours are plain decimals: 1 gives
  // "1" and 23 gives "23".
  EXPECT_EQ(rules::StoredHourText(0), " 24");
  EXPECT_EQ(rules::StoredHourText(1), "1");
  EXPECT_EQ(rules::StoredHourText(23), "23");
}

}  // namespace
