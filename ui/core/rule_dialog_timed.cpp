/*
 * Describes the two timed-send rule dialogs, one for groups and one for friends. TimedSendDialog
 * lays out what they share from a TimedSendNames record. Each public builder then sets its own
 * columns, targets and cells, with TimedSendCells giving the cells both tables name alike through
 * the table's column layout. The group dialog adds a time-type choice. The friend dialog instead
 * marks its hour list and minute box with clock presets, which ClockPresetValue turns into the
 * current local hour and minute when the dialog opens.
 */
#include "ui/core/rule_dialog_timed.h"

#include <string>
#include <utility>
#include <vector>

#include "base/time_util.h"
#include "ui/core/rule_dialog_parts.h"

namespace ui {

using rules::FieldForm;
using rules::RuleFamilyId;

namespace {

using K = ControlKind;
using P = PartKind;

constexpr const char* kHourList = "组合框2";
constexpr const char* kMinuteBox = "编辑框1";
constexpr int kHoursOfADay = 24;

constexpr const char* kGroupHelp =
    "按固定时间：在设定时间自动发送\n"
    "最后发言超：超过设定时间没人发言会自动发送\n"
    "回复方式 固定：即回复所有输入内容。\n"
    "回复方式 随机：在输入的内容中随机取出某行内容作为回复。\n"
    "规则创建完成后，关闭本窗口生效，只对勾选的规则进行监控，误差10秒。";
constexpr const char* kFriendHelp =
    "这里是回复的内容\n"
    "回复方式 固定：即回复所有输入内容。\n"
    "回复方式 随机：在输入的内容中随机取出某行内容作为回复。\n"
    "规则创建完成后，关闭本窗口生效，只对勾选的规则进行监控。";

// The hour list's items: the hour and a suffix, with the exceptions the list has always shown.
std::vector<std::string> HourItems(
    const std::string& suffix, const std::vector<std::pair<int, std::string>>& exceptions = {}) {
  std::vector<std::string> items;
  // For example, HourItems("时", {{22, "22点"}}) gives "0时" through "21时", then "22点" and "23时".
  // Each exception's hour must lie in 0 to 23, since it indexes the 24 items without a check.
  for (int hour = 0; hour < kHoursOfADay; ++hour) items.push_back(std::to_string(hour) + suffix);
  for (const auto& [hour, item] : exceptions) items[static_cast<std::size_t>(hour)] = item;
  return items;
}

// What the two dialogs name differently.
struct TimedSendNames {
  RuleFamilyId family;
  std::string window, title;
  std::vector<std::string> target_items, hour_items, type_items;
  std::string type_label, mode_label, help;
};

// The two dialogs share the send time, the reply box and its buttons. The time is shown as the
// hour list's index, a colon and the minute as typed; the hour field stores " 24" for hour 0.
RuleDialogDescription TimedSendDialog(const TimedSendNames& n) {
  RuleDialogDescription d = Framed({.family = n.family,
                                    .window = n.window,
                                    .title = n.title,
                                    .width = 660,
                                    .height = 500,
                                    .title_label = "标签4",
                                    .close_button = "超级按钮1",
                                    .list = "超级列表框1"});
  d.menu = kDeleteMenu;
  // Row 0 holds the target choice; row 1 the send time, reply type and mode; row 2 the reply box;
  // row 3 its buttons. The group dialog later inserts its time-type pair after the first two
  // controls.
  d.controls = {
      Label("标签3", "发送对象", 0),
      Combo("组合框1", n.target_items, 0),
      Label("标签1", "发送时间", 1),
      Combo(kHourList, n.hour_items, 1),
      {.kind = K::kLineEdit,
       .name = kMinuteBox,
       .text = "30",
       .row = 1,
       .width = 50,
       .digits_only = true},
      Label("标签2", "分", 1),
      Label(n.type_label, "回复类型", 1),
      Combo("组合框3", n.type_items, 1),
      Label(n.mode_label, "回复方式", 1),
      Combo("组合框4", {"固定", "随机"}, 1),
      {.kind = K::kTextEdit, .name = kReplyBox, .text = n.help, .row = 2},
      Button("超级按钮_选择文件1", "清空", ButtonAction::kClearText, 3, kReplyBox),
      Button("超级按钮_选择文件", "选择图片", ButtonAction::kPickPicture, 3, kReplyBox),
      Button("超级按钮_好友_列表_发起聊天2", "插入表情", ButtonAction::kInsertEmoji, 3, kReplyBox),
      Button("超级按钮2", "修改规则", ButtonAction::kChange, 3),
      Button("超级按钮3", "创建规则", ButtonAction::kAdd, 3),
  };
  // Ties the reply type combo to the mode combo and the reply box, so choosing a picture locks the
  // box for the picture path.
  d.reactions = {ReplyTypeReaction("组合框3", "组合框4")};
  d.required = {kReplyBox};
  d.needs_sign_in = true;
  d.reply_box = kReplyBox;
  return d;
}

// The cells both timed-rule tables name alike (`Column` is the layout of either): the shown
// time, reply type, mode and message, the target's user name, the hour, the minute and the
// target's stable id.
template <typename Column>
std::vector<CellSource> TimedSendCells() {
  // The time cell joins the hour list's index, ":" and the minute text, so hour item 9 with minute
  // "5" is stored as "9:5".
  return {{Column::kTime, {{P::kIndex, kHourList}, {P::kLiteral, ":"}, {P::kText, kMinuteBox}}},
          Cell(Column::kType, P::kItemText, "组合框3"),
          Cell(Column::kMode, P::kItemText, "组合框4"),
          Cell(Column::kContent, P::kText, kReplyBox, FieldForm::kBreaksAsBr),
          Cell(Column::kUserName, P::kTargetUserName),
          Cell(Column::kHour, P::kHourOfIndex, kHourList),
          Cell(Column::kMinute, P::kText, kMinuteBox),
          Cell(Column::kSeq, P::kTargetSeq)};
}

}  // namespace

RuleDialogDescription GroupTimedSendDialog() {
  RuleDialogDescription d = TimedSendDialog({
      .family = RuleFamilyId::kGroupTime,
      .window = "GroupTimedSendRulesWindow",
      .title = "群列表-定时发送",
      .target_items = {"发送选中群", "发送勾选群", "发送所有群"},
      .hour_items = HourItems("时", {{22, "22点"}}),
      .type_items = {"文本", "图片"},
      .type_label = "透明标签1",
      .mode_label = "透明标签4",
      .help = kGroupHelp,
  });
  // The zero-width columns hold the target's user name, hour, minute and stable id, so they stay
  // out of view.
  d.list_columns = {{"序号", 50},     {"发送的群", 100}, {"定时类型", 60},  {"发送时间", 100},
                    {"发送类型", 60}, {"发送方式", 60},  {"发送内容", 140}, {"好友标识", 0},
                    {"小时", 0},      {"分钟", 0},       {"固定标识", 0}};
  d.menu = {{"删除选中", MenuAction::kDeleteSelected}, {"全部消空", MenuAction::kDeleteAll}};
  // The time type sits beside the target choice.
  d.controls.insert(d.controls.begin() + 2, {Label("标签5", "发送类型", 0),
                                             Combo("组合框5", {"按固定时间", "最后发言超"}, 0)});
  // The combo's index picks the target kind in item order: 0 is the selected row, 1 the checked
  // rows and 2 every row of the main window's group list.
  d.targets = {"组合框1",
               {{TargetKind::kSelectedRow}, {TargetKind::kCheckedRows}, {TargetKind::kAllRows}},
               {GroupTargets("超级列表框_群列表")},
               {}};
  namespace rule = base::group_time_rule;
  d.cells = {Cell(rule::kName, P::kTargetName)};
  // The time type is stored by name: index 0 becomes "固定时间" and index 1 becomes "最后发言".
  d.cells.push_back(
      {rule::kTimeType,
       {{.kind = P::kMappedIndex, .value = "组合框5", .mapped = {"固定时间", "最后发言"}}}});
  for (CellSource& cell : TimedSendCells<rule::Column>()) d.cells.push_back(std::move(cell));
  // Filled at once, so the list is full before the user can act.
  d.fill_on_window_thread = true;
  return d;
}

RuleDialogDescription FriendTimedSendDialog() {
  RuleDialogDescription d = TimedSendDialog({
      .family = RuleFamilyId::kFriendTime,
      .window = "FriendTimedSendRulesWindow",
      .title = "好友-定时发送创建规则",
      .target_items = {"所有好友", "选中好友", "勾选好友"},
      .hour_items = HourItems("点"),
      .type_items = {"文本内容", "图片内容"},
      .type_label = "透明标签2",
      .mode_label = "透明标签3",
      .help = kFriendHelp,
  });
  d.list_columns = {{"序号", 50},     {"发送对象", 100}, {"发送时间", 120}, {"回复类型", 60},
                    {"发送方式", 60}, {"发送内容", 180}, {"好友标识", 0},   {"小时", 0},
                    {"分钟", 0},      {"固定标识", 0}};
  // One rule for every friend, or rules for friends named by their own rows.
  d.targets = {"组合框1",
               {{TargetKind::kOneLiteral, "全部好友"},
                {TargetKind::kSelectedRow},
                {TargetKind::kCheckedRows}},
               {FriendTargets("超级列表框_好友_列表_名单")},
               {}};
  namespace rule = base::friend_time_rule;
  d.cells = {Cell(rule::kName, P::kTargetName)};
  for (CellSource& cell : TimedSendCells<rule::Column>()) d.cells.push_back(std::move(cell));
  // Finds the hour list and minute box by name, so the friend dialog opens on the current time.
  // The group dialog sets no presets and keeps the controls' own defaults.
  for (DialogControl& control : d.controls) {
    if (control.name == kHourList) control.clock_preset = ClockPreset::kCurrentHour;
    if (control.name == kMinuteBox) control.clock_preset = ClockPreset::kCurrentMinute;
  }
  return d;
}

std::optional<ControlValue> ClockPresetValue(const DialogControl& control,
                                             std::chrono::system_clock::time_point now) {
  // Local time is read once, so the hour and minute come from the same moment.
  const base::DateTime local = base::LocalDateTime(now);
  switch (control.clock_preset) {
    case ClockPreset::kNone:
      return std::nullopt;
    case ClockPreset::kCurrentHour:
      // An hour past the end of the list yields no value rather than reading outside it; the
      // 24-item hour lists cover every hour.
      if (local.hour >= static_cast<int>(control.items.size())) return std::nullopt;
      return ControlValue{control.items[static_cast<std::size_t>(local.hour)], local.hour};
    case ClockPreset::kCurrentMinute:
      // to_string drops the leading zero, so 9:05 gives "5". The -1 marks that a line edit has no
      // list index.
      return ControlValue{std::to_string(local.minute), -1};
  }
  // Reached only for a clock_preset value outside the listed cases.
  return std::nullopt;
}

}  // namespace ui
