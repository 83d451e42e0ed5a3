#include "rules/group_rename.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>

#include "base/file_io.h"
#include "base/ini_file.h"
#include "base/tables.h"
#include "rules/chat_binding.h"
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

// Applies to one rule the renames of its group, in turn: its name when that names the group
// by the old name, and then its lock title (when it has one) when that is the old name too.
// Which group the rule is bound to is judged once, against `groups`, as the loaders bind it.
// True when the rule changed.
bool RenameRule(std::string& name, std::string_view seq, std::string* title,
                std::span<const GroupRename> renames, std::span<const base::Row> groups) {
  const base::Row* group = FindBoundChat(groups, kGroupListColumns, seq, name);
  if (group == nullptr) return false;
  const auto at = static_cast<std::size_t>(base::group_list::kUserName);
  if (at >= group->cells.size() || group->cells[at].empty()) return false;
  const std::string& user_name = group->cells[at];
  bool changed = false;
  for (const GroupRename& rename : renames) {
    if (rename.user_name != user_name || rename.old_name.empty() ||
        !NamesGroup(name, rename.old_name)) {
      continue;
    }
    if (title != nullptr && NamesGroup(*title, rename.old_name)) *title = rename.new_name;
    name = rename.new_name;
    changed = true;
  }
  return changed;
}

bool RenameInDocument(base::IniDocument& document, std::span<const GroupRename> renames,
                      std::span<const base::Row> groups) {
  bool changed = false;
  for (const std::string& key : document.KeyNames(kRuleSection)) {
    const std::optional<std::string> number = RuleNumberOf(key, kNameStem);
    if (!number) continue;
    const std::string title_key = std::string(kLockTitleStem) + *number;
    std::optional<std::string> title;
    if (document.HasKey(kRuleSection, title_key)) title = document.Get(kRuleSection, title_key);
    const std::optional<std::string> old_title = title;
    std::string name = document.Get(kRuleSection, key);
    if (!RenameRule(name, document.Get(kRuleSection, std::string(kSeqStem) + *number),
                    title ? &*title : nullptr, renames, groups)) {
      continue;
    }
    // A new name that could not be stored as it would read back is refused by Set: the rule
    // then keeps the old name rather than a damaged one.
    if (!document.Set(kRuleSection, key, name)) continue;
    changed = true;
    if (title != old_title) (void)document.Set(kRuleSection, title_key, *title);
  }
  return changed;
}

// A group list row's cell; empty when the row is short.
std::string_view CellOf(const base::Row& row, int column) {
  const auto at = static_cast<std::size_t>(column);
  return at < row.cells.size() ? std::string_view(row.cells[at]) : std::string_view();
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

std::optional<GroupRename> DescribeGroupRename(std::span<const base::Row> groups,
                                               const std::string& user_name,
                                               const std::string& new_name) {
  if (user_name.empty()) return std::nullopt;
  const auto group = std::find_if(groups.begin(), groups.end(), [&](const base::Row& row) {
    return CellOf(row, base::group_list::kUserName) == user_name;
  });
  if (group == groups.end()) return std::nullopt;
  GroupRename rename{std::string(CellOf(*group, base::group_list::kName)), new_name, user_name, {}};
  if (rename.old_name.empty() || rename.old_name == new_name) return std::nullopt;
  const std::string_view seq = CellOf(*group, base::group_list::kSeq);
  for (const base::Row& row : groups) {
    if (CellOf(row, base::group_list::kName) == rename.old_name ||
        (IsStableId(seq) && CellOf(row, base::group_list::kSeq) == seq)) {
      rename.listed_before.push_back(row);
    }
  }
  return rename;
}

std::vector<GroupRename> DescribeGroupRenames(
    std::span<const base::Row> groups_before,
    std::span<const webclient::ConfirmedGroupRename> confirmed) {
  // The list as each rename finds it: the renames before it show in it.
  std::vector<base::Row> groups(groups_before.begin(), groups_before.end());
  const auto name_at = static_cast<std::size_t>(base::group_list::kName);
  const auto user_at = static_cast<std::size_t>(base::group_list::kUserName);
  std::vector<GroupRename> renames;
  for (const webclient::ConfirmedGroupRename& made : confirmed) {
    std::optional<GroupRename> rename = DescribeGroupRename(groups, made.user_name, made.new_name);
    if (!rename) continue;
    for (base::Row& group : groups) {
      if (group.cells.size() > std::max(name_at, user_at) && group.cells[user_at] == made.user_name)
        group.cells[name_at] = made.new_name;
    }
    renames.push_back(std::move(*rename));
  }
  // Which rules were which group's is judged against the list before the first of them, in
  // which a rule's group is listed under the rule's old name or the group's stable id.
  std::vector<std::string_view> old_names;
  std::vector<std::string_view> stable_ids;
  for (const GroupRename& rename : renames) {
    old_names.push_back(rename.old_name);
    for (const base::Row& group : groups_before) {
      const std::string_view seq = CellOf(group, base::group_list::kSeq);
      if (CellOf(group, base::group_list::kUserName) == rename.user_name && IsStableId(seq))
        stable_ids.push_back(seq);
    }
  }
  const auto holds = [](const std::vector<std::string_view>& values, std::string_view value) {
    return std::find(values.begin(), values.end(), value) != values.end();
  };
  std::vector<base::Row> listed;
  for (const base::Row& group : groups_before) {
    if (holds(old_names, CellOf(group, base::group_list::kName)) ||
        holds(stable_ids, CellOf(group, base::group_list::kSeq)))
      listed.push_back(group);
  }
  for (GroupRename& rename : renames) rename.listed_before = listed;
  return renames;
}

std::vector<RuleFamilyId> ReplaceGroupNameInRuleFiles(const base::Paths& paths,
                                                      const GroupRename& rename) {
  if (rename.old_name.empty() || rename.old_name == rename.new_name) return {};
  return ReplaceGroupNamesInRuleFiles(paths, {&rename, 1}, rename.listed_before);
}

std::vector<RuleFamilyId> ReplaceGroupNamesInRuleFiles(const base::Paths& paths,
                                                       std::span<const GroupRename> renames,
                                                       std::span<const base::Row> groups_before) {
  std::vector<RuleFamilyId> rewritten;
  if (renames.empty()) return rewritten;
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
      if (RenameInDocument(document, renames, groups_before) &&
          base::WriteGbkTextFileAtomically(file, document.Serialize())) {
        rewritten.push_back(id);
      }
    } catch (...) {
      // One file that cannot be rewritten keeps the old name; the others still change.
    }
  }
  return rewritten;
}

void ReplaceGroupNamesInRules(RuleFamilyId family_id, std::vector<RuleRow>& rules,
                              std::span<const GroupRename> renames,
                              std::span<const base::Row> groups_before) {
  const std::span<const RuleFamilyId> renamed = GroupRenameFamilies();
  if (renames.empty() || std::find(renamed.begin(), renamed.end(), family_id) == renamed.end()) {
    return;
  }
  const RuleFamily& family = GetRuleFamily(family_id);
  const int title_column = ColumnOfField(family, kLockTitleStem);
  for (RuleRow& rule : rules) {
    std::string* name = CellAt(rule, family.name_column);
    if (name == nullptr) continue;
    const std::string* seq = CellAt(rule, family.seq_column);
    (void)RenameRule(*name, seq != nullptr ? *seq : std::string(), CellAt(rule, title_column),
                     renames, groups_before);
  }
}

void ReplayGroupRenames(RuleFamilyId family, std::vector<RuleRow>& rules,
                        std::span<const GroupRename> logged) {
  while (!logged.empty()) {
    const auto batch_end = std::find_if(logged.begin(), logged.end(), [&](const GroupRename& r) {
      return r.batch != logged.front().batch;
    });
    const auto count = static_cast<std::size_t>(batch_end - logged.begin());
    ReplaceGroupNamesInRules(family, rules, logged.first(count), logged.front().listed_before);
    logged = logged.subspan(count);
  }
}

void ReplaceGroupNamesInRuleTable(base::AppState& app, RuleFamilyId family_id,
                                  std::span<const GroupRename> renames,
                                  std::span<const base::Row> groups_before) {
  base::Table& table = app.tables.*GetRuleFamily(family_id).table;
  for (const base::Row& row : table.GetAllRows()) {
    std::vector<RuleRow> renamed{{row.cells, row.check}};
    ReplaceGroupNamesInRules(family_id, renamed, renames, groups_before);
    for (std::size_t column = 0; column < row.cells.size(); ++column) {
      if (renamed.front().cells[column] != row.cells[column])
        (void)table.SetCellById(row.id, static_cast<int>(column), renamed.front().cells[column]);
    }
  }
}

std::vector<RuleFamilyId> RenameGroupInRuleFiles(base::AppState& app, const std::string& user_name,
                                                 const std::string& new_name, GroupRename* made) {
  try {
    const std::optional<GroupRename> rename =
        DescribeGroupRename(app.tables.超级列表框_群列表.GetAllRows(), user_name, new_name);
    if (!rename) return {};
    // Logged before the files change, so that a dialog that saves once they have changed finds
    // it and keeps it.
    app.group_renames.Add(*rename);
    if (made != nullptr) *made = *rename;
    return ReplaceGroupNameInRuleFiles(app.paths, *rename);
  } catch (...) {
    // Nothing is reported: the rule files keep the old name.
    return {};
  }
}

std::vector<RuleFamilyId> RenameGroupsInRuleFiles(
    base::AppState& app, std::span<const webclient::ConfirmedGroupRename> confirmed,
    std::span<const base::Row> groups_before, std::vector<GroupRename>* made) {
  try {
    std::vector<GroupRename> renames = DescribeGroupRenames(groups_before, confirmed);
    if (renames.empty()) return {};
    // Logged before the files change, as one rename is.
    app.group_renames.AddBatch(renames);
    if (made != nullptr) *made = renames;
    return ReplaceGroupNamesInRuleFiles(app.paths, renames, groups_before);
  } catch (...) {
    return {};
  }
}

}  // namespace rules
