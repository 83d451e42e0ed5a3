#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/table.h"
#include "ui/core/rule_dialog_description.h"

namespace ui {

// The modes of the edit operation and the row writer.
inline constexpr int kAddRule = 1;
inline constexpr int kChangeRule = 2;

// The state of a dialog's inputs as the edit operation reads them: a box's text, or a drop-down
// list's chosen item text and index.
struct ControlValue {
  std::string text;
  int index = -1;
};
using ControlValues = std::map<std::string, ControlValue, std::less<>>;

// The chat a rule is written for.
struct RuleTarget {
  std::string name, user_name, seq;
  bool operator==(const RuleTarget&) const = default;
};

// What the edit operation needs of the windows around the dialog: the target tables by name and
// the id of the row their views have selected (0 for none). By id, because workers refill and
// trim the target lists: the target is the row the user chose, or none once it has gone.
struct TargetAccess {
  std::function<const base::Table*(std::string_view name)> table;
  std::function<base::RowId(const base::Table& table)> selected_row;
};

// The first required box that is empty, in the description's order; empty when none is.
[[nodiscard]] std::string FirstEmptyRequired(const RuleDialogDescription& dialog,
                                             const ControlValues& values);

// The first checked box whose text its check refuses, in the description's order; nullptr
// when none is.
[[nodiscard]] const CheckedBox* FirstRefusedBox(const RuleDialogDescription& dialog,
                                                const ControlValues& values);

// The targets of the current choice, in the order they are written. A dialog without a target
// choice gives one target with empty texts.
[[nodiscard]] std::vector<RuleTarget> ResolveTargets(const RuleDialogDescription& dialog,
                                                     const ControlValues& values,
                                                     const TargetAccess& access);

// One rule row's cells for a target, one per column of the dialog's list; column 0 is left to
// the writer.
[[nodiscard]] std::vector<std::string> BuildRuleCells(const RuleDialogDescription& dialog,
                                                      const ControlValues& values,
                                                      const RuleTarget& target);

// The row writer of every rule dialog: WriteGroupAnswerRuleRow, WriteGroupTimeRuleRow,
// WriteGroupHarassRuleRow, WriteGroupAdvertisementRuleRow, WriteGroupLockRuleRow,
// WriteMemberLockRuleRow, WriteFriendAnswerRuleRow, WriteFriendTimeRuleRow,
// WriteVerificationRuleRow, WriteTransferAddGroupRuleRow and WriteFixedApiRuleRow are this
// function with their family's description. Mode 1 appends a checked row numbered after the list's
// last; mode 2 overwrites `selected_row` and checks it (nothing without one). Returns the row
// written, or -1.
int WriteRuleRow(const RuleDialogDescription& dialog, const ControlValues& values,
                 const RuleTarget& target, int mode, base::Table& list, int selected_row);

struct EditResult {
  std::string focus;    // the box that gets the keyboard focus; empty when none
  std::string problem;  // what the dialog says about that box; empty: nothing
  int last_row = -1;  // the last row written, -1 when none was
};

// The edit operation of every rule dialog, which the add and change buttons run with their mode:
// EditGroupAnswerRules, EditGroupTimeRules, EditGroupHarassRules, EditGroupAdvertisementRules,
// EditGroupLockRules, EditMemberLockRules, EditFriendAnswerRules, EditFriendTimeRules,
// EditTransferAnswerRules, EditTransferAddGroupRules and EditFixedApiRules are this function
// with their family's description. The sign-in gate, the required boxes, the checked boxes,
// then one row write per target in target order. In mode 2 every write goes to the
// same selected row, so the last target wins.
EditResult EditRules(const RuleDialogDescription& dialog, const ControlValues& values,
                     const TargetAccess& access, int mode, bool signed_in, base::Table& list,
                     int selected_row);

// The id of the row of `rule_table` that holds the same rule as `list_row` of the dialog's list:
// equal in every column from 1 that the list has. When several rows are equal, the k-th equal row
// of the list matches the k-th of the rule table. 0 when there is none. An id, because loaders
// refill the rule table on workers: the rule found stays that rule, or nothing once it has gone.
[[nodiscard]] base::RowId FindSameRule(const base::Table& list, int list_row,
                                       const base::Table& rule_table);
// Gives that row the check state of the list's row; false when there is no such row.
bool PassCheckToRuleTable(const base::Table& list, int list_row, base::Table& rule_table);

}  // namespace ui
