#include "rules/group_rename.h"

#include <gtest/gtest.h>

#include "rule_test_fixture.h"
#include "rules/rule_catalogue.h"

namespace {

using rules_testing::BytesOf;

class GroupRenameTest : public rules_testing::RuleFixture {
 protected:
  std::filesystem::path RuleFile(const char* name) { return app_.paths.rule_dir / name; }
  std::string TextOf(const char* name) {
    return base::ReadGbkTextFile(RuleFile(name)).value_or("<missing>");
  }
};

struct RenameCase {
  const char* what;
  const char* old_name;
  const char* new_name;
  const char* before;
  const char* after;
};

// Names that are also keys or the section's name change in the values only.
TEST_F(GroupRenameTest, ValuesChangeKeysAndSectionLineStay) {
  const RenameCase cases[] = {
      {"a group named like a key", "type", "新群",
       "[configure]\r\ntotal=1\r\nNickName1=type\r\ntype1=文本\r\ncontent1="
       "欢迎来到type，typetype\r\n"
       "Title1=type\r\nchoice1=1\r\n",
       "[configure]\r\ntotal=1\r\nNickName1=新群\r\ntype1=文本\r\ncontent1="
       "欢迎来到新群，新群新群\r\n"
       "Title1=新群\r\nchoice1=1\r\n"},
      {"a group named NickName", "NickName", "群B",
       "[configure]\r\ntotal=1\r\nNickName1=NickName\r\nkeyword1=NickName是谁\r\nchoice1=0\r\n",
       "[configure]\r\ntotal=1\r\nNickName1=群B\r\nkeyword1=群B是谁\r\nchoice1=0\r\n"},
      {"a group named like the section", "configure", "x",
       "[configure]\r\ntotal=1\r\nNickName1=configure\r\n",
       "[configure]\r\ntotal=1\r\nNickName1=x\r\n"},
      {"other groups' names that contain it", "青岚交流群", "青岚新群",
       "[configure]\r\nNickName1=青岚交流群2\r\nhour1= 24\r\nNickName2=青岚交流群\r\n",
       "[configure]\r\nNickName1=青岚新群2\r\nhour1= 24\r\nNickName2=青岚新群\r\n"},
      {"case counts", "Abc", "X", "[configure]\r\nNickName1=abc\r\nkeyword1=ABC\r\n",
       "[configure]\r\nNickName1=abc\r\nkeyword1=ABC\r\n"},
  };
  for (const RenameCase& c : cases) {
    SCOPED_TRACE(c.what);
    WriteText(RuleFile("GroupAnswer.ini"), c.before);
    rules::ReplaceGroupNameInRuleFiles(app_.paths, c.old_name, c.new_name);
    EXPECT_EQ(TextOf("GroupAnswer.ini"), c.after);
  }
}

TEST_F(GroupRenameTest, RenamesTheGroupListedUnderTheUserNameInTheFiveGroupFiles) {
  const char* const all[] = {"GroupAdvertisement.ini", "GroupAnswer.ini", "GroupHarass.ini",
                             "GroupLock.ini",          "GroupTime.ini",   "memberLock.ini",
                             "TransferAddGroup.ini",   "FixedApi.ini"};
  for (const char* name : all) CopyGolden(name);

  rules::RenameGroupInRuleFiles(app_, "@@a1b2", "青岚新群");

  for (const char* name : {"GroupAdvertisement.ini", "GroupAnswer.ini", "GroupHarass.ini",
                           "GroupLock.ini", "GroupTime.ini"}) {
    const std::string text = TextOf(name);
    EXPECT_EQ(text.find("青岚交流群"), std::string::npos) << name;
    EXPECT_NE(text.find("NickName1=青岚新群\r\n"), std::string::npos) << name;
  }
  EXPECT_NE(TextOf("GroupLock.ini").find("Title1=青岚新群\r\n"), std::string::npos);
  for (const char* name : {"memberLock.ini", "TransferAddGroup.ini", "FixedApi.ini"}) {
    EXPECT_EQ(BytesOf(RuleFile(name)), BytesOf(rules_testing::GoldenPath(name))) << name;
  }
  // Only the renamed value changed: " 24", the other rules and the line ends are as they were.
  std::string expected = base::ReadGbkTextFile(rules_testing::GoldenPath("GroupTime.ini")).value();
  expected.replace(expected.find("青岚交流群"), std::string("青岚交流群").size(), "青岚新群");
  EXPECT_EQ(TextOf("GroupTime.ini"), expected);
}

// A group that is not listed, or listed without a name, has no old name: nothing is touched,
// not even a missing file.
TEST_F(GroupRenameTest, NoOldNameLeavesTheFilesAlone) {
  for (const char* name : {"GroupAnswer.ini", "GroupLock.ini", "GroupTime.ini"}) {
    CopyGolden(name);
  }
  rules::RenameGroupInRuleFiles(app_, "@@unknown", "新名");
  rules::RenameGroupInRuleFiles(app_, "@@nameless", "新名");
  rules::RenameGroupInRuleFiles(app_, "", "新名");
  rules::ReplaceGroupNameInRuleFiles(app_.paths, "", "新名");
  for (const char* name : {"GroupAnswer.ini", "GroupLock.ini", "GroupTime.ini"}) {
    EXPECT_EQ(BytesOf(RuleFile(name)), BytesOf(rules_testing::GoldenPath(name))) << name;
  }
  EXPECT_FALSE(std::filesystem::exists(RuleFile("GroupHarass.ini")));
  EXPECT_FALSE(std::filesystem::exists(RuleFile("GroupAdvertisement.ini")));
}

}  // namespace
