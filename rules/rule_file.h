#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/ini_file.h"
#include "base/table.h"
#include "base/text.h"
#include "rules/rule_catalogue.h"

namespace rules {

// The integer a text starts with, as the profile readers convert it ("1", " 1", "1x" give 1;
// "x" gives 0).
using base::LeadingInteger;

// One rule as its rule table holds it: one cell per column of the family's table (column 0 the
// rule number, columns no key stores left empty) and the check state from `choice`.
struct RuleRow {
  std::vector<std::string> cells;
  int check = 0;
};

// The rules of a family's file in rule-number order. `total` caps the rules read when it is a
// number; a `total` that is no number, or larger than the rules the file holds, gives the rules
// that are there, so a file cut short or hand-edited still loads what it has. A file without
// `total` holds no rules. Column 0 is the 1-based position among the rules read.
[[nodiscard]] std::vector<RuleRow> ParseRuleDocument(const RuleFamily& family,
                                                     const base::IniDocument& document);
[[nodiscard]] std::vector<RuleRow> ReadRuleFile(const RuleFamily& family,
                                                const std::filesystem::path& path);

// The whole file for these rules: `total`, then per rule its keys in the family's order and its
// `choice`. Nullopt when a cell cannot be stored as it is (text that is not UTF-8), rather than
// a file that would read back without it.
[[nodiscard]] std::optional<base::IniDocument> BuildRuleDocument(const RuleFamily& family,
                                                                 const std::vector<RuleRow>& rows);
// Builds the file whole and replaces the old one atomically under the file's lock, so a reader
// never sees a half-written file and a failed write (or a refused cell) leaves the old one.
// Creates the folder.
bool WriteRuleFile(const RuleFamily& family, const std::filesystem::path& path,
                   const std::vector<RuleRow>& rows);
// The rules of a table as they stand (a rule table or a dialog's list), taken in one step.
[[nodiscard]] std::vector<RuleRow> RuleRowsOf(const base::Table& table);
// The same from a table's rows as they stand.
bool WriteRuleTable(const RuleFamily& family, const std::filesystem::path& path,
                    const base::Table& table);

}  // namespace rules
