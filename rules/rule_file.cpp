/*
 * Reads and writes the INI file of one rule family. Every value sits in one section, under a key
 * made of a field's stem followed by the rule's number. ParseRuleDocument collects the rule
 * numbers present, keeps those up to the stored total, and fills one table row per number.
 * BuildRuleDocument writes rows back numbered from 1 and sets a new total. The file wrappers catch
 * every exception and report a failure as an empty list or as false.
 */
#include "rules/rule_file.h"

#include <algorithm>
#include <climits>
#include <optional>
#include <set>
#include <system_error>

namespace rules {
namespace {

// Only ASCII letters are folded, so bytes of multibyte characters never change.
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameKeyStem(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return AsciiLower(x) == AsciiLower(y);
         });
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A whole decimal number, saturated at INT_MAX; nullopt for any other text.
std::optional<int> WholeNumber(std::string_view text) {
  // Examples: "123" gives 123, "99999999999" gives INT_MAX, and "", "-1" or "1 " give nullopt.
  if (text.empty() || !std::all_of(text.begin(), text.end(), IsDigit)) return std::nullopt;
  long long value = 0;
  for (char c : text) {
    value = value * 10 + (c - '0');
    // The check comes after each digit, so value never exceeds INT_MAX times 10 plus 9 and the
    // long long cannot overflow.
    if (value > INT_MAX) return INT_MAX;
  }
  return static_cast<int>(value);
}

// Rule i's keys end in i written without leading zeros; only those keys are found by the
// readers, so only they make a rule present.
std::optional<int> RuleNumberOfKey(const RuleFamily& family, std::string_view key) {
  std::size_t digits = key.size();
  while (digits > 0 && IsDigit(key[digits - 1])) --digits;
  const std::string_view number = key.substr(digits);
  // A leading zero, as in "content012", or more than nine digits rejects the key. Nine digits
  // always fit in an int, so WholeNumber never saturates here.
  if (number.empty() || number.front() == '0' || number.size() > 9) return std::nullopt;
  const std::string_view stem = key.substr(0, digits);
  // The choice stem counts as a known stem alongside the family's field stems, and stems are
  // compared without regard to ASCII case.
  const bool known =
      SameKeyStem(stem, kChoiceKey) ||
      std::any_of(family.fields.begin(), family.fields.end(),
                  [&](const RuleField& field) { return SameKeyStem(stem, field.key); });
  if (!known) return std::nullopt;
  return WholeNumber(number);
}

std::string KeyOf(std::string_view stem, int rule_number) {
  return std::string(stem) + std::to_string(rule_number);
}

}  // namespace

std::vector<RuleRow> ParseRuleDocument(const RuleFamily& family,
                                       const base::IniDocument& document) {
  std::vector<RuleRow> rows;
  // Without a total key the file yields no rules, even when rule keys are present.
  if (!document.HasKey(kRuleSection, kTotalKey)) return rows;
  // A total that is not a whole number gives nullopt, and then every present rule number is read
  // without limit.
  const std::optional<int> total = WholeNumber(document.Get(kRuleSection, kTotalKey));

  std::set<int> present;
  for (const std::string& key : document.KeyNames(kRuleSection)) {
    if (const std::optional<int> number = RuleNumberOfKey(family, key)) present.insert(*number);
  }

  // The set yields numbers in ascending order, so rules 1 and 3 become rows 1 and 2. With a total
  // of 2, rule 3 would stop the loop at the break.
  for (const int i : present) {
    if (total && i > *total) break;
    RuleRow row;
    row.cells.resize(static_cast<std::size_t>(family.column_count));
    // Rows are renumbered from 1 in the order they are read, whatever numbers their keys carried.
    row.cells[base::kNumberColumn] = std::to_string(rows.size() + 1);
    for (const RuleField& field : family.fields) {
      std::string value = document.Get(kRuleSection, KeyOf(field.key, i));
      // The profile readers drop the blank of " 24"; the table keeps the form the dialogs
      // write, so that a rule read and written back stays the same.
      if (field.form == FieldForm::kHour && value == kHourZeroStored.substr(1)) {
        value = std::string(kHourZeroStored);
      }
      row.cells[static_cast<std::size_t>(field.column)] = std::move(value);
    }
    // Any choice value whose leading integer is not zero checks the row, so "1", "2" and "-1" all
    // count as checked.
    row.check = LeadingInteger(document.Get(kRuleSection, KeyOf(kChoiceKey, i))) != 0 ? 1 : 0;
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<RuleRow> ReadRuleFile(const RuleFamily& family, const std::filesystem::path& path) {
  try {
    return ParseRuleDocument(family, base::ReadIniFile(path));
  } catch (...) {
    return {};
  }
}

std::optional<base::IniDocument> BuildRuleDocument(const RuleFamily& family,
                                                   const std::vector<RuleRow>& rows) {
  base::IniDocument document;
  // Every Set runs even after one has failed; stored ends up true only if all of them succeeded,
  // and a single failure makes the result nullopt.
  bool stored = document.Set(kRuleSection, kTotalKey, std::to_string(rows.size()));
  int number = 0;
  for (const RuleRow& row : rows) {
    ++number;
    for (const RuleField& field : family.fields) {
      const auto column = static_cast<std::size_t>(field.column);
      stored = document.Set(kRuleSection, KeyOf(field.key, number),
                            column < row.cells.size() ? row.cells[column] : std::string()) &&
               stored;
    }
    stored =
        document.Set(kRuleSection, KeyOf(kChoiceKey, number), row.check != 0 ? "1" : "0") && stored;
  }
  if (!stored) return std::nullopt;
  return document;
}

bool WriteRuleFile(const RuleFamily& family, const std::filesystem::path& path,
                   const std::vector<RuleRow>& rows) {
  try {
    std::error_code ignored;
    // A failure to create the folder is ignored here and is left to show up as a failed
    // WriteIniFile.
    std::filesystem::create_directories(path.parent_path(), ignored);
    const std::optional<base::IniDocument> document = BuildRuleDocument(family, rows);
    return document && base::WriteIniFile(path, *document);
  } catch (...) {
    return false;
  }
}

std::vector<RuleRow> RuleRowsOf(const base::Table& table) {
  std::vector<RuleRow> rows;
  for (base::Row& row : table.GetAllRows()) {
    rows.push_back(RuleRow{std::move(row.cells), row.check});
  }
  return rows;
}

bool WriteRuleTable(const RuleFamily& family, const std::filesystem::path& path,
                    const base::Table& table) {
  try {
    return WriteRuleFile(family, path, RuleRowsOf(table));
  } catch (...) {
    return false;
  }
}

}  // namespace rules
