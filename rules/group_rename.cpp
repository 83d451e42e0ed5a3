#include "rules/group_rename.h"

#include <filesystem>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

#include "base/file_io.h"
#include "base/ini_file.h"
#include "base/tables.h"
#include "rules/rule_catalogue.h"

namespace rules {
namespace {

// Non-overlapping occurrences from the left, as the whole-text rewrite counted them.
bool ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  bool changed = false;
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
    changed = true;
  }
  return changed;
}

bool ReplaceInValues(base::IniDocument& document, std::string_view old_name,
                     std::string_view new_name) {
  bool changed = false;
  std::vector<std::string> sections{std::string()};  // keys above the first section line
  for (std::string& name : document.SectionNames()) sections.push_back(std::move(name));
  for (const std::string& section : sections) {
    for (const std::string& key : document.KeyNames(section)) {
      std::string value = document.Get(section, key);
      // Only a changed value is written, so every other line keeps its exact bytes. A value
      // that cannot be stored as it would read (a new name that is not UTF-8) keeps the old one.
      if (ReplaceAll(value, old_name, new_name) && document.Set(section, key, value)) {
        changed = true;
      }
    }
  }
  return changed;
}

}  // namespace

void ReplaceGroupNameInRuleFiles(const base::Paths& paths, std::string_view old_name,
                                 std::string_view new_name) {
  if (old_name.empty() || old_name == new_name) return;
  for (const RuleFamilyId id : GroupRenameFamilies()) {
    try {
      const std::filesystem::path file = RuleFilePath(paths, GetRuleFamily(id));
      std::error_code error;
      if (!std::filesystem::is_regular_file(file, error)) continue;
      // Read, change and replace under the lock every writer of the file takes; a file that
      // does not name the group is left as it is.
      std::lock_guard lock(base::LockForPath(file));
      base::IniDocument document = base::ReadIniFile(file);
      if (ReplaceInValues(document, old_name, new_name)) {
        (void)base::WriteGbkTextFileAtomically(file, document.Serialize());
      }
    } catch (...) {
      // One file that cannot be rewritten keeps the old name; the others still change.
    }
  }
}

void RenameGroupInRuleFiles(base::AppState& app, const std::string& user_name,
                            const std::string& new_name) {
  try {
    if (user_name.empty()) return;
    const base::Table& groups = app.tables.超级列表框_群列表;
    const int row = groups.FindRow(user_name, 0, base::group_list::kUserName);
    if (row < 0) return;
    const std::string old_name = groups.GetCell(row, base::group_list::kName);
    ReplaceGroupNameInRuleFiles(app.paths, old_name, new_name);
  } catch (...) {
    // Nothing is reported: the rule files keep the old name.
  }
}

}  // namespace rules
