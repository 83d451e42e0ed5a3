#pragma once

#include <gtest/gtest.h>

#include "rules/rule_catalogue.h"
#include "rules/rule_dialog_description.h"

namespace rule_dialog_test {

// The family's dialog description; a family without one fails the test.
inline const rules::RuleDialogDescription& Dialog(rules::RuleFamilyId family) {
  const rules::RuleDialogDescription* dialog = rules::DescribeRuleDialog(family);
  EXPECT_NE(dialog, nullptr);
  return *dialog;
}

}  // namespace rule_dialog_test
