#pragma once

#include <gtest/gtest.h>

#include <optional>

#include "base/table.h"
#include "rules/rule_catalogue.h"
#include "ui/core/rule_dialog_description.h"

namespace rule_dialog_test {

// The family's dialog description; a family without one fails the test.
inline const ui::RuleDialogDescription& Dialog(rules::RuleFamilyId family) {
  const ui::RuleDialogDescription* dialog = ui::DescribeRuleDialog(family);
  EXPECT_NE(dialog, nullptr);
  return *dialog;
}

// The id of the table's row at that index, as a view gives the row its user selected; 0 (none)
// for an index without a row.
inline base::RowId IdOfRow(const base::Table& table, int row) {
  const std::optional<base::Row> found = table.GetRow(row);
  return found ? found->id : base::RowId{0};
}

}  // namespace rule_dialog_test
