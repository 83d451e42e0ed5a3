#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/window_port.h"
#include "rules/rule_catalogue.h"
#include "rules/rule_file.h"

namespace rules {

// The numbers that rules act on: the amount ranges of the transfer replies, invitations and
// prepaid-code classes, the flood guard's threshold and the member lock's limit. Each must be a
// plain decimal number; a rule holding anything else (a file from an older version, an edit by
// hand: "￥5 - 10", "５", an empty count) matches nothing in its worker, and its load says so.

// The number of a rule that is no plain number, with what it is ("售价"); nullopt for a rule
// whose number is sound and for the families without one.
struct UnreadableNumber {
  std::string what;
  std::string text;
};
[[nodiscard]] std::optional<UnreadableNumber> FindUnreadableNumber(
    RuleFamilyId family, const std::vector<std::string>& cells);

// One line in the family's log box for each loaded rule whose numbers cannot be read, so that the
// owner learns at load, not from a payment, that the rule does nothing.
void LogUnreadableNumbers(base::WindowPort& port, const RuleFamily& family,
                          std::span<const RuleRow> rules);

}  // namespace rules
