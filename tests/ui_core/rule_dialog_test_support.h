#pragma once

#include <gtest/gtest.h>

#include "rules/rule_catalogue.h"
#include "ui/core/rule_dialog_description.h"

namespace rule_dialog_test {

// The family's dialog description; a family without one fails the test.
inline const ui::RuleDialogDescription& Dialog(rules::RuleFamilyId family) {
  const ui::RuleDialogDescription* dialog = ui::DescribeRuleDialog(family);
  EXPECT_NE(dialog, nullptr);
  return *dialog;
}

}  // namespace rule_dialog_test
