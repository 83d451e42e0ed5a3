#include "ui/core/group_name_lock_rename.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "rules/engine.h"
#include "rules/rule_loaders.h"
#include "support/fake_wechat_send.h"
#include "support/web_test_fixture.h"
#include "ui/core/rule_dialog_guards.h"
#include "ui/core/rule_dialog_saving.h"

namespace {

namespace fake = testing_support::fake_send;
using testing_support::RecordedRequest;
using testing_support::ScriptedReply;
using Cells = std::vector<std::string>;

constexpr char kOldFile[] = "[configure]\r\ntotal=0\r\n";

// Four lock rules: 甲 keeps its name, 乙 is to become 乙二, 丙 (unchecked) 丙二, and 丁's rule
// (an older file's) locks no name, which renames nothing.
const std::vector<rules::RuleRow> kRules = {
    {{"1", "甲", "甲", "只恢复群名", "是", "{name}别改", "@@a", "11"}, 1},
    {{"2", "乙", "乙二", "恢复并移出", "否", "", "@@b", "12"}, 1},
    {{"3", "丙", "丙二", "只恢复群名", "否", "", "@@c", "13"}, 0},
    {{"4", "丁", "", "只恢复群名", "否", "", "@@d", "14"}, 1},
};

// What the fake service saw of one rename, and the rule file as it stood at that moment.
struct SeenRename {
  std::string method, host, query, new_name, group;
  bool file_untouched;
};

class GroupNameLockRenameTest : public ::testing::Test, public testing_support::WebTestFixture {
 protected:
  GroupNameLockRenameTest() {
    fake::ScriptAll(server);
    auto& groups = app().tables.超级列表框_群列表;
    groups.AppendRow({"1", "甲", "3", "@@a", "11"});
    groups.AppendRow({"2", "乙", "3", "@@b", "12"});
    groups.AppendRow({"3", "丙", "3", "@@c", "13"});
    groups.AppendRow({"4", "丁", "3", "@@d", "14"});
    file_ = rules::RuleFilePath(app().paths, rules::GetRuleFamily(rules::RuleFamilyId::kGroupLock));
    std::filesystem::create_directories(file_.parent_path());
    EXPECT_TRUE(base::WriteFileAtomically(file_, kOldFile));
  }

  // Saves the rules as the dialog's "×" does, answering every rename with `ret`.
  void SaveOnWorker(int ret, const std::vector<rules::RuleRow>& rules = kRules) {
    server.Handle(fake::kUpdateChatRoomPath, [this, ret](const RecordedRequest& request) {
      const nlohmann::json body = nlohmann::json::parse(request.body);
      std::lock_guard lock(mutex_);
      seen_.push_back({request.method, request.host, request.query, body.value("NewTopic", ""),
                       body.value("ChatRoomName", ""),
                       base::ReadFileBytes(file_).value_or("") == kOldFile});
      ScriptedReply reply;
      reply.body = fake::RetText(ret);
      return reply;
    });
    const ui::RuleSave save = ui::SaveRulesOnWorker(
        ui::GroupNameLockDialog(), webclient::WebClient{app(), engine_}, rules, {});
    ASSERT_NE(save.thread, 0u);
    ASSERT_TRUE(app().threads.Join(save.thread, std::chrono::seconds(20)));
    EXPECT_TRUE(save.saved->load());
  }
  // The rules of the file as written, and the rule table the save refilled.
  void ExpectSaved(const std::vector<rules::RuleRow>& expected) {
    const std::vector<rules::RuleRow> stored = Stored();
    ASSERT_EQ(stored.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(stored[i].cells, expected[i].cells) << i;
      EXPECT_EQ(stored[i].check, expected[i].check) << i;
    }
    EXPECT_EQ(app().tables.超级列表框_群组_锁定群名规则.RowCount(),
              static_cast<int>(expected.size()));
  }
  std::vector<rules::RuleRow> Stored() const {
    return rules::ReadRuleFile(rules::GetRuleFamily(rules::RuleFamilyId::kGroupLock), file_);
  }
  std::size_t RenamesSeen() {
    std::lock_guard lock(mutex_);
    return seen_.size();
  }

  // The program's rule engine, whose calls are recorded on the way: a confirmed rename reaches
  // the rule files and the program's rename log through it.
  testing_support::RecordingRuleEngine engine_{std::make_unique<rules::Engine>(app())};
  std::filesystem::path file_;
  std::mutex mutex_;
  std::vector<SeenRename> seen_;
};

// Every rule whose group name differs from its locked name is renamed, checked or not, in list
// order; the file is written once, after the renames, whatever they answered, each rule under
// the name its group has then.
TEST_F(GroupNameLockRenameTest, RenamesDifferingGroupsThenWritesTheFileOnce) {
  SignIn();
  for (const int ret : {0, 1}) {
    SCOPED_TRACE(ret);
    EXPECT_TRUE(base::WriteFileAtomically(file_, kOldFile));
    {
      std::lock_guard lock(mutex_);
      seen_.clear();
    }
    SaveOnWorker(ret);
    std::lock_guard lock(mutex_);
    ASSERT_EQ(seen_.size(), 2u);
    const std::string host = hosts().main_web.substr(0, hosts().main_web.find(':'));
    const std::vector<std::pair<std::string, std::string>> renames = {{"乙二", "@@b"},
                                                                      {"丙二", "@@c"}};
    for (std::size_t i = 0; i < seen_.size(); ++i) {
      EXPECT_EQ(seen_[i].method, "POST");
      EXPECT_EQ(seen_[i].host, host);
      EXPECT_EQ(seen_[i].query, "fun=modtopic");
      EXPECT_EQ(std::make_pair(seen_[i].new_name, seen_[i].group), renames[i]);
      EXPECT_TRUE(seen_[i].file_untouched) << "the file was written before rename " << i;
    }
    // A confirmed rename names the rule's group anew; a refused one leaves it as listed.
    std::vector<rules::RuleRow> expected = kRules;
    if (ret == 0) {
      expected[1].cells[1] = "乙二";
      expected[2].cells[1] = "丙二";
    }
    ExpectSaved(expected);
  }
  // Only the confirmed renames reach the other rule files, together, once the renames are done.
  std::vector<Cells> follows;
  for (const auto& call : engine_.Calls())
    if (call[0].starts_with("RenameGroup")) follows.push_back(call);
  EXPECT_EQ(follows,
            (std::vector<Cells>{{"RenameGroupsInRuleFiles", "@@b", "乙二", "@@c", "丙二"}}));
}

TEST_F(GroupNameLockRenameTest, SignedOutSavesWithoutRenaming) {
  SaveOnWorker(0);
  EXPECT_TRUE(seen_.empty());
  ExpectSaved(kRules);
}

// Closed twice: the first close renames the group and saves its rule under the new name, so
// that the rule still finds its group (by its stable id, or by that name when it has none) in the
// rules in use, in the dialog opened again and at the next sign-in, and the second close, with
// the group already named as locked, renames nothing.
TEST_F(GroupNameLockRenameTest, ARenamedGroupKeepsItsLock) {
  SignIn();
  const std::pair<const char*, std::string> cases[] = {
      {"stable id", "15"}, {"no stable id", ""}, {"stable id 0", "0"}};
  base::Table& groups = app().tables.超级列表框_群列表;
  const base::Table& in_use = app().tables.超级列表框_群组_锁定群名规则;
  const ui::RuleDialogDescription dialog = ui::GroupNameLockDialog();
  for (const auto& [name, seq] : cases) {
    SCOPED_TRACE(name);
    (void)groups.DeleteRowsWhere(
        [](const base::Row& row) { return row.cells[base::group_list::kUserName] == "@@e"; });
    groups.AppendRow({"5", "戊", "3", "@@e", seq});
    EXPECT_TRUE(base::WriteFileAtomically(file_, kOldFile));
    const std::size_t before = RenamesSeen();

    SaveOnWorker(0, {{{"1", "戊", "戊二", "只恢复群名", "否", "", "@@e", seq}, 1}});
    EXPECT_EQ(RenamesSeen(), before + 1);
    ASSERT_EQ(Stored().size(), 1u);
    EXPECT_EQ(Stored()[0].cells[base::group_lock_rule::kName], "戊二");
    ASSERT_EQ(in_use.RowCount(), 1);
    EXPECT_EQ(in_use.GetCell(0, base::group_lock_rule::kUserName), "@@e");

    // Opened again, the dialog lists the rules of the file; closed with no change.
    base::Table list(dialog.list_name, dialog.list_columns);
    rules::LoadRules(app(), rules::RuleFamilyId::kGroupLock, rules::kLoadIntoDialogList, &list);
    ASSERT_EQ(list.RowCount(), 1);
    EXPECT_EQ(list.GetCell(0, base::group_lock_rule::kUserName), "@@e");
    SaveOnWorker(0, rules::RuleRowsOf(list));
    EXPECT_EQ(RenamesSeen(), before + 1);

    // The next sign-in's load.
    rules::LoadRules(app(), rules::RuleFamilyId::kGroupLock, rules::kLoadIntoRuleTable);
    ASSERT_EQ(in_use.RowCount(), 1);
    EXPECT_EQ(in_use.GetCell(0, base::group_lock_rule::kUserName), "@@e");
  }
}

struct CloseCase {
  const char* name;
  std::vector<Cells> groups;                                 // @@e and @@f as listed, in list order
  std::vector<rules::RuleRow> rules;                         // @@e's rule, then @@f's
  std::vector<std::pair<std::string, std::string>> renames;  // new name, group
  std::vector<std::pair<std::string, std::string>> saved;    // each rule's name and lock
};

// Two groups that share a name or swap names, each with its own lock rule, in one close: each
// rule follows the renames of its own group only (as the rule was bound when the close began),
// so each is saved under its own group's name with its own lock, and loads bound to its own
// group; closed again, nothing is renamed. The same holds for each group's rule in the four other
// group rule files, in the rules in use and in a dialog of one of them open across the close. A
// rule without a stable id is bound to the first group listed under its name, so the group whose
// rule has none is listed first.
TEST_F(GroupNameLockRenameTest, EachRuleFollowsItsOwnGroup) {
  SignIn();
  const CloseCase cases[] = {
      {"a namesake with a stable id",
       {{"5", "戊", "3", "@@e", ""}, {"6", "戊", "3", "@@f", "16"}},
       {{{"1", "戊", "戊二", "只恢复群名", "否", "", "@@e", ""}, 1},
        {{"2", "戊", "戊", "只恢复群名", "否", "", "@@f", "16"}, 1}},
       {{"戊二", "@@e"}},
       {{"戊二", "戊二"}, {"戊", "戊"}}},
      {"a namesake without one",
       {{"6", "戊", "3", "@@f", ""}, {"5", "戊", "3", "@@e", "15"}},
       {{{"1", "戊", "戊二", "只恢复群名", "否", "", "@@e", "15"}, 1},
        {{"2", "戊", "戊", "只恢复群名", "否", "", "@@f", ""}, 1}},
       {{"戊二", "@@e"}},
       {{"戊二", "戊二"}, {"戊", "戊"}}},
      {"two groups without stable ids swap names",
       {{"5", "戊", "3", "@@e", ""}, {"6", "己", "3", "@@f", ""}},
       {{{"1", "戊", "己", "只恢复群名", "否", "", "@@e", ""}, 1},
        {{"2", "己", "戊", "只恢复群名", "否", "", "@@f", ""}, 1}},
       {{"己", "@@e"}, {"戊", "@@f"}},
       {{"己", "己"}, {"戊", "戊"}}},
  };
  base::Table& groups = app().tables.超级列表框_群列表;
  const base::Table& in_use = app().tables.超级列表框_群组_锁定群名规则;
  for (const CloseCase& c : cases) {
    SCOPED_TRACE(c.name);
    (void)groups.DeleteRowsWhere([](const base::Row& row) {
      const std::string& user_name = row.cells[base::group_list::kUserName];
      return user_name == "@@e" || user_name == "@@f";
    });
    for (const Cells& group : c.groups) groups.AppendRow(group);
    EXPECT_TRUE(base::WriteFileAtomically(file_, kOldFile));
    const std::size_t before = RenamesSeen();
    // In each other group rule file, a rule of each group under its name and stable id.
    for (const rules::RuleFamilyId id : rules::GroupRenameFamilies()) {
      if (id == rules::RuleFamilyId::kGroupLock) continue;
      const rules::RuleFamily& family = rules::GetRuleFamily(id);
      std::vector<rules::RuleRow> rows;
      for (const rules::RuleRow& lock : c.rules) {
        rules::RuleRow& rule = rows.emplace_back(rules::RuleRow{
            std::vector<std::string>(static_cast<std::size_t>(family.column_count)), 1});
        rule.cells[static_cast<std::size_t>(family.name_column)] =
            lock.cells[base::group_lock_rule::kName];
        rule.cells[static_cast<std::size_t>(family.seq_column)] =
            lock.cells[base::group_lock_rule::kSeq];
      }
      ASSERT_TRUE(rules::WriteRuleFile(family, rules::RuleFilePath(app().paths, family), rows));
    }
    // A group auto-reply dialog open across the close, with the file's rules as it listed them.
    const std::size_t dialog_opened = app().group_renames.Mark();
    const ui::RuleDialogDescription& answer_dialog =
        *ui::DescribeRuleDialog(rules::RuleFamilyId::kGroupAnswer);
    base::Table answer_list(answer_dialog.list_name, answer_dialog.list_columns);
    rules::LoadRules(app(), rules::RuleFamilyId::kGroupAnswer, rules::kLoadIntoDialogList,
                     &answer_list);

    SaveOnWorker(0, c.rules);
    {
      std::lock_guard lock(mutex_);
      std::vector<std::pair<std::string, std::string>> renames;
      for (std::size_t i = before; i < seen_.size(); ++i)
        renames.emplace_back(seen_[i].new_name, seen_[i].group);
      EXPECT_EQ(renames, c.renames);
    }
    const std::vector<rules::RuleRow> stored = Stored();
    ASSERT_EQ(stored.size(), 2u);
    const char* const owners[] = {"@@e", "@@f"};
    for (std::size_t rule = 0; rule < 2; ++rule) {
      SCOPED_TRACE(owners[rule]);
      EXPECT_EQ(std::make_pair(stored[rule].cells[base::group_lock_rule::kName],
                               stored[rule].cells[base::group_lock_rule::kTitle]),
                c.saved[rule]);
      EXPECT_EQ(in_use.GetCell(static_cast<int>(rule), base::group_lock_rule::kUserName),
                owners[rule]);
    }
    for (const rules::RuleFamilyId id : rules::GroupRenameFamilies()) {
      if (id == rules::RuleFamilyId::kGroupLock) continue;
      const rules::RuleFamily& family = rules::GetRuleFamily(id);
      SCOPED_TRACE(std::string(family.file_name));
      const std::vector<rules::RuleRow> other =
          rules::ReadRuleFile(family, rules::RuleFilePath(app().paths, family));
      const base::Table& other_in_use = app().tables.*family.table;
      ASSERT_EQ(other.size(), 2u);
      ASSERT_EQ(other_in_use.RowCount(), 2);
      for (std::size_t rule = 0; rule < 2; ++rule) {
        SCOPED_TRACE(owners[rule]);
        EXPECT_EQ(other[rule].cells[static_cast<std::size_t>(family.name_column)],
                  c.saved[rule].first);
        EXPECT_EQ(other_in_use.GetCell(static_cast<int>(rule), family.user_name_column),
                  owners[rule]);
      }
    }
    const std::vector<rules::RuleRow> answer_saved =
        ui::RulesToSave(app(), rules::RuleFamilyId::kGroupAnswer, answer_list, dialog_opened);
    ASSERT_EQ(answer_saved.size(), 2u);
    const int answer_name = rules::GetRuleFamily(rules::RuleFamilyId::kGroupAnswer).name_column;
    for (std::size_t rule = 0; rule < 2; ++rule) {
      EXPECT_EQ(answer_saved[rule].cells[static_cast<std::size_t>(answer_name)],
                c.saved[rule].first)
          << owners[rule] << " in the open dialog";
    }

    // Closed again with the rules as saved, and then the next sign-in's load.
    SaveOnWorker(0, stored);
    EXPECT_EQ(RenamesSeen(), before + c.renames.size());
    rules::LoadRules(app(), rules::RuleFamilyId::kGroupLock, rules::kLoadIntoRuleTable);
    ASSERT_EQ(in_use.RowCount(), 2);
    EXPECT_EQ(in_use.GetCell(0, base::group_lock_rule::kUserName), "@@e");
    EXPECT_EQ(in_use.GetCell(1, base::group_lock_rule::kUserName), "@@f");
  }
}

}  // namespace
