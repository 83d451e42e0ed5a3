#pragma once

#include <string>
#include <string_view>

#include "base/app_state.h"

namespace rules {

// After the service confirmed a group's new name: replaces the group's old name (its name in the
// group table, found by its user name) by the new one in the five group rule files, so that the
// loaders that fall back on the name still find the group. Nothing is reloaded.
void RenameGroupInRuleFiles(base::AppState& app, const std::string& user_name,
                            const std::string& new_name);

// The rewrite itself: every occurrence of the old name, compared with case, is replaced inside
// every value of the five files (keywords, replies, notices, locked titles and other groups'
// names included), never inside a key or a section line, each file under its lock. An empty
// old name changes nothing; a missing file stays missing.
void ReplaceGroupNameInRuleFiles(const base::Paths& paths, std::string_view old_name,
                                 std::string_view new_name);

}  // namespace rules
