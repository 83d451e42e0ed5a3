#pragma once

#include <string>
#include <vector>

#include "ui/core/rule_dialog_description.h"

namespace ui {

// The pieces most rule dialog descriptions are put together from.

inline constexpr const char* kReplyBox = "编辑框_回复的内容";

// What every dialog has: its window, title row and rule list. The title row shows the window's
// title unless `title_text` says otherwise.
struct DialogFrame {
  rules::RuleFamilyId family;
  std::string window, title;
  int width = 0, height = 0;
  std::string title_label, close_button, list;
  std::vector<base::Column> columns;
  std::string title_text;
};
[[nodiscard]] RuleDialogDescription Framed(DialogFrame frame);
void AddControls(RuleDialogDescription& d, std::vector<DialogControl> controls);

[[nodiscard]] DialogControl Label(std::string name, std::string text, int row);
[[nodiscard]] DialogControl Combo(std::string name, std::vector<std::string> items, int row);
[[nodiscard]] DialogControl Button(std::string name, std::string caption, ButtonAction action,
                                   int row, std::string target = {});
// A cell made of one piece.
[[nodiscard]] CellSource Cell(int column, PartKind kind, std::string value = {},
                              rules::FieldForm form = rules::FieldForm::kAsTyped);

// Targets from a list laid out as the main window's group list (the list itself, or a picker
// filled from it), and from the main window's friend list.
[[nodiscard]] TargetSource GroupTargets(std::string table);
[[nodiscard]] TargetSource FriendTargets(std::string table);

// "删除选中" and "全部清空".
extern const std::vector<MenuItem> kDeleteMenu;

// Picking a picture locks the reply box (its text is a path only the picture button sets) and
// sends it whole; text replies unlock it again, keeping what it holds.
[[nodiscard]] ComboReaction ReplyTypeReaction(const std::string& type_combo,
                                              const std::string& mode_combo);

}  // namespace ui
