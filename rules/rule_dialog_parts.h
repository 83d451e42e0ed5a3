#pragma once

#include <string>
#include <vector>

#include "rules/rule_dialog_description.h"

namespace rules {

// The pieces most rule dialog descriptions are put together from.

inline constexpr const char* kReplyBox = "编辑框_回复的内容";

[[nodiscard]] DialogControl Label(std::string name, std::string text, int row);
[[nodiscard]] DialogControl Combo(std::string name, std::vector<std::string> items, int row);
[[nodiscard]] DialogControl Button(std::string name, std::string caption, ButtonAction action,
                                   int row, std::string target = {});
// A cell made of one piece.
[[nodiscard]] CellSource Cell(int column, PartKind kind, std::string value = {},
                              FieldForm form = FieldForm::kAsTyped);

// "删除选中" and "全部清空".
extern const std::vector<MenuItem> kDeleteMenu;

// Picking a picture locks the reply box (its text is a path only the picture button sets) and
// sends it whole; text replies unlock it again, keeping what it holds.
[[nodiscard]] ComboReaction ReplyTypeReaction(const std::string& type_combo,
                                              const std::string& mode_combo);

}  // namespace rules
