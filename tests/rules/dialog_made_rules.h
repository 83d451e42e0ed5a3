#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "base/app_state.h"
#include "rules/rule_file.h"
#include "rules/rule_loaders.h"
#include "ui/core/rule_dialog_editing.h"
#include "ui/core/rule_dialog_saving.h"

namespace rules_testing {

// Saves a rule dialog's list as its "×" does (with the group renames made since `renames_seen`,
// where the rename log stood when it opened) and refills the family's rule table from the file.
inline void SaveAsTheCrossDoes(base::AppState& app, rules::RuleFamilyId family,
                               const base::Table& list, std::size_t renames_seen) {
  const rules::RuleFamily& file = rules::GetRuleFamily(family);
  ASSERT_TRUE(rules::WriteRuleFile(file, rules::RuleFilePath(app.paths, file),
                                   ui::RulesToSave(app, family, list, renames_seen)));
  rules::LoadRules(app, family, rules::kLoadIntoRuleTable);
}

// One click of a rule dialog's add button: the inputs, and the row of the target list that its
// view has selected (-1: none).
struct DialogAdd {
  ui::ControlValues inputs;
  int selected_row = -1;
};

// Makes rules as the family's dialog does, with its own edit operation and row writer over the
// main window's lists, then saves and loads them as its "×" does.
inline void MakeRulesWithDialog(base::AppState& app, rules::RuleFamilyId family,
                                const std::vector<DialogAdd>& adds) {
  const ui::RuleDialogDescription* dialog = ui::DescribeRuleDialog(family);
  ASSERT_NE(dialog, nullptr);
  base::Table list(dialog->list_name, dialog->list_columns);
  const std::size_t renames_seen = app.group_renames.Mark();
  for (const DialogAdd& add : adds) {
    const ui::TargetAccess access{
        [&app](std::string_view name) -> const base::Table* { return app.tables.Find(name); },
        [&add](const base::Table& table) {
          const std::optional<base::Row> row = table.GetRow(add.selected_row);
          return row ? row->id : base::RowId{0};
        }};
    const ui::EditResult result = ui::EditRules(*dialog, add.inputs, access, ui::kAddRule,
                                                /*signed_in=*/true, list, /*selected_row=*/-1);
    EXPECT_TRUE(result.focus.empty()) << result.focus;
  }
  SaveAsTheCrossDoes(app, family, list, renames_seen);
}

}  // namespace rules_testing
