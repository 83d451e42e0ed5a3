/*
 * Tests the rule-editing layer behind the transfer, invitation and chat-command dialogs. It covers
 * the group picker search, and how ui::EditRules turns control values and target tables into rows
 * of a rule list. The fixture gives EditRules three tables through a TargetAccess. Its first
 * function finds a table by control name. Its second yields the id of the row the test marked,
 * using picked_ for the picker and selected_ for the others. Each test builds a fresh list with
 * the dialog's own columns and checks the cells written, the focus and problem returned for bad
 * input, and the renumbering of changed rows. The last test checks every command listed in the
 * chat-command help text against rules::ReadChatCommand.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rule_dialog_test_support.h"
#include "rules/chat_command_replies.h"
#include "ui/core/group_picker_search.h"
#include "ui/core/rule_dialog_description.h"
#include "ui/core/rule_dialog_editing.h"

namespace {

using rules::RuleFamilyId;
using ui::ControlValues;
using Cells = std::vector<std::string>;

using rule_dialog_test::Dialog;

// Wraps each cell vector in a base::Row, so the search receives rows shaped like a table's.
std::vector<base::Row> GroupRows(const std::vector<Cells>& cells) {
  std::vector<base::Row> rows;
  for (const Cells& row : cells) rows.push_back({.cells = row});
  return rows;
}

// One picker search: the column to look in, the text, and the rows expected back in order.
struct SearchCase {
  const char* what;
  int column;
  std::string text;
  std::vector<Cells> expected;
};

TEST(GroupPickerSearchTest, WholeCellsMatchAndEachGroupComesOnce) {
  // The fourth row repeats the first group, with the same name, count, user name and id. The first
  // row has a sixth cell and the last row has only three.
  const std::vector<base::Row> groups = GroupRows({
      {"1", "交流群", "100", "@@g1", "101", "more"},
      {"2", "售后群", "20", "@@g2", "102"},
      {"11", "交流群", "30", "@@g3", "103"},
      {"4", "交流群", "100", "@@g1", "101"},  // the first group listed again
      {"5", "", "7", "@@g5", "105"},
      {"6", "Abc", "7"},
  });
  // The expected rows always have five cells: the first row's extra "more" is dropped and the
  // three-cell row is padded with empty strings. Matching is on the whole cell and is
  // case-sensitive, so "1" misses "11" and "交流" finds nothing. The repeat numbered 4 is not
  // returned, so the first listing of the group wins. A negative column matches nothing.
  const SearchCase cases[] = {
      {"two groups of one name",
       1,
       "交流群",
       {{"1", "交流群", "100", "@@g1", "101"}, {"11", "交流群", "30", "@@g3", "103"}}},
      {"a number is not part of another", 0, "1", {{"1", "交流群", "100", "@@g1", "101"}}},
      {"member count", 2, "7", {{"5", "", "7", "@@g5", "105"}, {"6", "Abc", "7", "", ""}}},
      {"part of a name finds nothing", 1, "交流", {}},
      {"case counts", 1, "abc", {}},
      {"an empty text finds empty cells", 1, "", {{"5", "", "7", "@@g5", "105"}}},
      {"no such column", -1, "交流群", {}},
  };
  for (const SearchCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ui::SearchGroupsForPicker(groups, c.column, c.text), c.expected);
  }
}

// The tables the dialogs take targets from: the main window's group and friend lists and the
// invitation dialog's own picker.
class TransferRuleDialogsTest : public ::testing::Test {
 protected:
  // Three groups, each with number, name, member count, user name and id. The friends have nine
  // columns, with the user name at index 7 and the id at 8. The picker starts empty.
  TransferRuleDialogsTest() {
    for (const Cells& row :
         {Cells{"1", "甲群", "10", "@@g1", "101"}, Cells{"2", "乙群", "20", "@@g2", "102"},
          Cells{"3", "丙群", "30", "@@g3", "103"}}) {
      groups_.AppendRow(row);
    }
    friends_.AppendRow({"1", "阿甲", "老甲", "", "", "", "", "@f1", "201"});
    friends_.AppendRow({"2", "阿乙", "", "", "", "", "", "@f2", "202"});
  }

  // An unknown control name gives nullptr. The id function tells the picker apart by address,
  // passing picked_ for it and selected_ for the other tables, where -1 means nothing is marked.
  ui::TargetAccess Access() {
    return {[this](std::string_view name) -> const base::Table* {
              if (name == "超级列表框_群列表") return &groups_;
              if (name == "超级列表框_好友_列表_名单") return &friends_;
              if (name == "超级列表框1") return &picker_;
              return nullptr;
            },
            [this](const base::Table& table) {
              return rule_dialog_test::IdOfRow(table, &table == &picker_ ? picked_ : selected_);
            }};
  }
  // An empty rule list named "rules", with the columns the dialog description gives for its list.
  base::Table NewList(RuleFamilyId family) {
    return base::Table("rules", Dialog(family).list_columns);
  }
  base::Table groups_{"超级列表框_群列表", std::vector<base::Column>(5)};
  base::Table friends_{"超级列表框_好友_列表_名单", std::vector<base::Column>(9)};
  base::Table picker_{"超级列表框1", std::vector<base::Column>(5)};
  int selected_ = -1;  // in the main-window lists
  int picked_ = -1;    // in the picker
};

// Control values for the transfer-answer dialog. The first two edit boxes hold the amounts, 组合框1
// holds the reply type (index 0 for text, any other for an image), 组合框2 is fixed at index 1, and
// 编辑框3 holds the reply. The default reply contains a CRLF.
ControlValues AnswerInputs(std::string minimum, std::string maximum, int type,
                           std::string reply = "谢谢\r\n老板") {
  return {{"编辑框1", {std::move(minimum)}},
          {"编辑框2", {std::move(maximum)}},
          {"组合框1", {type == 0 ? "回复文本" : "回复图片", type}},
          {"组合框2", {"随机", 1}},
          {"编辑框3", {std::move(reply)}}};
}

TEST_F(TransferRuleDialogsTest, TransferReplyRows) {
  const auto& dialog = Dialog(RuleFamilyId::kTransferAnswer);
  base::Table list = NewList(RuleFamilyId::kTransferAnswer);
  // Expected in row 0: the number "1", the range "0.5 - 2", the short type "文本" rather than the
  // combo text, the mode, and the reply with its CRLF shown as "<br/> ".
  ui::EditRules(dialog, AnswerInputs("0.5", "2", 0), Access(), ui::kAddRule, false, list, -1);
  // The amounts are taken as typed, not compared; an empty reply is a rule too.
  ui::EditRules(dialog, AnswerInputs("9", "1", 1, "请选择图片保存的文件夹"), Access(), ui::kAddRule,
                false, list, -1);
  ui::EditRules(dialog, AnswerInputs("1", "1", 0, ""), Access(), ui::kAddRule, false, list, -1);
  // The rows are numbered 1 to 3 in the order they were added.
  ASSERT_EQ(list.RowCount(), 3);
  EXPECT_EQ(list.GetRow(0)->cells, (Cells{"1", "0.5 - 2", "文本", "随机", "谢谢<br/> 老板"}));
  EXPECT_EQ(list.GetRow(1)->cells, (Cells{"2", "9 - 1", "图片", "随机", "请选择图片保存的文件夹"}));
  EXPECT_EQ(list.GetRow(2)->cells, (Cells{"3", "1 - 1", "文本", "随机", ""}));

  // kChangeRule with row 1 rewrites that row in place, keeping its number "2", and leaves it
  // checked.
  ui::EditRules(dialog, AnswerInputs("3", "4", 0, "好"), Access(), ui::kChangeRule, false, list, 1);
  EXPECT_EQ(list.GetRow(1)->cells, (Cells{"2", "3 - 4", "文本", "随机", "好"}));
  EXPECT_EQ(list.GetCheck(1), 1);
}

// Declared here with the default message so the focus test can call it; the definition further
// down must not repeat the default.
ControlValues InviteInputs(int target, std::string message = "欢迎\r\n入群");

// An amount box that is empty, or holds no plain number, takes the focus and nothing is written;
// a number the worker could not read ("￥5", full-width digits) is also said.
TEST_F(TransferRuleDialogsTest, EmptyAmountsTakeTheFocus) {
  // Starts from invitation inputs with target index 2 and replaces the two amount boxes, which in
  // this dialog are 编辑框2 and 编辑框3.
  const auto invite = [](std::string minimum, std::string maximum) {
    ControlValues values = InviteInputs(2);
    values["编辑框2"].text = std::move(minimum);
    values["编辑框3"].text = std::move(maximum);
    return values;
  };
  const std::string amount_problem(ui::kAmountNotANumber);
  // The problem is empty for a box that is merely empty and kAmountNotANumber for unreadable text.
  // A lone "." and text with a currency sign, a unit or full-width digits all count as unreadable.
  // The family defaults to the transfer answer.
  const struct {
    ControlValues values;
    std::string focus;
    std::string problem;
    RuleFamilyId family = RuleFamilyId::kTransferAnswer;
  } cases[] = {
      {AnswerInputs("", "", 0), "编辑框1", ""},
      {AnswerInputs("1", "", 0), "编辑框2", ""},
      {AnswerInputs("￥5", "10", 0), "编辑框1", amount_problem},
      {AnswerInputs("¥5", "10", 0), "编辑框1", amount_problem},
      {AnswerInputs("５", "10", 0), "编辑框1", amount_problem},
      {AnswerInputs(".", "10", 0), "编辑框1", amount_problem},
      {AnswerInputs("5", "10元", 0), "编辑框2", amount_problem},
      {invite("￥5", "10"), "编辑框2", amount_problem, RuleFamilyId::kTransferAddGroup},
      {invite("5", "１０"), "编辑框3", amount_problem, RuleFamilyId::kTransferAddGroup},
  };
  for (const auto& c : cases) {
    // The picker is refilled for every case, so the invitation cases have targets and only the
    // amounts can stop them.
    picker_.DeleteAllRows();
    for (const base::Row& group : groups_.GetAllRows()) picker_.AppendRow(group.cells);
    base::Table list = NewList(c.family);
    const ui::EditResult result =
        ui::EditRules(Dialog(c.family), c.values, Access(), ui::kAddRule, false, list, -1);
    EXPECT_EQ(result.focus, c.focus);
    EXPECT_EQ(result.problem, c.problem);
    EXPECT_EQ(list.RowCount(), 0);
  }
}

// 组合框2 carries only an index. The cases below use 0 for the picked group, 1 for the checked groups
// and 2 for every picker row.
ControlValues InviteInputs(int target, std::string message) {
  return {{"编辑框2", {"10"}},
          {"编辑框3", {"20"}},
          {"组合框2", {"", target}},
          {"编辑框4", {std::move(message)}}};
}

TEST_F(TransferRuleDialogsTest, InvitationTargetsComeFromThePicker) {
  const auto& dialog = Dialog(RuleFamilyId::kTransferAddGroup);
  struct Case {
    const char* what;
    // The columns are number, amount range, group name, message, user name and id.
    bool searched;  // the picker holds the three groups; else it is empty
    int target;
    std::vector<int> checked;
    int picked;
    std::vector<Cells> expected;
  };
  // The message is kept as typed; the rule file stores its line breaks as "<br/>".
  const Cells first = {"1", "10 - 20", "甲群", "欢迎\r\n入群", "@@g1", "101"};
  // An empty picker writes nothing for any target. With target 0, the group picked in row 2 is
  // written as rule "1". With nothing picked, no row is written. Checked rows {2, 0} are written
  // in picker order, 甲群 and then 丙群, numbered 1 and 2.
  const Case cases[] = {
      {"nothing searched yet", false, 2, {}, -1, {}},
      {"nothing searched, selected", false, 0, {}, -1, {}},
      {"all picked groups",
       true,
       2,
       {},
       0,
       {first,
        {"2", "10 - 20", "乙群", "欢迎\r\n入群", "@@g2", "102"},
        {"3", "10 - 20", "丙群", "欢迎\r\n入群", "@@g3", "103"}}},
      {"the selected group",
       true,
       0,
       {},
       2,
       {{"1", "10 - 20", "丙群", "欢迎\r\n入群", "@@g3", "103"}}},
      {"no group selected", true, 0, {}, -1, {}},
      {"checked groups in picker order",
       true,
       1,
       {2, 0},
       0,
       {first, {"2", "10 - 20", "丙群", "欢迎\r\n入群", "@@g3", "103"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clearing the picker also drops the previous case's checks before new ones are set.
    picker_.DeleteAllRows();
    if (c.searched) {
      for (const base::Row& group : groups_.GetAllRows()) picker_.AppendRow(group.cells);
    }
    for (int row : c.checked) picker_.SetCheck(row, 1);
    picked_ = c.picked;
    base::Table list = NewList(RuleFamilyId::kTransferAddGroup);
    const ui::EditResult result =
        ui::EditRules(dialog, InviteInputs(c.target), Access(), ui::kAddRule, false, list, -1);
    // An empty target set is not a focus error: the focus stays empty even when nothing is
    // written.
    EXPECT_EQ(result.focus, "");
    std::vector<Cells> written;
    for (const base::Row& row : list.GetAllRows()) written.push_back(row.cells);
    EXPECT_EQ(written, c.expected);
  }
}

TEST_F(TransferRuleDialogsTest, ChatCommandTargetsFollowTheType) {
  const auto& dialog = Dialog(RuleFamilyId::kFixedApi);
  base::Table list = NewList(RuleFamilyId::kFixedApi);
  // Type index 1 with target index 0 writes one row per group in the main group list: number, type
  // text, group name, user name and id.
  const ControlValues all_groups = {{"组合框1", {"群组", 1}}, {"组合框2", {"所有的群", 0}}};
  ui::EditRules(dialog, all_groups, Access(), ui::kAddRule, false, list, -1);
  ASSERT_EQ(list.RowCount(), 3);
  EXPECT_EQ(list.GetRow(0)->cells, (Cells{"1", "群组", "甲群", "@@g1", "101"}));
  EXPECT_EQ(list.GetRow(1)->cells, (Cells{"2", "群组", "乙群", "@@g2", "102"}));
  EXPECT_EQ(list.GetRow(2)->cells, (Cells{"3", "群组", "丙群", "@@g3", "103"}));

  // A change renumbers the row it writes, with the selected friend by nickname.
  list.SetCell(1, 0, "9");
  selected_ = 0;
  // The friend at selected_ row 0 is written with column 1, "阿甲", not the remark "老甲", followed by
  // its user name and id.
  const ControlValues selected_friend = {{"组合框1", {"好友", 0}}, {"组合框2", {"选中的好友", 1}}};
  const ui::EditResult result =
      ui::EditRules(dialog, selected_friend, Access(), ui::kChangeRule, false, list, 1);
  // last_row reports the row the change wrote.
  EXPECT_EQ(result.last_row, 1);
  EXPECT_EQ(list.GetRow(1)->cells, (Cells{"2", "好友", "阿甲", "@f1", "201"}));
}

// Every command the chat-command dialog's help names is one the chats answer: the word before
// the blanks, without its "XX" placeholder, is read as that command, not as a robot question.
TEST(FixedApiHelpTest, NamesTheCommandsTheChatsAnswer) {
  // The help text is the text of the dialog's 编辑框1 control.
  const ui::RuleDialogDescription& dialog = Dialog(RuleFamilyId::kFixedApi);
  std::string help;
  for (const ui::DialogControl& control : dialog.controls) {
    if (control.name == "编辑框1") help = control.text;
  }
  std::vector<std::string> lines;
  // Splits on '\n'. The loop runs while start <= size and clamps npos to size, so the text after
  // the last break becomes a line too. For "a\nb", the loop yields "a" (end 1), then "b" (end 3),
  // then stops at start 4.
  for (std::size_t start = 0; start <= help.size();) {
    const std::size_t end = std::min(help.find('\n', start), help.size());
    lines.push_back(help.substr(start, end - start));
    start = end + 1;
  }
  ASSERT_EQ(lines.size(), 22u);
  EXPECT_EQ(lines[0], "接口调用方法");
  EXPECT_EQ(lines[11], "#观音签   随机抽签并解签");
  EXPECT_EQ(lines[20], "#查星座XX   如#查星座处女座");
  EXPECT_EQ(lines[21], "以上调用指令不能有多余字符");
  for (const std::string& line : lines) {
    if (!line.starts_with('#')) continue;
    // Takes the text up to the first space. "#查星座XX   如#查星座处女座" gives "#查星座XX", and the loop below
    // strips it to "#查星座".
    std::string word = line.substr(0, line.find(' '));
    while (word.ends_with('X')) word.pop_back();
    if (word == "#开启接口" || word == "#关闭接口") continue;  // the switch, before any reading
    SCOPED_TRACE(word);
    // Each listed command must be read as a command, not as text for the robot.
    EXPECT_NE(rules::ReadChatCommand(word).cut, rules::ChatCommandCut::kRobotChat);
  }
}

}  // namespace
