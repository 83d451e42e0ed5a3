// The rename of a group in rule files of any content, with any old and new names: the input is
// the old name, a NUL, the new name, a NUL, then the file's bytes. Only the name fields of the
// rules naming the old name may change, and only to the new name.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/app_state.h"
#include "base/file_io.h"
#include "base/ini_file.h"
#include "fuzz_paths.h"
#include "rules/group_rename.h"
#include "rules/rule_catalogue.h"

namespace {

bool IsNameField(std::string_view section, std::string_view key) {
  if (section != "configure") return false;
  for (const std::string_view stem : {"nickname", "title"}) {
    if (key.size() <= stem.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < stem.size() && same; ++i) {
      same = (key[i] | 0x20) == stem[i];
    }
    if (same) return true;
  }
  return false;
}

void Check(const base::IniDocument& before, const base::IniDocument& after,
           std::string_view new_name) {
  std::vector<std::string> sections{std::string()};
  for (const std::string& section : before.SectionNames()) sections.push_back(section);
  if (after.SectionNames() != before.SectionNames()) std::abort();
  for (const std::string& section : sections) {
    if (after.KeyNames(section) != before.KeyNames(section)) std::abort();
    for (const std::string& key : before.KeyNames(section)) {
      const std::string old_value = before.Get(section, key);
      const std::string new_value = after.Get(section, key);
      if (old_value == new_value) continue;
      // A line break in a name is stored as "<br/>", as the dialogs store it.
      const bool renamed =
          new_value == new_name ||
          new_value == rules::StoredFieldText(new_name, rules::FieldForm::kBreaksAsBr);
      if (!IsNameField(section, key) || !renamed) std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t first = input.find('\0');
  if (first == std::string_view::npos) return 0;
  const std::size_t second = input.find('\0', first + 1);
  if (second == std::string_view::npos) return 0;
  const std::string_view old_name = input.substr(0, first);
  const std::string_view new_name = input.substr(first + 1, second - first - 1);
  const std::string_view bytes = input.substr(second + 1);

  const base::Paths& paths = fuzz::FuzzPaths("group_rename_fuzz", &base::Paths::rule_dir);
  std::vector<std::filesystem::path> files;
  for (const rules::RuleFamilyId id : rules::GroupRenameFamilies()) {
    files.push_back(rules::RuleFilePath(paths, rules::GetRuleFamily(id)));
    if (!base::WriteFileAtomically(files.back(), bytes)) std::abort();
  }
  const base::IniDocument before = base::ReadIniFile(files.front());
  // The renamed group, and after it a namesake with a stable id of its own: the rules of either
  // may be among the bytes.
  const std::vector<base::Row> groups = {
      {1, 0, {"1", std::string(old_name), "3", "@@renamed", "1001"}},
      {2, 0, {"2", std::string(old_name), "3", "@@namesake", "1002"}}};
  if (const std::optional<rules::GroupRename> rename =
          rules::DescribeGroupRename(groups, "@@renamed", std::string(new_name))) {
    (void)rules::ReplaceGroupNameInRuleFiles(paths, *rename);
  }
  for (const std::filesystem::path& file : files) Check(before, base::ReadIniFile(file), new_name);
  return 0;
}
