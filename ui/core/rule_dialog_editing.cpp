/*
 * Turns the state of a rule dialog's inputs into rows of its rule list, driven entirely by a
 * RuleDialogDescription. EditRules is the entry point: it stops early when the description needs
 * sign-in and there is none, then hands the focus to the first empty required box or the first box
 * whose check refuses its text. Only after those gates pass does it resolve the targets and write
 * one row per target through WriteRuleRow, which builds the cells with BuildRuleCells and
 * PartText. FindSameRule and PassCheckToRuleTable work the other way: they carry a list row's
 * check state onto the matching rule-table row, found by content and rank rather than by position.
 */
#include "ui/core/rule_dialog_editing.h"

#include <optional>
#include <utility>

#include "base/text.h"

namespace ui {

using rules::StoredFieldText;
using rules::StoredHourText;

namespace {

// A control missing from the map reads as a default ControlValue, with empty text and index -1, so
// a lookup never inserts and callers need no presence check. The static keeps the returned
// reference valid after the call.
const ControlValue& ValueOf(const ControlValues& values, std::string_view control) {
  static const ControlValue kNoValue;
  const auto found = values.find(control);
  return found == values.end() ? kNoValue : found->second;
}

// Any column outside the row reads as empty text, including the -1 a source uses for no column, so
// short rows and unset columns compare and copy as empty.
std::string CellOf(const base::Row& row, int column) {
  return column >= 0 && column < static_cast<int>(row.cells.size())
             ? row.cells[static_cast<std::size_t>(column)]
             : std::string();
}

// A choice's own name column wins when it is 0 or more. For example, name_column -1 falls back to
// source.name_column, while the friend dialog's checked choice passes the remark column instead.
RuleTarget TargetOf(const base::Row& row, const TargetSource& source, int name_column) {
  return {CellOf(row, name_column >= 0 ? name_column : source.name_column),
          CellOf(row, source.user_name_column), CellOf(row, source.seq_column)};
}

// Each part yields one piece of a cell's text. The lookup by part.value also runs for kinds that
// ignore the value, which is harmless because a miss gives the default value.
std::string PartText(const CellPart& part, const ControlValues& values, const RuleTarget& target) {
  const ControlValue& value = ValueOf(values, part.value);
  switch (part.kind) {
    case PartKind::kLiteral:
      return part.value;
    case PartKind::kTargetName:
      return target.name;
    case PartKind::kTargetUserName:
      return target.user_name;
    case PartKind::kTargetSeq:
      return target.seq;
    case PartKind::kText:
      return StoredFieldText(value.text, part.form);
    case PartKind::kItemText:
      return value.text;
    case PartKind::kIndex:
      return std::to_string(value.index);
    case PartKind::kHourOfIndex:
      return StoredHourText(value.index);
    case PartKind::kMappedIndex:
      // An index outside the mapped texts, such as -1 when nothing is chosen, gives empty text;
      // index 1 gives part.mapped[1].
      return value.index >= 0 && value.index < static_cast<int>(part.mapped.size())
                 ? part.mapped[static_cast<std::size_t>(value.index)]
                 : std::string();
  }
  // Reached only for a kind value that none of the cases above lists.
  return {};
}

// Two rows hold the same rule when they agree in every column from 1 to the last one.
bool SameRule(const base::Row& a, const base::Row& b, int last_column) {
  // A missing cell reads as empty, so a row shorter than last_column still equals a longer one
  // whose extra cells are empty.
  for (int c = 1; c <= last_column; ++c) {
    if (CellOf(a, c) != CellOf(b, c)) return false;
  }
  return true;
}

}  // namespace

// Boxes are checked in the required list's order. A box absent from values counts as empty, and
// only text that is exactly empty fails, so whitespace passes.
std::string FirstEmptyRequired(const RuleDialogDescription& dialog, const ControlValues& values) {
  for (const std::string& box : dialog.required) {
    if (ValueOf(values, box).text.empty()) return box;
  }
  return {};
}

const CheckedBox* FirstRefusedBox(const RuleDialogDescription& dialog,
                                  const ControlValues& values) {
  for (const CheckedBox& checked : dialog.checked) {
    // A check with a when_combo applies only while that combo has when_index chosen. With no
    // accepts function a check never refuses.
    if (!checked.when_combo.empty() &&
        ValueOf(values, checked.when_combo).index != checked.when_index)
      continue;
    if (checked.accepts != nullptr && !checked.accepts(ValueOf(values, checked.box).text))
      return &checked;
  }
  return nullptr;
}

// Returns an empty list when the choice or source index is out of range, the table is unknown, or
// a selected target has gone or lacks a needed user name. EditRules then writes nothing and
// reports no row.
std::vector<RuleTarget> ResolveTargets(const RuleDialogDescription& dialog,
                                       const ControlValues& values, const TargetAccess& access) {
  const TargetSpec& spec = dialog.targets;
  // A dialog with no target combo writes its rule once, with empty target texts.
  if (spec.combo.empty()) return {RuleTarget{}};
  const int choice_index = ValueOf(values, spec.combo).index;
  if (choice_index < 0 || choice_index >= static_cast<int>(spec.choices.size())) return {};
  const TargetChoice& choice = spec.choices[static_cast<std::size_t>(choice_index)];
  // A literal choice names one target by fixed text and touches no table.
  if (choice.kind == TargetKind::kOneLiteral) return {RuleTarget{choice.literal_name, {}, {}}};

  // Without a source combo the first source is always used.
  const int source_index = spec.source_combo.empty() ? 0 : ValueOf(values, spec.source_combo).index;
  if (source_index < 0 || source_index >= static_cast<int>(spec.sources.size())) return {};
  const TargetSource& source = spec.sources[static_cast<std::size_t>(source_index)];
  const base::Table* table = access.table ? access.table(source.table) : nullptr;
  if (table == nullptr) return {};

  std::vector<RuleTarget> targets;
  if (choice.kind == TargetKind::kSelectedRow) {
    // A missing selection callback and "no row selected" both give 0. That path writes one rule
    // with empty target texts unless the choice needs a user name.
    const base::RowId selected = access.selected_row ? access.selected_row(*table) : 0;
    const std::optional<base::Row> row = selected != 0 ? table->GetRowById(selected) : std::nullopt;
    if (selected != 0 && !row) return {};  // the chosen group has gone meanwhile
    RuleTarget target = row ? TargetOf(*row, source, choice.name_column) : RuleTarget{};
    // For example, with no row selected the target's user name is empty, so a choice that needs
    // one yields no target at all.
    if (choice.selected_needs_user_name && target.user_name.empty()) return {};
    targets.push_back(std::move(target));
    return targets;
  }
  // One snapshot, so that a worker changing the table meanwhile cannot skip or repeat a row.
  for (const base::Row& row : table->GetAllRows()) {
    // A checked row is one whose check is exactly 1; an all-rows choice takes every row of the
    // snapshot.
    if (choice.kind == TargetKind::kCheckedRows && row.check != 1) continue;
    targets.push_back(TargetOf(row, source, choice.name_column));
  }
  return targets;
}

std::vector<std::string> BuildRuleCells(const RuleDialogDescription& dialog,
                                        const ControlValues& values, const RuleTarget& target) {
  // Every column starts empty, and a column that no source names stays empty. That includes column
  // 0, which WriteRuleRow fills or leaves alone.
  std::vector<std::string> cells(dialog.list_columns.size());
  for (const CellSource& source : dialog.cells) {
    // A source that points outside the list's columns is dropped, and a later source for the same
    // column overwrites an earlier one.
    if (source.column < 0 || source.column >= static_cast<int>(cells.size())) continue;
    std::string text;
    for (const CellPart& part : source.parts) text += PartText(part, values, target);
    cells[static_cast<std::size_t>(source.column)] = std::move(text);
  }
  return cells;
}

int WriteRuleRow(const RuleDialogDescription& dialog, const ControlValues& values,
                 const RuleTarget& target, int mode, base::Table& list, int selected_row) {
  std::vector<std::string> cells = BuildRuleCells(dialog, values, target);
  if (mode == kAddRule) {
    // Numbered in the same step as the append, whatever the fill appends meanwhile.
    return list.IndexOfId(list.AppendNumberedRow(std::move(cells), 1));
  }
  // Any mode other than add or change, or a selected row outside the list, writes nothing and
  // returns -1.
  if (mode != kChangeRule || selected_row < 0 || selected_row >= list.RowCount()) {
    return -1;
  }
  // Renumbering stores the row's place counting from 1; for example, selected_row 2 gets "3".
  if (dialog.number_changed_row) cells[base::kNumberColumn] = std::to_string(selected_row + 1);
  // Without renumbering, the number column keeps its old text and only the columns after it are
  // overwritten.
  const int first = dialog.number_changed_row ? base::kNumberColumn : base::kNumberColumn + 1;
  for (int c = first; c < static_cast<int>(cells.size()); ++c) {
    list.SetCell(selected_row, c, cells[static_cast<std::size_t>(c)]);
  }
  // The changed row ends checked whatever its check was before.
  list.SetCheck(selected_row, 1);
  return selected_row;
}

EditResult EditRules(const RuleDialogDescription& dialog, const ControlValues& values,
                     const TargetAccess& access, int mode, bool signed_in, base::Table& list,
                     int selected_row) {
  EditResult result;
  // Without sign-in the result stays default: no focus, no problem and last_row -1.
  if (dialog.needs_sign_in && !signed_in) return result;
  result.focus = FirstEmptyRequired(dialog, values);
  if (!result.focus.empty()) return result;
  // The checks run only once every required box is filled, so an empty box takes the focus before
  // any refused one.
  if (const CheckedBox* refused = FirstRefusedBox(dialog, values)) {
    result.focus = refused->box;
    result.problem = refused->problem;
    return result;
  }
  for (const RuleTarget& target : ResolveTargets(dialog, values, access)) {
    const int row = WriteRuleRow(dialog, values, target, mode, list, selected_row);
    // A failed write (-1) leaves an earlier written row as the result.
    if (row >= 0) result.last_row = row;
  }
  return result;
}

// Matches by content and rank. For example, if list rows 0 and 2 are equal and list_row is 2, rank
// becomes 1, so the second equal row of the rule table is returned.
base::RowId FindSameRule(const base::Table& list, int list_row, const base::Table& rule_table) {
  const std::vector<base::Row> rows = list.GetAllRows();
  if (list_row < 0 || list_row >= static_cast<int>(rows.size())) return 0;
  const base::Row& rule = rows[static_cast<std::size_t>(list_row)];
  // Only the list's columns are compared, so rule-table columns beyond them never affect a match.
  const int last_column = list.ColumnCount() - 1;
  int rank = 0;  // equal rows of the list before this one
  for (int r = 0; r < list_row; ++r) {
    if (SameRule(rows[static_cast<std::size_t>(r)], rule, last_column)) ++rank;
  }
  for (const base::Row& candidate : rule_table.GetAllRows()) {
    // Because && short-circuits, rank is decremented only for equal candidates; the candidate at
    // which it was 0 before the decrement is the match.
    if (SameRule(candidate, rule, last_column) && rank-- == 0) return candidate.id;
  }
  return 0;
}

bool PassCheckToRuleTable(const base::Table& list, int list_row, base::Table& rule_table) {
  const int check = list.GetCheck(list_row);
  const base::RowId row = FindSameRule(list, list_row, rule_table);
  // A negative check from the list, or no matching rule, leaves the rule table untouched.
  if (check < 0 || row == 0) return false;
  return rule_table.SetCheckById(row, check);
}

}  // namespace ui
