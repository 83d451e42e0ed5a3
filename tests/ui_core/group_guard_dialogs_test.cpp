/*
 * Drives EditRules for the four group guard dialogs (flood, advertisement, group name lock and
 * member count lock) against a fixture that supplies a small group list in place of the main
 * window's. Each case fills the dialog's controls and picks a selected group through the fixture.
 * It then checks the rule row written, the message and focus given for bad input, the order rows
 * take when several groups are targeted, and which dialogs write while signed out. The last two
 * tests save a flood rule to its rule file and load it, then check that the rule engine removes or
 * spares members as that rule says.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rule_dialog_test_support.h"
#include "rules/group_harass_rules.h"
#include "rules/group_rules_fixture.h"
#include "rules/rule_file.h"
#include "rules/rule_loaders.h"
#include "ui/core/rule_dialog_editing.h"
#include "ui/core/rule_dialog_guards.h"

namespace {

using ui::ControlValues;
using ui::RuleDialogDescription;
using Cells = std::vector<std::string>;

// The group list of the main window: 甲群 and 乙群 bound, 丙群 without a user name (yet).
class GroupGuardDialogsTest : public ::testing::Test {
 protected:
  // The fourth cell (user name) and fifth (id) reappear at the end of each written rule. The third
  // group's empty user name lets the tests target a group that has none.
  GroupGuardDialogsTest() {
    groups_.AppendRow({"1", "甲群", "10", "@@g1", "101"});
    groups_.AppendRow({"2", "乙群", "20", "@@g2", "102"});
    groups_.AppendRow({"3", "丙群", "30", "", "103"});
  }
  // The first lookup serves the group table only under its list name, and null for any other name.
  // The second hands the table and selected_group_ to IdOfRow, so a case chooses its target just
  // by setting that field.
  ui::TargetAccess Access() {
    return {[this](std::string_view name) -> const base::Table* {
              return name == "超级列表框_群列表" ? &groups_ : nullptr;
            },
            [this](const base::Table& table) {
              return rule_dialog_test::IdOfRow(table, selected_group_);
            }};
  }
  base::Table List(const RuleDialogDescription& dialog) {
    return base::Table("超级列表框1", dialog.list_columns);
  }
  // Defaults to signed in with no rule selected in the dialog list (-1), as the adding cases use
  // it.
  ui::EditResult Edit(const RuleDialogDescription& dialog, const ControlValues& values, int mode,
                      base::Table& list, bool signed_in = true, int selected = -1) {
    return ui::EditRules(dialog, values, Access(), mode, signed_in, list, selected);
  }

  base::Table groups_{"超级列表框_群列表", std::vector<base::Column>(5)};
  // -1 means no group is selected.
  int selected_group_ = -1;
};

// The inputs of each dialog, on its first target choice (the selected group).
ControlValues FloodInputs() {
  return {{"组合框_监控的群", {"监控选中群", 0}},
          {"组合框_类型", {"按内容行数", 1}},
          {"编辑框1", {"1"}},
          {"编辑框2", {"30"}},
          {"组合框_处理方式", {"只移出群", 1}},
          {"编辑框3", {"{name} 刷屏"}}};
}
ControlValues AdInputs() {
  return {{"组合框_监控的群", {"监控选中群", 0}},
          {"编辑框_关键字", {"出现的关键字"}},
          {"组合框_处理方式", {"移除加黑", 0}},
          {"编辑框_提示语", {"已移出\r\n{name}"}}};
}
ControlValues NameLockInputs() {
  return {{"组合框1", {"锁定选中群", 0}},
          {"编辑框1", {"甲群官方"}},
          {"组合框2", {"恢复并移出", 1}},
          {"组合框3", {"不作提示", 0}},
          {"编辑框2", {"别改群名\n{name}"}}};
}
ControlValues MemberLockInputs() {
  return {{"组合框1", {"锁定选中群", 0}}, {"组合框2", {"锁定成员数", 1}}, {"编辑框1", {"50"}},
          {"组合框4", {"以上都移出", 2}}, {"组合框3", {"群内提示", 1}},   {"编辑框2", {"满员了"}}};
}

// The inputs with one box's text changed.
ControlValues With(ControlValues values, const std::string& box, const std::string& text) {
  // Only the text is replaced; the box's combo index, if any, stays as given.
  values[box].text = text;
  return values;
}

struct RowCase {
  const char* what;
  RuleDialogDescription dialog;
  ControlValues inputs;
  int selected_group;
  Cells row;  // -1 selected group: what is written without one (nothing for an empty row)
  const char* says = "";   // what the dialog says of the box it gives the focus
  const char* focus = "";  // that box
};

TEST_F(GroupGuardDialogsTest, RowsAsTheEngineReadsThem) {
  // Choices appear in the row in the engine's words: flood type 按内容行数 becomes 按行, prompt 不作提示
  // becomes 否 and 群内提示 becomes 是. A CRLF or LF in a message becomes <br/>. The name lock alone
  // writes a row with no selected group, leaving name, user name and id empty. Flood and
  // advertisement write nothing then, and flood also writes nothing for a group with no user name.
  const RowCase cases[] = {
      {"flood by lines",
       ui::GroupFloodGuardDialog(),
       FloodInputs(),
       0,
       {"1", "甲群", "按行", "1", "30", "只移出群", "{name} 刷屏", "@@g1", "101"}},
      {"advertisement, keyword left as it was",
       ui::GroupAdFilterDialog(),
       AdInputs(),
       1,
       {"1", "乙群", "出现的关键字", "移除加黑", "已移出<br/>{name}", "@@g2", "102"}},
      {"name lock",
       ui::GroupNameLockDialog(),
       NameLockInputs(),
       0,
       {"1", "甲群", "甲群官方", "恢复并移出", "否", "别改群名<br/>{name}", "@@g1", "101"}},
      {"name lock without a group",
       ui::GroupNameLockDialog(),
       NameLockInputs(),
       -1,
       {"1", "", "甲群官方", "恢复并移出", "否", "别改群名<br/>{name}", "", ""}},
      {"member count",
       ui::MemberLockDialog(),
       MemberLockInputs(),
       0,
       {"1", "甲群", "锁定成员数", "50", "以上都移出", "是", "满员了", "@@g1", "101"}},
      {"flood without a selected group", ui::GroupFloodGuardDialog(), FloodInputs(), -1, {}},
      {"flood on a group without a user name", ui::GroupFloodGuardDialog(), FloodInputs(), 2, {}},
      {"advertisement without a selected group", ui::GroupAdFilterDialog(), AdInputs(), -1, {}},
      // A count or limit that is no plain number is refused: read as 0, it removed everyone.
      {"flood count left empty",
       ui::GroupFloodGuardDialog(),
       With(FloodInputs(), "编辑框2", ""),
       0,
       {},
       "出现数量请填写数字",
       "编辑框2"},
      {"flood count in full-width digits",
       ui::GroupFloodGuardDialog(),
       With(FloodInputs(), "编辑框2", "３０"),
       0,
       {},
       "出现数量请填写数字",
       "编辑框2"},
      {"member limit left empty",
       ui::MemberLockDialog(),
       With(MemberLockInputs(), "编辑框1", ""),
       0,
       {},
       "锁定成员数请填写数字",
       "编辑框1"},
      {"member limit in words",
       ui::MemberLockDialog(),
       With(MemberLockInputs(), "编辑框1", "五十"),
       0,
       {},
       "锁定成员数请填写数字",
       "编辑框1"},
      {"name lock without a name",
       ui::GroupNameLockDialog(),
       With(NameLockInputs(), "编辑框1", ""),
       0,
       {},
       "锁定的群名称不能为空！",
       "编辑框1"},
      {"name lock named by blanks",
       ui::GroupNameLockDialog(),
       With(NameLockInputs(), "编辑框1", " \t "),
       0,
       {},
       "锁定的群名称不能为空！",
       "编辑框1"},
  };
  for (const RowCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from its own selected group and an empty list, so rows never carry over
    // between cases.
    selected_group_ = c.selected_group;
    base::Table list = List(c.dialog);
    const ui::EditResult result = Edit(c.dialog, c.inputs, ui::kAddRule, list);
    EXPECT_EQ(result.problem, c.says);
    EXPECT_EQ(result.focus, c.focus);
    // A refused or target-less case must leave the list empty; a passing one adds exactly one
    // checked row.
    ASSERT_EQ(list.RowCount(), c.row.empty() ? 0 : 1);
    if (c.row.empty()) continue;
    EXPECT_EQ(list.GetRow(0)->cells, c.row);
    EXPECT_EQ(list.GetCheck(0), 1);
  }
}

TEST_F(GroupGuardDialogsTest, TargetsInGroupListOrder) {
  // Rows 0 and 2 (甲群 and 丙群) are checked, row 1 is not.
  groups_.SetCheck(0, 1);
  groups_.SetCheck(2, 1);
  struct Case {
    RuleDialogDescription dialog;
    ControlValues inputs;
    const char* combo;
  };
  const Case cases[] = {{ui::GroupFloodGuardDialog(), FloodInputs(), "组合框_监控的群"},
                        {ui::MemberLockDialog(), MemberLockInputs(), "组合框1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dialog.window_name);
    base::Table list = List(c.dialog);
    ControlValues inputs = c.inputs;
    // Index 1 targets the checked groups: one row each for 甲群 and 丙群, in list order.
    inputs[c.combo].index = 1;  // checked groups
    Edit(c.dialog, inputs, ui::kAddRule, list);
    // Index 2 targets every group, including 丙群 with no user name, and appends three rows after
    // the first two. Numbering continues, so the fifth row is numbered 5.
    inputs[c.combo].index = 2;  // all groups
    Edit(c.dialog, inputs, ui::kAddRule, list);
    Cells names;
    for (const base::Row& row : list.GetAllRows()) names.push_back(row.cells[1]);
    EXPECT_EQ(names, (Cells{"甲群", "丙群", "甲群", "乙群", "丙群"}));
    EXPECT_EQ(list.GetCell(4, 0), "5");
  }
}

// Flood protection may be set up while signed out; the other three guards wait for a sign-in.
TEST_F(GroupGuardDialogsTest, SignedOutOnlyTheFloodGuardWrites) {
  // A group is selected so that only the sign-in state can keep a row from being written.
  selected_group_ = 0;
  const std::pair<RuleDialogDescription, ControlValues> dialogs[] = {
      {ui::GroupFloodGuardDialog(), FloodInputs()},
      {ui::GroupAdFilterDialog(), AdInputs()},
      {ui::GroupNameLockDialog(), NameLockInputs()},
      {ui::MemberLockDialog(), MemberLockInputs()}};
  for (const auto& [dialog, inputs] : dialogs) {
    SCOPED_TRACE(dialog.window_name);
    base::Table list = List(dialog);
    Edit(dialog, inputs, ui::kAddRule, list, /*signed_in=*/false);
    EXPECT_EQ(list.RowCount(), dialog.window_name == "GroupFloodGuardRulesWindow" ? 1 : 0);
  }
}

// Changing a lock rule renumbers it by its place and leaves it the selected rule.
TEST_F(GroupGuardDialogsTest, ChangedLockRuleIsRenumberedAndSelected) {
  const RuleDialogDescription dialog = ui::GroupNameLockDialog();
  base::Table list = List(dialog);
  // The second rule carries number 7 and is unchecked, so the change must both renumber it to its
  // place, 2, and check it.
  list.AppendRow({"1", "甲群", "甲", "只恢复群名", "是", "", "@@g1", "101"}, 1);
  list.AppendRow({"7", "乙群", "乙", "只恢复群名", "是", "", "@@g2", "102"}, 0);
  selected_group_ = 0;
  const ui::EditResult result = Edit(dialog, NameLockInputs(), ui::kChangeRule, list,
                                     /*signed_in=*/true, /*selected=*/1);
  // last_row names the written row, and the description asks the dialog to select it.
  EXPECT_EQ(result.last_row, 1);
  EXPECT_TRUE(dialog.select_written_row);
  EXPECT_EQ(list.GetRow(1)->cells, (Cells{"2", "甲群", "甲群官方", "恢复并移出", "否",
                                          "别改群名<br/>{name}", "@@g1", "101"}));
  EXPECT_EQ(list.GetCheck(1), 1);
}

// A flood rule made in the dialog, saved and loaded, is the rule the engine acts on.
class FloodRuleFromTheDialogTest : public rules_testing::GroupRulesFixture {};

// With a count of 2 in 编辑框2, a message of two <br/>-separated lines is left alone. One of three
// lines gets its sender removed from @@g1, and the prompt is sent with {name} replaced by the
// member's name.
TEST_F(FloodRuleFromTheDialogTest, LineRuleRemovesTheFlooder) {
  const RuleDialogDescription dialog = ui::GroupFloodGuardDialog();
  base::Table list("超级列表框1", dialog.list_columns);
  ControlValues inputs = FloodInputs();
  inputs["编辑框2"].text = "2";
  inputs["编辑框3"].text = "{name}刷屏";
  // Targets row 0 of the application's group list, which the fixture fills. The list is written
  // while signed out, which the flood dialog allows.
  const ui::TargetAccess access{
      [this](std::string_view) -> const base::Table* { return &app().tables.超级列表框_群列表; },
      [](const base::Table& table) { return rule_dialog_test::IdOfRow(table, 0); }};
  ui::EditRules(dialog, inputs, access, ui::kAddRule, /*signed_in=*/false, list, -1);
  const rules::RuleFamily& family = rules::GetRuleFamily(rules::RuleFamilyId::kGroupHarass);
  // Writing and then loading with kLoadIntoRuleTable is what puts the rule in front of
  // ApplyGroupHarassRules.
  ASSERT_TRUE(rules::WriteRuleTable(family, rules::RuleFilePath(app().paths, family), list));
  rules::LoadGroupHarassRules(app(), rules::kLoadIntoRuleTable);

  webclient::WebClient client = engine.Client();
  rules::ApplyGroupHarassRules(client, ListMessage("@m5", "成员5", "一<br/>二"));
  EXPECT_TRUE(Removals().empty());
  rules::ApplyGroupHarassRules(client, ListMessage("@m6", "成员6", "一<br/>二<br/>三"));
  EXPECT_EQ(Removals(), (std::vector<std::string>{"@m6 in @@g1"}));
  EXPECT_EQ(SentTexts(), (std::vector<std::string>{"成员6刷屏"}));
}

// Guard rules stored by hand (or by an older version) with a count or limit that is no number:
// the load says so once, and the engine removes nobody for them.
TEST_F(FloodRuleFromTheDialogTest, StoredCountThatIsNoNumberRemovesNobody) {
  const struct {
    std::string number;
    bool logged;
  } cases[] = {{"", true}, {"３０", true}, {"abc", true}, {"2", false}};
  const rules::RuleFamily& family = rules::GetRuleFamily(rules::RuleFamilyId::kGroupHarass);
  webclient::WebClient client = engine.Client();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    base::Table stored("超级列表框1", ui::GroupFloodGuardDialog().list_columns);
    stored.AppendRow({"1", "读书会", "按行", "1", c.number, "只移出群", "{name}刷屏", "", "7001"},
                     1);
    ASSERT_TRUE(rules::WriteRuleTable(family, rules::RuleFilePath(app().paths, family), stored));
    // Only the lines this load adds are compared, with their time part removed.
    const std::size_t log_before = LogLines().size();
    rules::LoadGroupHarassRules(app(), rules::kLoadIntoRuleTable);
    std::vector<std::string> load_log = LogLines();
    load_log.erase(load_log.begin(), load_log.begin() + static_cast<std::ptrdiff_t>(log_before));
    for (std::string& line : load_log) line = rules_testing::WithoutTime(line);
    EXPECT_EQ(load_log, c.logged
                            ? std::vector<std::string>{"规则文件 GroupHarass.ini 第1条的出现数量“" +
                                                       c.number + "”不是数字，该规则不起作用 "}
                            : std::vector<std::string>{});

    // Cleared so that Removals sees only what this apply does.
    server.ClearRequests();
    rules::ApplyGroupHarassRules(client, ListMessage("@m6", "成员6", "一<br/>二<br/>三"));
    EXPECT_EQ(Removals(),
              c.logged ? std::vector<std::string>{} : std::vector<std::string>{"@m6 in @@g1"});
  }
}

}  // namespace
