#include "rules/group_rename.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

#include "base/ini_file.h"
#include "base/tables.h"
#include "rules/engine.h"

#include "rule_test_fixture.h"
#include "rules/rule_catalogue.h"
#include "rules/rule_file.h"

namespace {

using rules_testing::BytesOf;

class GroupRenameTest : public rules_testing::RuleFixture {
 protected:
  std::filesystem::path RuleFile(const char* name) { return app_.paths.rule_dir / name; }
  std::string TextOf(const char* name) {
    return base::ReadGbkTextFile(RuleFile(name)).value_or("<missing>");
  }
};

using KeyValues = std::vector<std::array<std::string, 3>>;  // section, key, value

// Every section, key and value of a file as the loaders read them, in file order.
KeyValues ReadKeyValues(const std::filesystem::path& file) {
  const base::IniDocument document = base::ReadIniFile(file);
  KeyValues all;
  std::vector<std::string> sections{std::string()};
  for (const std::string& section : document.SectionNames()) sections.push_back(section);
  for (const std::string& section : sections) {
    for (const std::string& key : document.KeyNames(section)) {
      all.push_back({section, key, document.Get(section, key)});
    }
  }
  return all;
}

// The group list before the rename: the renamed group (@@renamed, stable id 1001), then a group
// of the same name with a stable id of its own (@@namesake, 3003).
std::vector<base::Row> ListedBefore(const std::string& old_name) {
  return {{1, 0, {"1", old_name, "3", "@@renamed", "1001"}},
          {2, 0, {"2", old_name, "3", "@@namesake", "3003"}}};
}

// Four rules in each group file: 1 the renamed group (bound by its stable id), 2 another group
// whose name holds the old name and whose lock title is the old name, 3 the namesake (bound by
// its stable id), 4 a rule of the same name bound by name only, which binds to the renamed group,
// listed first. Every other field holds the old name, or a number or word that a short name may
// equal. A section after the rule section names the group too, but no loader reads it.
base::IniDocument FamilyFile(const rules::RuleFamily& family, const std::string& old_name) {
  const std::string fillers[] = {old_name, "1",    old_name + "x", "x" + old_name,
                                 "是",     "文本", " 24",          "0"};
  const std::string names[] = {old_name, "新" + old_name + "群", old_name, old_name};
  const std::string seqs[] = {"1001", "2002", "3003", "0"};
  base::IniDocument document;
  EXPECT_TRUE(document.Set("configure", "total", "4"));
  std::size_t filler = 0;
  for (int rule = 0; rule < 4; ++rule) {
    const std::string n = std::to_string(rule + 1);
    for (const rules::RuleField& field : family.fields) {
      std::string value = fillers[filler++ % std::size(fillers)];
      if (field.key == "NickName") value = names[rule];
      if (field.key == "seq") value = seqs[rule];
      if (field.key == "Title") value = old_name;
      EXPECT_TRUE(document.Set("configure", std::string(field.key) + n, value));
    }
    EXPECT_TRUE(document.Set("configure", "choice" + n, rule % 2 == 0 ? "1" : "0"));
  }
  EXPECT_TRUE(document.Set("other", "NickName1", old_name));
  return document;
}

struct NameFieldsCase {
  std::string old_name, new_name;
  bool by_name = true;  // whether rule 4, bound by name alone, is the renamed group's
};

// Names that other values hold or equal ("1" is every count and check state; "是" and "文本" are
// choices of some fields), a name inside another group's name, names made of pattern and INI
// characters, and a name with a line break: the rename changes the name fields of rules 1 and 4
// and the lock title of rule 1 and 4, nothing else, in all five files; replayed on the rules as a
// dialog holds them, it changes the same. A line break reaches the file as "<br/>", and a rule
// bound by that stored name alone names no listed group, so only rule 1 is the group's then.
TEST_F(GroupRenameTest, OnlyTheGroupsNameFieldsChange) {
  const NameFieldsCase cases[] = {
      {"1", "锁名群1"},
      {"是", "否"},
      {"文本", "图片"},
      {"青岚", "青岚二群"},
      {"a.*[b]+(c)?$^|\\1", "x\\y"},
      {"[configure]", "total=9"},
      {"total", "choice1=0"},
      {";注释 #1", "\"引号\""},
      {" 空格 ", "新名"},
      {"一\r\n二", "一二", false},
      {"<br/>", "新名"},
  };
  for (const auto& [old_name, new_name, by_name] : cases) {
    SCOPED_TRACE(old_name);
    const std::optional<rules::GroupRename> rename =
        rules::DescribeGroupRename(ListedBefore(old_name), "@@renamed", new_name);
    ASSERT_TRUE(rename.has_value());
    std::vector<KeyValues> expected;
    std::vector<std::vector<rules::RuleRow>> replayed;  // as an open dialog's save replays it
    for (const rules::RuleFamilyId id : rules::GroupRenameFamilies()) {
      const rules::RuleFamily& family = rules::GetRuleFamily(id);
      const std::filesystem::path file = rules::RuleFilePath(app_.paths, family);
      WriteText(file, FamilyFile(family, old_name).Serialize());
      replayed.push_back(rules::ReadRuleFile(family, file));
      rules::ReplayGroupRenames(id, replayed.back(), {&*rename, 1});
      KeyValues values = ReadKeyValues(file);
      for (auto& [section, key, value] : values) {
        if (section == "configure" && (key == "NickName1" || key == "Title1" ||
                                       (by_name && (key == "NickName4" || key == "Title4")))) {
          value = new_name;
        }
      }
      expected.push_back(std::move(values));
    }

    rules::ReplaceGroupNameInRuleFiles(app_.paths, *rename);

    std::size_t at = 0;
    for (const rules::RuleFamilyId id : rules::GroupRenameFamilies()) {
      const rules::RuleFamily& family = rules::GetRuleFamily(id);
      SCOPED_TRACE(std::string(family.file_name));
      EXPECT_EQ(ReadKeyValues(rules::RuleFilePath(app_.paths, family)), expected[at]);
      const std::vector<rules::RuleRow> rewritten =
          rules::ReadRuleFile(family, rules::RuleFilePath(app_.paths, family));
      ASSERT_EQ(replayed[at].size(), rewritten.size());
      for (std::size_t rule = 0; rule < rewritten.size(); ++rule)
        EXPECT_EQ(replayed[at][rule].cells, rewritten[rule].cells) << rule;
      ++at;
    }
  }
}

TEST_F(GroupRenameTest, RenamesTheGroupListedUnderTheUserNameInTheFiveGroupFiles) {
  const char* const all[] = {"GroupAdvertisement.ini", "GroupAnswer.ini", "GroupHarass.ini",
                             "GroupLock.ini",          "GroupTime.ini",   "memberLock.ini",
                             "TransferAddGroup.ini",   "FixedApi.ini"};
  for (const char* name : all) CopyGolden(name);

  const std::vector<rules::RuleFamilyId> rewritten =
      rules::RenameGroupInRuleFiles(app_, "@@a1b2", "青岚新群");
  EXPECT_TRUE(std::ranges::equal(rewritten, rules::GroupRenameFamilies()));
  // Logged for the rule dialogs open meanwhile, with the group as listed before.
  const std::vector<rules::GroupRename> logged = app_.group_renames.Since(0);
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0].old_name, "青岚交流群");
  EXPECT_EQ(logged[0].new_name, "青岚新群");
  EXPECT_EQ(logged[0].user_name, "@@a1b2");
  ASSERT_EQ(logged[0].listed_before.size(), 1u);
  EXPECT_EQ(logged[0].listed_before[0].cells[base::group_list::kSeq], "1001");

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

struct NamesakeCase {
  const char* name;
  std::string seq_e, seq_f;
  bool f_listed_first;
};

// Two groups named 戊, @@e and @@f, one of them with a stable id, and in each of the five group
// files a rule of each: @@e's locked to 戊二, @@f's to 戊. The program renames @@e to 戊二, as the
// name lock's close does: @@e's rules follow; @@f's rules keep their name and lock, and every
// family's rules in use stay bound each to its own group. (A rule without a stable id is bound to
// the first group listed under its name, so the group whose rule has none is listed first.)
TEST_F(GroupRenameTest, ANamesakesRulesKeepTheirNameAndLock) {
  const NamesakeCase cases[] = {
      {"the renamed group has no stable id", "", "16", false},
      {"only the renamed group has a stable id", "15", "", true},
  };
  base::Table& groups = app_.tables.超级列表框_群列表;
  for (const NamesakeCase& c : cases) {
    SCOPED_TRACE(c.name);
    (void)groups.DeleteRowsWhere([](const base::Row& row) {
      const std::string& user_name = row.cells[base::group_list::kUserName];
      return user_name == "@@e" || user_name == "@@f";
    });
    const std::vector<std::string> e = {"5", "戊", "3", "@@e", c.seq_e};
    const std::vector<std::string> f = {"6", "戊", "3", "@@f", c.seq_f};
    groups.AppendRow(c.f_listed_first ? f : e);
    groups.AppendRow(c.f_listed_first ? e : f);
    for (const rules::RuleFamilyId id : rules::GroupRenameFamilies()) {
      const rules::RuleFamily& family = rules::GetRuleFamily(id);
      std::vector<rules::RuleRow> rows;
      for (const auto& [seq, lock] : {std::pair{c.seq_e, "戊二"}, std::pair{c.seq_f, "戊"}}) {
        rules::RuleRow& rule = rows.emplace_back(rules::RuleRow{
            std::vector<std::string>(static_cast<std::size_t>(family.column_count)), 1});
        rule.cells[static_cast<std::size_t>(family.name_column)] = "戊";
        rule.cells[static_cast<std::size_t>(family.seq_column)] = seq;
        if (id == rules::RuleFamilyId::kGroupLock) rule.cells[base::group_lock_rule::kTitle] = lock;
      }
      ASSERT_TRUE(rules::WriteRuleFile(family, rules::RuleFilePath(app_.paths, family), rows));
    }
    rules::Engine engine(app_);
    engine.LoadGroupRuleFamilies();

    engine.RenameGroupInRuleFiles("@@e", "戊二");

    for (const rules::RuleFamilyId id : rules::GroupRenameFamilies()) {
      const rules::RuleFamily& family = rules::GetRuleFamily(id);
      SCOPED_TRACE(std::string(family.file_name));
      const std::vector<rules::RuleRow> stored =
          rules::ReadRuleFile(family, rules::RuleFilePath(app_.paths, family));
      const base::Table& in_use = app_.tables.*family.table;
      ASSERT_EQ(stored.size(), 2u);
      ASSERT_EQ(in_use.RowCount(), 2);
      const std::pair<const char*, const char*> expected[] = {{"戊二", "@@e"}, {"戊", "@@f"}};
      for (int rule = 0; rule < 2; ++rule) {
        const auto& [name, group] = expected[rule];
        const rules::RuleRow& saved = stored[static_cast<std::size_t>(rule)];
        EXPECT_EQ(saved.cells[static_cast<std::size_t>(family.name_column)], name) << rule;
        EXPECT_EQ(in_use.GetCell(rule, family.user_name_column), group) << rule;
      }
      if (id == rules::RuleFamilyId::kGroupLock) {
        EXPECT_EQ(stored[0].cells[base::group_lock_rule::kTitle], "戊二");
        EXPECT_EQ(stored[1].cells[base::group_lock_rule::kTitle], "戊");
      }
    }
  }
}

// A group that is not listed, or listed without a name, has no old name: nothing is touched,
// not even a missing file.
TEST_F(GroupRenameTest, NoOldNameLeavesTheFilesAlone) {
  for (const char* name : {"GroupAnswer.ini", "GroupLock.ini", "GroupTime.ini"}) {
    CopyGolden(name);
  }
  EXPECT_TRUE(rules::RenameGroupInRuleFiles(app_, "@@unknown", "新名").empty());
  EXPECT_TRUE(rules::RenameGroupInRuleFiles(app_, "@@nameless", "新名").empty());
  EXPECT_TRUE(rules::RenameGroupInRuleFiles(app_, "", "新名").empty());
  EXPECT_TRUE(rules::ReplaceGroupNameInRuleFiles(app_.paths, {"", "新名", "@@c3d4", {}}).empty());
  EXPECT_TRUE(app_.group_renames.Since(0).empty());
  for (const char* name : {"GroupAnswer.ini", "GroupLock.ini", "GroupTime.ini"}) {
    EXPECT_EQ(BytesOf(RuleFile(name)), BytesOf(rules_testing::GoldenPath(name))) << name;
  }
  EXPECT_FALSE(std::filesystem::exists(RuleFile("GroupHarass.ini")));
  EXPECT_FALSE(std::filesystem::exists(RuleFile("GroupAdvertisement.ini")));
}

}  // namespace
