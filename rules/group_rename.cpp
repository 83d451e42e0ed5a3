#include "rules/group_rename.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>

#include "base/file_io.h"
#include "base/ini_file.h"
#include "base/tables.h"
#include "rules/rule_catalogue.h"

namespace rules {
namespace {

constexpr std::string_view kNameStem = "NickName";
constexpr std::string_view kLockTitleStem = "Title";
constexpr std::string_view kSeqStem = "seq";

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The rule number of a key `stem` + number, as the loaders spell it (1, 2, ... without leading
// zeros; the key's case does not count, as in every profile look-up); nullopt for other keys.
std::optional<std::string> RuleNumberOf(std::string_view key, std::string_view stem) {
  if (key.size() <= stem.size()) return std::nullopt;
  for (std::size_t i = 0; i < stem.size(); ++i) {
    if (AsciiLower(key[i]) != AsciiLower(stem[i])) return std::nullopt;
  }
  const std::string_view number = key.substr(stem.size());
  if (number.front() == '0') return std::nullopt;
  for (const char c : number) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  return std::string(number);
}

// The dialogs store a name as typed, and a line break inside it reaches the file as "<br/>":
// either form names the group.
bool NamesGroup(std::string_view value, std::string_view old_name) {
  return value == old_name || value == StoredFieldText(old_name, FieldForm::kBreaksAsBr);
}

// A rule bound to another group by its stable id names that group, whatever its name says.
bool BoundElsewhere(std::string_view seq, std::string_view group_seq) {
  if (group_seq.empty() || group_seq == "0") return false;
  return !seq.empty() && seq != "0" && seq != group_seq;
}

// What a rename changes in one rule: its name when that names the group, and then its lock
// title (when it has one) when that is the old name too.
struct RuleRename {
  bool name = false;
  bool title = false;
};
RuleRename RenameOfRule(std::string_view name, std::string_view seq, const std::string* title,
                        std::string_view old_name, std::string_view group_seq) {
  RuleRename rename;
  rename.name = NamesGroup(name, old_name) && !BoundElsewhere(seq, group_seq);
  rename.title = rename.name && title != nullptr && NamesGroup(*title, old_name);
  return rename;
}

bool RenameInDocument(base::IniDocument& document, std::string_view old_name,
                      std::string_view new_name, std::string_view group_seq) {
  bool changed = false;
  for (const std::string& key : document.KeyNames(kRuleSection)) {
    const std::optional<std::string> number = RuleNumberOf(key, kNameStem);
    if (!number) continue;
    const std::string title_key = std::string(kLockTitleStem) + *number;
    std::optional<std::string> title;
    if (document.HasKey(kRuleSection, title_key)) title = document.Get(kRuleSection, title_key);
    const RuleRename rename =
        RenameOfRule(document.Get(kRuleSection, key),
                     document.Get(kRuleSection, std::string(kSeqStem) + *number),
                     title ? &*title : nullptr, old_name, group_seq);
    // A new name that could not be stored as it would read back is refused by Set: the rule
    // then keeps the old name rather than a damaged one.
    if (!rename.name || !document.Set(kRuleSection, key, new_name)) continue;
    changed = true;
    if (rename.title) (void)document.Set(kRuleSection, title_key, new_name);
  }
  return changed;
}

// The column of the family's field stored under the stem; -1 when it has none.
int ColumnOfField(const RuleFamily& family, std::string_view stem) {
  for (const RuleField& field : family.fields) {
    if (field.key == stem) return field.column;
  }
  return -1;
}

std::string* CellAt(RuleRow& rule, int column) {
  if (column < 0 || static_cast<std::size_t>(column) >= rule.cells.size()) return nullptr;
  return &rule.cells[static_cast<std::size_t>(column)];
}

}  // namespace

std::vector<RuleFamilyId> ReplaceGroupNameInRuleFiles(const base::Paths& paths,
                                                      std::string_view old_name,
                                                      std::string_view new_name,
                                                      std::string_view group_seq) {
  std::vector<RuleFamilyId> rewritten;
  if (old_name.empty() || old_name == new_name) return rewritten;
  for (const RuleFamilyId id : GroupRenameFamilies()) {
    try {
      const std::filesystem::path file = RuleFilePath(paths, GetRuleFamily(id));
      std::error_code error;
      if (!std::filesystem::is_regular_file(file, error)) continue;
      // Read, change and replace under the lock every writer of the file takes; only changed
      // values are written, so every other line keeps its bytes, and a file that does not name
      // the group is not written at all.
      std::lock_guard lock(base::LockForPath(file));
      base::IniDocument document = base::ReadIniFile(file);
      if (RenameInDocument(document, old_name, new_name, group_seq) &&
          base::WriteGbkTextFileAtomically(file, document.Serialize())) {
        rewritten.push_back(id);
      }
    } catch (...) {
      // One file that cannot be rewritten keeps the old name; the others still change.
    }
  }
  return rewritten;
}

void ReplaceGroupNameInRules(RuleFamilyId family_id, std::vector<RuleRow>& rules,
                             const base::GroupRenameLog::Rename& rename) {
  const std::span<const RuleFamilyId> renamed = GroupRenameFamilies();
  if (rename.old_name.empty() || rename.old_name == rename.new_name ||
      std::find(renamed.begin(), renamed.end(), family_id) == renamed.end()) {
    return;
  }
  const RuleFamily& family = GetRuleFamily(family_id);
  const int title_column = ColumnOfField(family, kLockTitleStem);
  for (RuleRow& rule : rules) {
    std::string* name = CellAt(rule, family.name_column);
    if (name == nullptr) continue;
    const std::string* seq = CellAt(rule, family.seq_column);
    std::string* title = CellAt(rule, title_column);
    const RuleRename change = RenameOfRule(*name, seq != nullptr ? *seq : std::string(), title,
                                           rename.old_name, rename.group_seq);
    if (change.name) *name = rename.new_name;
    if (change.title) *title = rename.new_name;
  }
}

void ReplaceGroupNameInRuleTable(base::AppState& app, RuleFamilyId family_id,
                                 const base::GroupRenameLog::Rename& rename) {
  base::Table& table = app.tables.*GetRuleFamily(family_id).table;
  for (const base::Row& row : table.GetAllRows()) {
    std::vector<RuleRow> renamed{{row.cells, row.check}};
    ReplaceGroupNameInRules(family_id, renamed, rename);
    for (std::size_t column = 0; column < row.cells.size(); ++column) {
      if (renamed.front().cells[column] != row.cells[column])
        (void)table.SetCellById(row.id, static_cast<int>(column), renamed.front().cells[column]);
    }
  }
}

std::vector<RuleFamilyId> RenameGroupInRuleFiles(base::AppState& app, const std::string& user_name,
                                                 const std::string& new_name,
                                                 base::GroupRenameLog::Rename* made) {
  try {
    if (user_name.empty()) return {};
    const base::Table& groups = app.tables.超级列表框_群列表;
    const std::optional<base::Row> row =
        groups.FindRowWhere(base::group_list::kUserName, user_name);
    if (!row) return {};
    const auto cell = [&row](int column) {
      const auto at = static_cast<std::size_t>(column);
      return at < row->cells.size() ? row->cells[at] : std::string();
    };
    base::GroupRenameLog::Rename rename{cell(base::group_list::kName), new_name,
                                        cell(base::group_list::kSeq)};
    if (rename.old_name.empty() || rename.old_name == new_name) return {};
    // Logged before the files change, so that a dialog that saves once they have changed finds
    // it and keeps it.
    app.group_renames.Add(rename);
    if (made != nullptr) *made = rename;
    return ReplaceGroupNameInRuleFiles(app.paths, rename.old_name, rename.new_name,
                                       rename.group_seq);
  } catch (...) {
    // Nothing is reported: the rule files keep the old name.
    return {};
  }
}

}  // namespace rules
