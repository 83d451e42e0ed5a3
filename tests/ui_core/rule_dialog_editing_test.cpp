/*
 * Tests the rule dialog's editing logic: ResolveTargets turns the dialog's target choice into
 * group or friend targets read through a TargetAccess, EditRules writes one rule row per target
 * into the dialog's list or overwrites the selected row, BuildRuleCells builds a rule's cell texts
 * from part descriptions, and FindSameRule with PassCheckToRuleTable carries a check from the
 * dialog list to the equal rule of the rule table. The fixture holds the main window's group and
 * friend lists and their selected rows, handed over through Access. Selections and found rules are
 * row ids, so several tests change a table between lookup and use.
 */
#include "ui/core/rule_dialog_editing.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "rule_dialog_test_support.h"
#include "ui/core/rule_dialog_description.h"

namespace {

using rules::RuleFamilyId;
using ui::ControlValues;
using ui::RuleTarget;
using Cells = std::vector<std::string>;

using rule_dialog_test::Dialog;

// Inputs of the keyword-reply dialogs: a keyword, "模糊", "文本", "随机" and the reply.
ControlValues ReplyInputs(int target_choice, std::string keyword = "你好",
                          std::string reply = "欢迎\r\n再见") {
  // Combo values carry text and index; only the target combo's index is filled, and the cases
  // below use 0 for all, 1 for the selected row and 2 for checked rows.
  return {{"组合框1", {"", target_choice}},
          {"编辑框_收到关键字", {std::move(keyword)}},
          {"组合框2", {"模糊", 1}},
          {"组合框3", {"文本", 0}},
          {"组合框4", {"随机", 1}},
          {"编辑框_回复的内容", {std::move(reply)}}};
}

// The target lists of the main window, with the rows the user has selected there.
class RuleDialogEditingTest : public ::testing::Test {
 protected:
  RuleDialogEditingTest() {
    // Group rows hold number, name, a third cell, user name and seq; a target takes name, user
    // name and seq.
    groups_.AppendRow({"1", "甲群", "10", "@@g1", "101"});
    groups_.AppendRow({"2", "乙群", "20", "@@g2", "102"});
    groups_.AppendRow({"3", "丙群", "30", "@@g3", "103"});
    // Friend list: nickname in column 1, remark name in column 2.
    friends_.AppendRow({"1", "阿甲", "老甲", "", "", "", "", "@f1", "201"});
    // 阿乙 has no remark name, so choosing checked friends, which names by remark, gives it an empty
    // name, while choosing the selected friend names by nickname.
    friends_.AppendRow({"2", "阿乙", "", "", "", "", "", "@f2", "202"});
    friends_.AppendRow({"3", "阿丙", "", "", "", "", "", "@f3", "203"});
  }

  ui::TargetAccess Access() {
    // Lists are found by control name; any other name yields nullptr.
    return {[this](std::string_view name) -> const base::Table* {
              if (name == "超级列表框_群列表") return &groups_;
              if (name == "超级列表框_好友_列表_名单") return &friends_;
              return nullptr;
            },
            [this](const base::Table& table) {
              // The selection goes out as a row id that IdOfRow makes from an index; each case
              // sets the index, with -1 for no selection.
              return rule_dialog_test::IdOfRow(
                  table, &table == &groups_ ? selected_group_ : selected_friend_);
            }};
  }
  base::Table NewList(RuleFamilyId family) {
    // A dialog list laid out with the family's own columns, so rows have room for every described
    // cell.
    return base::Table("超级列表框1", Dialog(family).list_columns);
  }

  base::Table groups_{"超级列表框_群列表", std::vector<base::Column>(5)};
  base::Table friends_{"超级列表框_好友_列表_名单", std::vector<base::Column>(9)};
  int selected_group_ = -1;
  int selected_friend_ = -1;
};

struct TargetCase {
  const char* what;
  RuleFamilyId family;
  int choice;
  std::vector<int> checked;  // rows checked in the target list
  int selected;              // row selected in the target list
  std::vector<RuleTarget> expected;
};

TEST_F(RuleDialogEditingTest, TargetsFollowTheChoice) {
  // Choice 0 lists every group but folds friends into one 全部好友 target; choice 1 gives one target,
  // all empty when nothing is selected; choice 2 gives checked rows in list order and may give
  // none; the verification family gives one empty target.
  const TargetCase cases[] = {
      {"all groups", RuleFamilyId::kGroupAnswer, 0, {}, -1,
       {{"甲群", "@@g1", "101"}, {"乙群", "@@g2", "102"}, {"丙群", "@@g3", "103"}}},
      {"selected group", RuleFamilyId::kGroupAnswer, 1, {0}, 1, {{"乙群", "@@g2", "102"}}},
      {"no group selected: a row without a group", RuleFamilyId::kGroupAnswer, 1, {}, -1,
       {{"", "", ""}}},
      {"checked groups in list order", RuleFamilyId::kGroupAnswer, 2, {2, 0}, 1,
       {{"甲群", "@@g1", "101"}, {"丙群", "@@g3", "103"}}},
      {"no group checked", RuleFamilyId::kGroupAnswer, 2, {}, 0, {}},
      {"all friends: one rule", RuleFamilyId::kFriendAnswer, 0, {1}, 1, {{"全部好友", "", ""}}},
      {"selected friend by nickname", RuleFamilyId::kFriendAnswer, 1, {}, 0,
       {{"阿甲", "@f1", "201"}}},
      {"checked friends by remark name", RuleFamilyId::kFriendAnswer, 2, {0, 1}, -1,
       {{"老甲", "@f1", "201"}, {"", "@f2", "202"}}},
      {"friend requests have no target", RuleFamilyId::kVerification, 0, {}, -1, {{}}},
  };
  for (const TargetCase& c : cases) {
    SCOPED_TRACE(c.what);
    base::Table& list = c.family == RuleFamilyId::kGroupAnswer ? groups_ : friends_;
    // Clears the previous case's checks before setting this one's.
    for (int row = 0; row < list.RowCount(); ++row) list.SetCheck(row, 0);
    for (int row : c.checked) list.SetCheck(row, 1);
    // Both selections get the same index; Access returns the one matching the table asked about.
    selected_group_ = selected_friend_ = c.selected;
    EXPECT_EQ(ui::ResolveTargets(Dialog(c.family), ReplyInputs(c.choice), Access()), c.expected);
  }
}

// The group list is refilled and trimmed by workers: the selected group is the one the user
// chose, or none when it has gone, never the row that has taken its place.
TEST_F(RuleDialogEditingTest, SelectedGroupIsTheOneChosenOrNone) {
  struct Case {
    const char* what;
    std::function<void(base::Table&)> meanwhile;
    std::vector<RuleTarget> expected;
  };
  // The inserted row moves 乙群 to index 2 but its id still names it; deletion and refill drop that
  // id, giving no target at all, unlike the single empty target of an unselected choice.
  const Case cases[] = {
      {"a group inserted above", [](base::Table& g) { g.InsertFilledRow(0, {"0", "新群"}); },
       {{"乙群", "@@g2", "102"}}},
      {"the selected group deleted", [](base::Table& g) { g.DeleteRow(1); }, {}},
      {"the list refilled", [](base::Table& g) { g.ReplaceAllRows({{"1", "丁群", "9", "@@g4"}}); },
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    groups_.ReplaceAllRows({{"1", "甲群", "10", "@@g1", "101"},
                            {"2", "乙群", "20", "@@g2", "102"},
                            {"3", "丙群", "30", "@@g3", "103"}});
    // Row 1 is 乙群, held by id as the window would hold it.
    const base::RowId chosen = groups_.GetRow(1)->id;
    ui::TargetAccess access = Access();
    // The worker's change lands after the window has read the user's selection.
    access.selected_row = [&](const base::Table&) {
      c.meanwhile(groups_);
      return chosen;
    };
    EXPECT_EQ(ui::ResolveTargets(Dialog(RuleFamilyId::kGroupAnswer), ReplyInputs(1), access),
              c.expected);
  }
}

TEST_F(RuleDialogEditingTest, AddingWritesOneCheckedRowPerTarget) {
  base::Table list = NewList(RuleFamilyId::kGroupAnswer);
  // Choice 0 with three groups makes three rows; the false argument is the signed-in state, which
  // stops editing only when the description sets needs_sign_in.
  const ui::EditResult result = ui::EditRules(Dialog(RuleFamilyId::kGroupAnswer), ReplyInputs(0),
                                              Access(), ui::kAddRule, false, list, -1);

  // An empty focus means no required box was empty; last_row is the index of the last row written.
  EXPECT_EQ(result.focus, "");
  EXPECT_EQ(result.last_row, 2);
  ASSERT_EQ(list.RowCount(), 3);
  // Columns run number, group name, keyword, match, type, reply, fixed choice, user name and seq;
  // the CRLF in the reply is stored as <br/>.
  EXPECT_EQ(list.GetRow(0)->cells,
            (Cells{"1", "甲群", "你好", "模糊", "文本", "欢迎<br/>再见", "随机", "@@g1", "101"}));
  EXPECT_EQ(list.GetRow(2)->cells,
            (Cells{"3", "丙群", "你好", "模糊", "文本", "欢迎<br/>再见", "随机", "@@g3", "103"}));
  for (int row = 0; row < 3; ++row) EXPECT_EQ(list.GetCheck(row), 1);
}

TEST_F(RuleDialogEditingTest, AddedRowsNumberOnFromTheListsLastRow) {
  base::Table list = NewList(RuleFamilyId::kFriendAnswer);
  list.AppendRow({"1", "旧"});
  list.AppendRow({"3", "旧"});  // numbers kept after an earlier deletion
  // Choice 0 adds one 全部好友 row; it is numbered 3, the same as the row above, so numbering does not
  // continue from that row's own number.
  ui::EditRules(Dialog(RuleFamilyId::kFriendAnswer), ReplyInputs(0), Access(), ui::kAddRule, false,
                list, -1);
  ASSERT_EQ(list.RowCount(), 3);
  EXPECT_EQ(list.GetCell(2, 0), "3");
  EXPECT_EQ(list.GetCell(2, 1), "全部好友");
}

TEST_F(RuleDialogEditingTest, ChangingOverwritesTheSelectedRowWithTheLastTarget) {
  base::Table list = NewList(RuleFamilyId::kGroupAnswer);
  // Rows start unchecked, so a check on row 1 afterwards comes from the change.
  list.AppendRow({"1", "一", "k1"}, 0);
  list.AppendRow({"7", "二", "k2"}, 0);
  list.AppendRow({"3", "三", "k3"}, 0);
  // With choice 2 both checked groups resolve, and the changed row takes the last of them, 乙群.
  groups_.SetCheck(0, 1);
  groups_.SetCheck(1, 1);

  const ui::EditResult result =
      ui::EditRules(Dialog(RuleFamilyId::kGroupAnswer), ReplyInputs(2, "新"), Access(),
                    ui::kChangeRule, false, list, 1);

  EXPECT_EQ(result.last_row, 1);
  ASSERT_EQ(list.RowCount(), 3);
  // The number stays: only the rule's fields change.
  EXPECT_EQ(list.GetRow(1)->cells,
            (Cells{"7", "乙群", "新", "模糊", "文本", "欢迎<br/>再见", "随机", "@@g2", "102"}));
  EXPECT_EQ(list.GetCheck(1), 1);
  EXPECT_EQ(list.GetCell(0, 2), "k1");
  EXPECT_EQ(list.GetCell(2, 2), "k3");
  // The untouched rows keep their cells and checks.
  EXPECT_EQ(list.GetCheck(0), 0);
}

TEST_F(RuleDialogEditingTest, ChangingWithoutASelectedRuleChangesNothing) {
  base::Table list = NewList(RuleFamilyId::kGroupAnswer);
  list.AppendRow({"1", "一", "k1"}, 0);
  const ui::EditResult result = ui::EditRules(Dialog(RuleFamilyId::kGroupAnswer), ReplyInputs(0),
                                              Access(), ui::kChangeRule, false, list, -1);
  // With no selected row (-1) nothing is written and last_row stays -1.
  EXPECT_EQ(result.last_row, -1);
  // Appending three cells padded the row to the list's nine columns.
  EXPECT_EQ(list.GetRow(0)->cells, (Cells{"1", "一", "k1", "", "", "", "", "", ""}));
  EXPECT_EQ(list.GetCheck(0), 0);
}

struct RequiredCase {
  const char* what;
  RuleFamilyId family;
  ControlValues values;
  std::string focus;
};

TEST_F(RuleDialogEditingTest, FirstEmptyRequiredBoxGetsTheFocusAndNothingIsWritten) {
  // The keyword box is checked before the reply box, so with both empty the keyword box gets the
  // focus.
  const RequiredCase cases[] = {
      {"no keyword", RuleFamilyId::kGroupAnswer, ReplyInputs(0, ""), "编辑框_收到关键字"},
      {"no reply", RuleFamilyId::kGroupAnswer, ReplyInputs(0, "k", ""), "编辑框_回复的内容"},
      {"neither", RuleFamilyId::kFriendAnswer, ReplyInputs(0, "", ""), "编辑框_收到关键字"},
      {"no request text",
       RuleFamilyId::kVerification,
       {{"编辑框1", {""}}, {"组合框2", {"通过验证", 0}}, {"编辑框2", {"不回复"}}},
       "编辑框1"},
      {"no request reply",
       RuleFamilyId::kVerification,
       {{"编辑框1", {"我是"}}, {"组合框2", {"通过并回复", 1}}, {"编辑框2", {""}}},
       "编辑框2"},
  };
  for (const RequiredCase& c : cases) {
    SCOPED_TRACE(c.what);
    base::Table list = NewList(c.family);
    const ui::EditResult result =
        ui::EditRules(Dialog(c.family), c.values, Access(), ui::kAddRule, true, list, -1);
    EXPECT_EQ(result.focus, c.focus);
    // Even signed in and with targets, the list gains nothing when a required box is empty.
    EXPECT_EQ(list.RowCount(), 0);
  }
}

TEST_F(RuleDialogEditingTest, RequestRuleTakesTheTextsAsTyped) {
  base::Table list = NewList(RuleFamilyId::kVerification);
  const ControlValues values = {
      {"组合框1", {"收到指定内容", 1}},
      {"编辑框1", {"我是小明"}},
      {"组合框2", {"通过并回复", 1}},
      {"编辑框2", {"你好<br/>欢迎"}},
  };
  ui::EditRules(Dialog(RuleFamilyId::kVerification), values, Access(), ui::kAddRule, false, list,
                -1);
  ASSERT_EQ(list.RowCount(), 1);
  // The request text and a reply already holding <br/> are stored unchanged; 组合框1 writes no
  // column, and 组合框2 contributes its item text.
  EXPECT_EQ(list.GetRow(0)->cells, (Cells{"1", "我是小明", "通过并回复", "你好<br/>欢迎"}));
  EXPECT_EQ(list.GetCheck(0), 1);
}

TEST_F(RuleDialogEditingTest, SignInGateStopsEditingWhileSignedOut) {
  ui::RuleDialogDescription gated = Dialog(RuleFamilyId::kGroupAnswer);
  gated.needs_sign_in = true;
  base::Table list = NewList(RuleFamilyId::kGroupAnswer);
  ui::EditRules(gated, ReplyInputs(0), Access(), ui::kAddRule, false, list, -1);
  EXPECT_EQ(list.RowCount(), 0);
  // Signed in, the same call writes one row per group.
  ui::EditRules(gated, ReplyInputs(0), Access(), ui::kAddRule, true, list, -1);
  EXPECT_EQ(list.RowCount(), 3);
}

TEST(RuleCellsTest, PartsMakeTheStoredTexts) {
  ui::RuleDialogDescription dialog;
  dialog.list_columns.resize(6);
  using P = ui::PartKind;
  // Column 0 is left undescribed and stays empty; column 1 joins an index, a literal colon and a
  // text; 2 turns an index into an hour; 3 maps an index through a list; 4 and 5 apply two
  // line-break forms to one text.
  dialog.cells = {
      {1, {{P::kIndex, "组合框2"}, {P::kLiteral, ":"}, {P::kText, "编辑框1"}}},
      {2, {{P::kHourOfIndex, "组合框2"}}},
      {3, {{P::kMappedIndex, "组合框3", rules::FieldForm::kAsTyped, {"否", "是"}}}},
      {4, {{P::kText, "编辑框3", rules::FieldForm::kBreaksAsBrBlank}}},
      {5, {{P::kText, "编辑框3"}}},
  };
  struct Case {
    int hour;
    std::string minute;
    int notice;
    Cells expected;
  };
  // Index 9 gives hour "9" while index 0 gives " 24" with a leading blank; notice 1 maps to 是 and
  // 0 to 否; kBreaksAsBrBlank turns the newline into "<br/> " while the default keeps it.
  const Case cases[] = {
      {9, "5", 1, {"", "9:5", "9", "是", "a<br/> b", "a\nb"}},
      {0, "07", 0, {"", "0:07", " 24", "否", "a<br/> b", "a\nb"}},
  };
  for (const Case& c : cases) {
    const ControlValues values = {{"组合框2", {"", c.hour}},
                                  {"编辑框1", {c.minute}},
                                  {"组合框3", {"", c.notice}},
                                  {"编辑框3", {"a\nb"}}};
    // No targets are passed, as no part reads one.
    EXPECT_EQ(ui::BuildRuleCells(dialog, values, {}), c.expected) << c.hour;
  }
}

// The friend dialog passes a clicked rule's check to the same rule of the rule table, found by
// its fields rather than its position, which deletions in the dialog shift.
class SameRuleTest : public ::testing::Test {
 protected:
  SameRuleTest() {
    // Both tables get the same four checked rules with b twice, so equal rules must be told apart
    // by their order.
    for (const char* keyword : {"a", "b", "c", "b"}) {
      rules_.AppendRow({"", "全部好友", keyword}, 1);
      list_.AppendRow({"", "全部好友", keyword}, 1);
    }
  }
  std::vector<base::Column> columns_ = std::vector<base::Column>(9);
  base::Table rules_{"超级列表框_好友_回复规则", columns_};
  base::Table list_{"超级列表框1", columns_};
};

TEST_F(SameRuleTest, FoundByFieldsAfterADeletion) {
  list_.DeleteRow(0);  // the dialog now shows b, c, b
  list_.SetCheck(1, 0);
  // Dialog row 1 is now c, matched at rule-table row 2; true reports that a match was found.
  EXPECT_TRUE(ui::PassCheckToRuleTable(list_, 1, rules_));
  EXPECT_EQ(rules_.GetCheck(2), 0);  // c
  EXPECT_EQ(rules_.GetCheck(0), 1);  // a, which the bare index would have hit
  EXPECT_EQ(rules_.GetCheck(1), 1);
}

TEST_F(SameRuleTest, EqualRulesMatchInTurn) {
  list_.SetCheck(3, 0);  // the second "b"
  // Equal rules pair up in order: the dialog's first b with the table's first, the second with the
  // second.
  EXPECT_EQ(ui::FindSameRule(list_, 1, rules_), rules_.GetRow(1)->id);
  EXPECT_EQ(ui::FindSameRule(list_, 3, rules_), rules_.GetRow(3)->id);
  EXPECT_TRUE(ui::PassCheckToRuleTable(list_, 3, rules_));
  EXPECT_EQ(rules_.GetCheck(3), 0);
  EXPECT_EQ(rules_.GetCheck(1), 1);
}

// The rule table is refilled by workers while the dialog is open: the rule found keeps naming
// that rule, and one that has gone names nothing.
TEST_F(SameRuleTest, FoundRuleStaysThatRuleWhileTheTableChanges) {
  struct Case {
    const char* what;
    std::function<void(base::Table&)> meanwhile;
    std::vector<int> checks;  // of the rule table afterwards
  };
  // After an insert c sits at index 3 and after deleting a at index 1, yet the id still finds it;
  // a refill gives every row a new id, so the found one names nothing and all checks stay 1.
  const Case cases[] = {
      {"a rule inserted above", [](base::Table& t) { t.InsertFilledRow(0, {"", "全部好友", "z"}, 1); },
       {1, 1, 1, 0, 1}},
      {"a rule above deleted", [](base::Table& t) { t.DeleteRow(0); }, {1, 0, 1}},
      {"the table refilled", [](base::Table& t) {
         t.ReplaceAllRows({{"", "全部好友", "b"}, {"", "全部好友", "c"}, {"", "全部好友", "a"}},
                          {1, 1, 1});
       },
       {1, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rules_.ReplaceAllRows({{"", "全部好友", "a"}, {"", "全部好友", "b"}, {"", "全部好友", "c"},
                           {"", "全部好友", "b"}},
                          {1, 1, 1, 1});
    list_.SetCheck(2, 0);  // "c" unchecked in the dialog
    // The id is taken before the table changes, as the open dialog would hold it.
    const auto found = ui::FindSameRule(list_, 2, rules_);
    c.meanwhile(rules_);
    rules_.SetCheckById(found, list_.GetCheck(2));
    std::vector<int> checks;
    for (int row = 0; row < rules_.RowCount(); ++row) checks.push_back(rules_.GetCheck(row));
    EXPECT_EQ(checks, c.checks);
  }
}

TEST_F(SameRuleTest, NoMatchChangesNothing) {
  list_.AppendRow({"", "全部好友", "new"}, 0);
  // A rule with no equal in the table and a -1 row both report false.
  EXPECT_FALSE(ui::PassCheckToRuleTable(list_, 4, rules_));
  EXPECT_FALSE(ui::PassCheckToRuleTable(list_, -1, rules_));
  for (int row = 0; row < rules_.RowCount(); ++row) EXPECT_EQ(rules_.GetCheck(row), 1);
}

}  // namespace
