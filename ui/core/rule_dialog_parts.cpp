/*
 * Builds the shared pieces that rule dialog descriptions are made from. Framed turns a DialogFrame
 * into a fresh description. The other makers return labels, combo boxes, buttons, one-part cells,
 * target sources laid out on the group or friend list columns, the delete menu and the reply-type
 * reaction. Dialog builders call Framed first, then add their controls, cells and reactions to
 * what it returns.
 */
#include "ui/core/rule_dialog_parts.h"

#include <utility>

namespace ui {

using rules::FieldForm;

RuleDialogDescription Framed(DialogFrame frame) {
  RuleDialogDescription d;
  d.family = frame.family;
  d.window_name = std::move(frame.window);
  // This must run before the next line. When title_text is empty it copies frame.title, which the
  // next line then moves away; swapped, the title row would get a moved-from string.
  d.title_text = frame.title_text.empty() ? frame.title : std::move(frame.title_text);
  d.window_title = std::move(frame.title);
  d.width = frame.width;
  d.height = frame.height;
  d.title_label_name = std::move(frame.title_label);
  d.close_button_name = std::move(frame.close_button);
  d.list_name = std::move(frame.list);
  d.list_columns = std::move(frame.columns);
  return d;
}

// Appends after the controls already present, in the given order, so it can be called several
// times on one description.
void AddControls(RuleDialogDescription& d, std::vector<DialogControl> controls) {
  for (DialogControl& control : controls) d.controls.push_back(std::move(control));
}

DialogControl Label(std::string name, std::string text, int row) {
  return {
      .kind = ControlKind::kLabel, .name = std::move(name), .text = std::move(text), .row = row};
}

DialogControl Combo(std::string name, std::vector<std::string> items, int row) {
  return {.kind = ControlKind::kComboBox,
          .name = std::move(name),
          .items = std::move(items),
          .row = row};
}

DialogControl Button(std::string name, std::string caption, ButtonAction action, int row,
                     std::string target) {
  return {.kind = ControlKind::kButton,
          .name = std::move(name),
          .text = std::move(caption),
          .row = row,
          .action = action,
          .target = std::move(target)};
}

CellSource Cell(int column, PartKind kind, std::string value, FieldForm form) {
  return {column, {CellPart{kind, std::move(value), form, {}}}};
}

TargetSource GroupTargets(std::string table) {
  namespace list = base::group_list;
  return {std::move(table), list::kName, list::kUserName, list::kSeq};
}

TargetSource FriendTargets(std::string table) {
  namespace list = base::friend_list;
  return {std::move(table), list::kName, list::kUserName, list::kSeq};
}

const std::vector<MenuItem> kDeleteMenu = {{"删除选中", MenuAction::kDeleteSelected},
                                           {"全部清空", MenuAction::kDeleteAll}};

ComboReaction ReplyTypeReaction(const std::string& type_combo, const std::string& mode_combo) {
  // Index 0 (text) enables the mode combo and unlocks the reply box without touching its text.
  // Index 1 (picture) disables the mode combo, resets it to its first item, then clears and locks
  // the box.
  return {type_combo,
          {{{.control = mode_combo, .enabled = true}, {.control = kReplyBox, .editable = true}},
           {{.control = mode_combo, .enabled = false, .index = 0},
            {.control = kReplyBox, .text = "", .editable = false}}},
          {}};
}

}  // namespace ui
