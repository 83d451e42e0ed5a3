#pragma once

#include <vector>

#include "rules/rule_file.h"
#include "webclient/web_client.h"

namespace ui {

// Closing the group-name lock dialog gives every locked group its locked name back before the
// rules are saved: each rule, checked or not, whose group name (column 1) differs from its
// locked name (column 2) sends one rename of its group (user name in column 6), in list order,
// each waited for. A failed rename leaves the group, and its rule, as they were. The confirmed
// renames then reach the other group rule files together (RenameGroupsInRuleFiles). Every rename
// the service confirmed meanwhile (these, and any other the program made) is then made in
// `rules`, on the rules of the renamed group alone as the loaders bound them before the first
// rename, so that they are saved under the names their groups now have: a rule bound by its
// group's name still finds the group, a namesake's rule keeps its name and lock, two groups
// that swap names keep their own rules, and the next close renames nothing. Renames are sent only
// while signed in and stop early when the worker is asked to stop; a rule that names no current
// group (empty user name) or locks no name sends nothing.
void RenameGroupsToLockedNames(webclient::WebClient& client, std::vector<rules::RuleRow>& rules);

}  // namespace ui
