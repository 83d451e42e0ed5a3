/*
 * Tests for the group and friend timed-send rule dialogs. They cover how BuildRuleCells turns
 * control values into the cells of a list row, the hour lists and menus each description carries,
 * how EditRules refuses edits, and which time ClockPresetValue presets from a manual clock.
 * Control and TimedInputs are shared by the tests to look up controls by name and to build one set
 * of inputs. kHourCases drives both row-cell tests, so the two dialogs are checked against the
 * same hours and minutes.
 */
#include "ui/core/rule_dialog_timed.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/table.h"
#include "rule_dialog_test_support.h"
#include "support/manual_clock.h"

namespace {

using rules::RuleFamilyId;
using ui::ControlValues;
using Cells = std::vector<std::string>;

using rule_dialog_test::Dialog;

// Returns the control with that name from the description. A missing name records a non-fatal
// failure and returns an empty default control, so the test keeps running and fails on its later
// checks.
const ui::DialogControl& Control(const ui::RuleDialogDescription& dialog, const std::string& name) {
  for (const ui::DialogControl& control : dialog.controls)
    if (control.name == name) return control;
  ADD_FAILURE() << name;
  // Static, so the reference it returns stays valid after the call.
  static const ui::DialogControl kNone{};
  return kNone;
}

// The inputs of either dialog: the first target, the hour index and minute given, "最后发言超"
// (which only the group dialog has), "文本" / "文本内容", "随机" and a message of two lines.
ControlValues TimedInputs(int hour_index, std::string minute) {
  // 组合框2 is given only an index and an empty text, so the hour cells expected below come from the
  // index alone.
  return {{"组合框1", {"", 0}},
          {"组合框5", {"最后发言超", 1}},
          {"组合框2", {"", hour_index}},
          {"编辑框1", {std::move(minute)}},
          {"组合框3", {"文本", 0}},
          {"组合框4", {"随机", 1}},
          {"编辑框_回复的内容", {"早上好\r\n大家好"}}};
}

// One hour case: what the user enters (hour index and minute text) and the two cells a row must
// show for it.
struct HourCase {
  int hour_index;
  const char* minute;
  const char* shown;  // the display column
  const char* hour;   // the hour field
};

// Hour 0 is stored as " 24" but shown as 0; the minute is kept as typed.
const HourCase kHourCases[] = {
    {0, "5", "0:5", " 24"},
    {9, "5", "9:5", "9"},
    {23, "05", "23:05", "23"},
    {12, "", "12:", "12"},
};

// A group row has 11 cells in this order: the empty first cell, the target name, the time type,
// the shown time, the content type, the mode, the message, the target user name, the hour, the
// minute and the id. For example, index 0 and minute "5" give "0:5" and " 24". The message's
// "\r\n" comes out as "<br/>", and "最后发言超" comes out as "最后发言".
TEST(TimedSendDialogTest, RowCellsOfTheGroupDialog) {
  for (const HourCase& c : kHourCases) {
    SCOPED_TRACE(c.shown);
    const Cells cells =
        ui::BuildRuleCells(Dialog(RuleFamilyId::kGroupTime), TimedInputs(c.hour_index, c.minute),
                           {"读书会", "@@g1", "7001"});
    EXPECT_EQ(cells, (Cells{"", "读书会", "最后发言", c.shown, "文本", "随机", "早上好<br/>大家好",
                            "@@g1", c.hour, c.minute, "7001"}));
  }
}

// The friend dialog has no time-type control, so its rows have 10 cells. The remaining cells keep
// the same order as the group row.
TEST(TimedSendDialogTest, RowCellsOfTheFriendDialog) {
  for (const HourCase& c : kHourCases) {
    SCOPED_TRACE(c.shown);
    const Cells cells =
        ui::BuildRuleCells(Dialog(RuleFamilyId::kFriendTime), TimedInputs(c.hour_index, c.minute),
                           {"小明", "@f1", "2001"});
    EXPECT_EQ(cells, (Cells{"", "小明", c.shown, "文本", "随机", "早上好<br/>大家好", "@f1", c.hour,
                            c.minute, "2001"}));
  }
}

TEST(TimedSendDialogTest, TimeTypeOfTheGroupDialog) {
  ControlValues values = TimedInputs(10, "30");
  values["组合框5"] = {"按固定时间", 0};
  // The empty target cells are enough here. Cell 2 is the time-type column, and "按固定时间" is shown
  // there as "固定时间".
  EXPECT_EQ(ui::BuildRuleCells(Dialog(RuleFamilyId::kGroupTime), values, {})[2], "固定时间");
}

// Both hour lists have 24 entries. The group list ends its entries in 时, except at index 22. The
// friend list ends every entry it checks in 点. The second menu item is worded differently in each
// dialog.
TEST(TimedSendDialogTest, HourListsAndMenus) {
  const auto& group = Dialog(RuleFamilyId::kGroupTime);
  const auto& friends = Dialog(RuleFamilyId::kFriendTime);
  const std::vector<std::string>& group_hours = Control(group, "组合框2").items;
  const std::vector<std::string>& friend_hours = Control(friends, "组合框2").items;
  ASSERT_EQ(group_hours.size(), 24u);
  ASSERT_EQ(friend_hours.size(), 24u);
  EXPECT_EQ(group_hours[0], "0时");
  EXPECT_EQ(group_hours[21], "21时");
  EXPECT_EQ(group_hours[22], "22点");  // as the list has always shown it
  EXPECT_EQ(group_hours[23], "23时");
  EXPECT_EQ(friend_hours[0], "0点");
  EXPECT_EQ(friend_hours[23], "23点");
  EXPECT_EQ(group.menu.at(1).text, "全部消空");
  EXPECT_EQ(friends.menu.at(1).text, "全部清空");
}

// Adding and changing need a signed-in session; then a friend rule "所有好友" is one row,
// whatever the friend list holds.
TEST(TimedSendDialogTest, EditNeedsTheSignInAndAllFriendsIsOneRule) {
  // A friend table of three rows, each appended with 1. It is the only table the access below ever
  // returns.
  base::Table friends("超级列表框_好友_列表_名单", std::vector<base::Column>(9));
  for (const char* name : {"阿甲", "阿乙", "阿丙"})
    friends.AppendRow({"", name, "", "", "", "", "", "@f", "1"}, 1);
  // The first function returns the friend table whatever name it is asked for. The second reports
  // row 0's id as the user's selection.
  const ui::TargetAccess access{[&](std::string_view) -> const base::Table* { return &friends; },
                                [](const base::Table& table) {
                                  return rule_dialog_test::IdOfRow(table, 0);
                                }};
  for (const RuleFamilyId family : {RuleFamilyId::kGroupTime, RuleFamilyId::kFriendTime}) {
    base::Table list("超级列表框1", Dialog(family).list_columns);
    // With the session flag false, neither adding nor changing touches the list. Each result has
    // last_row -1 and no control to focus.
    for (const int mode : {ui::kAddRule, ui::kChangeRule}) {
      const ui::EditResult result =
          ui::EditRules(Dialog(family), TimedInputs(1, "1"), access, mode, false, list, 0);
      EXPECT_EQ(result.last_row, -1);
      EXPECT_TRUE(result.focus.empty());
    }
    EXPECT_EQ(list.RowCount(), 0);
  }
  // With the session flag true, adding over three friends still gives a single row, "全部好友". Its
  // cells 6 and 9 are empty and its check is 1.
  base::Table list("超级列表框1", Dialog(RuleFamilyId::kFriendTime).list_columns);
  (void)ui::EditRules(Dialog(RuleFamilyId::kFriendTime), TimedInputs(1, "1"), access, ui::kAddRule,
                      true, list, -1);
  ASSERT_EQ(list.RowCount(), 1);
  EXPECT_EQ(list.GetCell(0, 1), "全部好友");
  EXPECT_EQ(list.GetCell(0, 6), "");
  EXPECT_EQ(list.GetCell(0, 9), "");
  EXPECT_EQ(list.GetCheck(0), 1);
}

TEST(TimedSendDialogTest, EmptyMessageTakesTheFocus) {
  ControlValues values = TimedInputs(1, "1");
  values["编辑框_回复的内容"] = {""};
  base::Table list("超级列表框1", Dialog(RuleFamilyId::kGroupTime).list_columns);
  // The empty message is refused even though the session flag is true, and an empty TargetAccess
  // is passed. The refusal names the message box as the control to focus.
  const ui::EditResult result =
      ui::EditRules(Dialog(RuleFamilyId::kGroupTime), values, {}, ui::kAddRule, true, list, -1);
  EXPECT_EQ(result.focus, "编辑框_回复的内容");
  EXPECT_EQ(list.RowCount(), 0);
}

// The friend dialog opens on the current local hour and minute, the minute without a leading
// zero; the group dialog keeps its own "30".
TEST(TimedSendDialogTest, FriendDialogPresetsTheCurrentTime) {
  // Local time is set to 14:07:40. The friend hour preset is index 14 with that list's text "14点".
  // The minute preset is "7", with no leading zero.
  testing_support::ManualClock clock;
  clock.SetLocal(2026, 12, 14, 14, 7, 40);
  const auto& friends = Dialog(RuleFamilyId::kFriendTime);
  const auto hour = ui::ClockPresetValue(Control(friends, "组合框2"), clock.Function()());
  const auto minute = ui::ClockPresetValue(Control(friends, "编辑框1"), clock.Function()());
  ASSERT_TRUE(hour && minute);
  EXPECT_EQ(hour->index, 14);
  EXPECT_EQ(hour->text, "14点");
  EXPECT_EQ(minute->text, "7");

  const auto& group = Dialog(RuleFamilyId::kGroupTime);
  // The group minute box gets no preset (nullopt) and keeps its own text "30".
  EXPECT_FALSE(ui::ClockPresetValue(Control(group, "编辑框1"), clock.Function()()));
  EXPECT_EQ(Control(group, "编辑框1").text, "30");
}

}  // namespace
