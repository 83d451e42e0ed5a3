/*
 * Describes four group guard dialogs: flood protection, the advertisement filter, the group-name
 * lock and the member lock. All start from GuardFrame, which fixes the size, the list and the
 * delete menu, and all take their targets from the group list table. Flood protection and the
 * advertisement filter share WatchedGroups, where a selected group without a user name yields no
 * rule. The two locks share AddLockButtons and LockRules, which renumber a changed row, keep the
 * written row selected and require sign-in. The order of steps matters in the lock builders:
 * AddLockButtons appends to the controls, so it runs after the controls are assigned.
 */
#include "ui/core/rule_dialog_guards.h"

#include "rules/group_lock_rules.h"
#include "ui/core/group_name_lock_rename.h"
#include "ui/core/rule_dialog_parts.h"

namespace ui {

using rules::FieldForm;
using rules::RuleFamilyId;

namespace {

using K = ControlKind;
using P = PartKind;
namespace harass = base::harass_rule;
namespace advertisement = base::advertisement_rule;
namespace group_lock = base::group_lock_rule;
namespace member_lock = base::member_lock_rule;

// Name of the target table shared by every guard dialog's group source.
constexpr const char* kGroupList = "超级列表框_群列表";

// "不作提示" / "群内提示" as the rule's "否" / "是".
const std::vector<std::string> kPromptCells = {"否", "是"};

// Builds a single-part cell that holds cells[i] for the combo's index i. An index outside the
// vector, such as -1, gives empty text; index 1 gives cells[1].
CellSource MappedCell(int column, std::string combo, std::vector<std::string> cells) {
  return {column,
          {CellPart{P::kMappedIndex, std::move(combo), FieldForm::kAsTyped, std::move(cells)}}};
}

// The frame every guard dialog shares: its window, title row, rule list and menu.
RuleDialogDescription GuardFrame(RuleFamilyId family, std::string window, std::string title,
                                 std::string title_label, std::string close_button,
                                 std::vector<base::Column> columns) {
  // All four guard dialogs share this size, the list control's name and the delete menu; only the
  // window, the title controls and the columns differ.
  RuleDialogDescription d = Framed({.family = family,
                                    .window = std::move(window),
                                    .title = std::move(title),
                                    .width = 620,
                                    .height = 440,
                                    .title_label = std::move(title_label),
                                    .close_button = std::move(close_button),
                                    .list = "超级列表框1",
                                    .columns = std::move(columns)});
  d.menu = kDeleteMenu;
  return d;
}

// Flood protection and the advertisement filter: the selected group only when it has a user
// name, then the checked groups, then all.
TargetSpec WatchedGroups() {
  // Choices are picked by the combo's index, so they follow kWatchTargets item by item: selected,
  // checked, all.
  return {"组合框_监控的群",
          {{.kind = TargetKind::kSelectedRow, .selected_needs_user_name = true},
           {.kind = TargetKind::kCheckedRows},
           {.kind = TargetKind::kAllRows}},
          {GroupTargets(kGroupList)},
          {}};
}

// Item order matches the choice order in LockRules: selected, checked, all.
const std::vector<std::string> kLockTargets = {"锁定选中群", "锁定勾选群", "锁定所有群"};

// The two locks end with the same buttons and write rules alike: for the selected group (none
// selected: a rule without a group), the checked groups or all groups; a changed rule is
// renumbered by its place and stays selected; signed in only.
void AddLockButtons(RuleDialogDescription& d) {
  // Both buttons go on row 3. Because push_back appends, calling this before d.controls is
  // assigned would lose them.
  d.controls.push_back(Button("超级按钮1", "修改原规则", ButtonAction::kChange, 3));
  d.controls.push_back(Button("超级按钮3", "创建新规则", ButtonAction::kAdd, 3));
}
void LockRules(RuleDialogDescription& d) {
  // Unlike WatchedGroups, no user name is required, so a selected-row choice with no selection
  // still yields one target with empty texts.
  d.targets = {"组合框1",
               {{TargetKind::kSelectedRow}, {TargetKind::kCheckedRows}, {TargetKind::kAllRows}},
               {GroupTargets(kGroupList)},
               {}};
  // With renumbering on, WriteRuleRow also overwrites the number column, writing the row's place
  // counting from 1.
  d.number_changed_row = true;
  d.select_written_row = true;
  d.needs_sign_in = true;
}
// Item order matches WatchedGroups' choices: selected, checked, all.
const std::vector<std::string> kWatchTargets = {"监控选中群", "监控勾选群", "监控所有群"};
// Shared by the handling combos of flood protection and the advertisement filter, each of which
// stores the chosen item's text.
const std::vector<std::string> kRemoval = {"移除加黑", "只移出群"};

}  // namespace

RuleDialogDescription GroupFloodGuardDialog() {
  // Nine columns; the last two have width 0 and hold the group's user name and seq.
  RuleDialogDescription d = GuardFrame(RuleFamilyId::kGroupHarass, "GroupFloodGuardRulesWindow",
                                       "炸群保护", "标签1", "超级按钮2",
                                       {{"序号", 50},
                                        {"监控的群", 120},
                                        {"类型", 50},
                                        {"单位", 60},
                                        {"出现数量", 60},
                                        {"处理方式", 60},
                                        {"群内提示", 110},
                                        {"群标识", 0},
                                        {"固定标识", 0}});
  // 编辑框1 is read-only and fixed at 1, so the unit cannot be typed. 编辑框2 takes digits only and
  // starts at 30; the IsCount check below also guards it.
  d.controls = {
      Combo("组合框_监控的群", kWatchTargets, 0),
      Combo("组合框_类型", {"按消息间隔", "按内容行数"}, 0),
      {.kind = K::kLineEdit,
       .name = "编辑框1",
       .text = "1",
       .row = 0,
       .width = 40,
       .read_only = true},
      Label("标签2", "秒/发送", 0),
      {.kind = K::kLineEdit,
       .name = "编辑框2",
       .text = "30",
       .row = 0,
       .width = 50,
       .digits_only = true},
      Label("标签3", "条", 0),
      {.kind = K::kComboBox, .name = "组合框_处理方式", .items = kRemoval, .row = 1, .width = 100},
      Label("标签4", "群内提示语", 1),
      {.kind = K::kLineEdit,
       .name = "编辑框3",
       .text = "{name} 鼠胆包天，光天化日下居然敢炸群，实在不可饶恕！已将{name}就地正法！威武！",
       .row = 1},
      Button("超级按钮_修改规则", "修改规则", ButtonAction::kChange, 2),
      Button("超级按钮_创建规则", "创建规则", ButtonAction::kAdd, 2),
  };
  // The unit labels follow the kind: messages per second, or lines per message.
  d.reactions = {{"组合框_类型",
                  {{{.control = "标签2", .text = " 秒/发送"}, {.control = "标签3", .text = " 条"}},
                   {{.control = "标签2", .text = " 条/发送"}, {.control = "标签3", .text = " 行"}}},
                  {}}};
  // A count that is no number makes a rule that does nothing (the engine skips it and logs so).
  d.checked = {{.box = "编辑框2", .accepts = &IsCount, .problem = "出现数量请填写数字"}};
  // With the first choice, a rule is written only when the selected group has a user name.
  d.targets = WatchedGroups();
  // The type is stored through its index as a mapped text rather than as the item text: index 0
  // gives 按秒 and index 1 gives 按行. The notice is stored in its default form.
  d.cells = {Cell(harass::kName, P::kTargetName),
             MappedCell(harass::kType, "组合框_类型", {"按秒", "按行"}),
             Cell(harass::kUnit, P::kText, "编辑框1"),
             Cell(harass::kThreshold, P::kText, "编辑框2"),
             Cell(harass::kAction, P::kItemText, "组合框_处理方式"),
             Cell(harass::kNotice, P::kText, "编辑框3"),
             Cell(harass::kUserName, P::kTargetUserName),
             Cell(harass::kSeq, P::kTargetSeq)};
  return d;
}

// Has neither required nor checked boxes, so only sign-in and the resolved targets gate a write.
RuleDialogDescription GroupAdFilterDialog() {
  RuleDialogDescription d =
      GuardFrame(RuleFamilyId::kGroupAdvertisement, "GroupAdFilterRulesWindow", "群列表广告过虑",
                 "标签1", "超级按钮2",
                 {{"序号", 50},
                  {"监控的群", 120},
                  {"出现的关键词", 180},
                  {"处理方式", 60},
                  {"群内提示语", 100},
                  {"群标识", 0},
                  {"固定标识", 0}});
  // Keyword box and handling combo on row 0, then the notice label and notice box on row 1, then
  // the buttons on row 2.
  d.controls = {
      Combo("组合框_监控的群", kWatchTargets, 0),
      {.kind = K::kLineEdit, .name = "编辑框_关键字", .text = "出现的关键字", .row = 0},
      Combo("组合框_处理方式", kRemoval, 0),
      Label("标签2", "踢出后群内提示语", 1),
      {.kind = K::kLineEdit,
       .name = "编辑框_提示语",
       .text = "这是明显欠虐嘛，我满足 {name} 的愿望，已送 {name} 去了千里之外！",
       .row = 1},
      Button("超级按钮_创建规则1", "修改规则", ButtonAction::kChange, 2),
      Button("超级按钮_创建规则", "创建规则", ButtonAction::kAdd, 2),
  };
  d.targets = WatchedGroups();
  // Only the notice is stored in the kBreaksAsBr form; the keyword cell uses the default form.
  d.cells = {Cell(advertisement::kName, P::kTargetName),
             Cell(advertisement::kKeyword, P::kText, "编辑框_关键字"),
             Cell(advertisement::kAction, P::kItemText, "组合框_处理方式"),
             Cell(advertisement::kNotice, P::kText, "编辑框_提示语", FieldForm::kBreaksAsBr),
             Cell(advertisement::kUserName, P::kTargetUserName),
             Cell(advertisement::kSeq, P::kTargetSeq)};
  // Flood protection does not set this flag, so it can be edited without signing in.
  d.needs_sign_in = true;
  return d;
}

RuleDialogDescription GroupNameLockDialog() {
  RuleDialogDescription d = GuardFrame(RuleFamilyId::kGroupLock, "GroupNameLockRulesWindow",
                                       "群消息筛选", "标签2", "超级按钮8",
                                       {{"序号", 50},
                                        {"锁定的对象", 110},
                                        {"锁定的名称", 110},
                                        {"处理方式", 80},
                                        {"是否提示", 60},
                                        {"提示语", 150},
                                        {"群标识", 0},
                                        {"固定标识", 0}});
  // Six title texts, one for each visible column; the two width-0 columns have none.
  d.list_title_labels = {"序号", "锁定的对象", "锁定的名称", "处理方式", "是否提示", "提示语"};
  // A rule is changed from its own texts.
  d.list_click.load_cells = {{group_lock::kTitle, "编辑框1"}, {group_lock::kNotice, "编辑框2"}};
  // The buttons are left out here and appended by AddLockButtons right after.
  d.controls = {
      Combo("组合框1", kLockTargets, 0),
      Label("标签3", "锁定的群名称", 0),
      {.kind = K::kLineEdit, .name = "编辑框1", .row = 0},
      Combo("组合框2", {"只恢复群名", "恢复并移出"}, 1),
      Combo("组合框3", {"不作提示", "群内提示"}, 1),
      {.kind = K::kTextEdit,
       .name = "编辑框2",
       .text = "提示语：{name}您太调皮啦，未经同意修改群名可要打小屁屁的哦！",
       .row = 2},
  };
  AddLockButtons(d);
  // The prompt cell maps the combo's index through kPromptCells, so index 0 stores 否 and index 1
  // stores 是.
  d.cells = {Cell(group_lock::kName, P::kTargetName),
             Cell(group_lock::kTitle, P::kText, "编辑框1"),
             Cell(group_lock::kMode, P::kItemText, "组合框2"),
             MappedCell(group_lock::kPrompt, "组合框3", kPromptCells),
             Cell(group_lock::kNotice, P::kText, "编辑框2", FieldForm::kBreaksAsBr),
             Cell(group_lock::kUserName, P::kTargetUserName),
             Cell(group_lock::kSeq, P::kTargetSeq)};
  // Sets the targets, renumbering, selection of the written row and the sign-in need; it touches
  // neither the controls nor the cells.
  LockRules(d);
  // The box starts empty: a rule made from it as it is would rename its group to nothing.
  d.checked = {{"编辑框1", &rules::LocksAName, "锁定的群名称不能为空！"}};
  // Set only on the group-name lock among the four guard dialogs.
  d.before_save_on_worker = &RenameGroupsToLockedNames;
  return d;
}

RuleDialogDescription MemberLockDialog() {
  // Ten columns, the last two with width 0; the other columns follow the same pattern as the
  // group-name lock.
  RuleDialogDescription d = GuardFrame(RuleFamilyId::kMemberLock, "MemberLockRulesWindow",
                                       "锁定成员", "标签2", "超级按钮8",
                                       {{"序号", 50},
                                        {"锁定的群", 110},
                                        {"锁定类型", 70},
                                        {"锁定范围", 70},
                                        {"处理方式", 70},
                                        {"是否提示", 60},
                                        {"提示语", 136},
                                        {"群标识", 0},
                                        {"固定标识", 0}});
  d.list_title_labels = {"序号",     "锁定的群", "锁定类型", "锁定范围",
                         "处理方式", "是否提示", "提示语"};
  // 组合框4 and 组合框3 start at index 1, the second item of each, unlike the other combos, which start
  // at their default.
  d.controls = {
      Combo("组合框1", kLockTargets, 0),
      Combo("组合框2", {"锁定邀请人", "锁定成员数"}, 0),
      {.kind = K::kLineEdit, .name = "编辑框1", .text = "我", .row = 0, .read_only = true},
      {.kind = K::kComboBox,
       .name = "组合框4",
       .items = {"移出邀请人", "移出被邀人", "以上都移出"},
       .initial_index = 1,
       .row = 1},
      {.kind = K::kComboBox,
       .name = "组合框3",
       .items = {"不作提示", "群内提示"},
       .initial_index = 1,
       .row = 1},
      {.kind = K::kTextEdit,
       .name = "编辑框2",
       .text = "提示语：{name}您太调皮啦，未经同意邀请他人入群，已将被邀人移出群。",
       .row = 2},
  };
  // Appended after the controls so the buttons land after the reply box, on row 3.
  AddLockButtons(d);
  // Locking the inviters leaves only the user to invite; locking the count asks for the limit.
  d.reactions = {{"组合框2",
                  {{{.control = "编辑框1", .text = "我", .editable = false, .digits_only = false}},
                   {{.control = "编辑框1", .text = "", .editable = true, .digits_only = true}}},
                  {}}};
  // A limit is asked for only when the count is locked; one that is no number would make a rule
  // that does nothing.
  d.checked = {{.box = "编辑框1",
                .accepts = &IsCount,
                .problem = "锁定成员数请填写数字",
                .when_combo = "组合框2",
                .when_index = 1}};
  // The range comes from 编辑框1, which holds the fixed text while the inviters are locked and the
  // typed limit while the count is locked.
  d.cells = {Cell(member_lock::kName, P::kTargetName),
             Cell(member_lock::kType, P::kItemText, "组合框2"),
             Cell(member_lock::kRange, P::kText, "编辑框1"),
             Cell(member_lock::kMode, P::kItemText, "组合框4"),
             MappedCell(member_lock::kPrompt, "组合框3", kPromptCells),
             Cell(member_lock::kNotice, P::kText, "编辑框2", FieldForm::kBreaksAsBr),
             Cell(member_lock::kUserName, P::kTargetUserName),
             Cell(member_lock::kSeq, P::kTargetSeq)};
  // LockRules gives this dialog the same targets, renumbering, row selection and sign-in need as
  // the group-name lock.
  LockRules(d);
  return d;
}

}  // namespace ui
