#pragma once

#include <string>
#include <string_view>

#include "base/app_state.h"

namespace rules {

// After the service confirmed a group's new name: the group's name fields in the five group rule
// files follow it, so that the loaders that fall back on the name still find the group. The old
// name is the group's name in the group table, found by its user name. Nothing is reloaded.
void RenameGroupInRuleFiles(base::AppState& app, const std::string& user_name,
                            const std::string& new_name);

// The rewrite itself, in the rule section of each of the five files, each file under its lock:
// a rule's `NickName` whose whole value is the old name becomes the new name, and so does the
// `Title` of that same rule when it is the old name too (a name lock on the group's old name).
// A rule that holds a stable id of another group (`seq` set and not `group_seq`) names that
// group, not this one, and keeps its name. Keys, the section line, numbers, check states, ids,
// keywords, replies and notices never change, nor names that merely contain the old one. An
// empty old name changes nothing; a missing file stays missing.
void ReplaceGroupNameInRuleFiles(const base::Paths& paths, std::string_view old_name,
                                 std::string_view new_name, std::string_view group_seq = {});

}  // namespace rules
