#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/app_state.h"
#include "base/group_rename_log.h"
#include "rules/rule_catalogue.h"
#include "rules/rule_file.h"

namespace rules {

using GroupRename = base::GroupRenameLog::Rename;

// After the service confirmed a group's new name: the group's name fields in the five group rule
// files follow it, so that the loaders that fall back on the name still find the group. The old
// name is the group's name in the group table, found by its user name. The rename is recorded
// in the program's group rename log first, for the rule dialogs open meanwhile. Returns the
// families whose files were rewritten; nothing is reloaded here (the rule engine refills their
// tables once the group list shows the new name). `made`, when given, receives the rename made.
std::vector<RuleFamilyId> RenameGroupInRuleFiles(base::AppState& app, const std::string& user_name,
                                                 const std::string& new_name,
                                                 GroupRename* made = nullptr);

// The rename of the group listed under `user_name` in `groups` (the group list as it stands
// before the rename) to `new_name`; nullopt when the group is not listed, is listed without a
// name, or has that name already.
[[nodiscard]] std::optional<GroupRename> DescribeGroupRename(std::span<const base::Row> groups,
                                                             const std::string& user_name,
                                                             const std::string& new_name);

// The same rewrite on the rules in use of a family, in place: each row of its rule table that
// the rename changes keeps its id and every other cell (a timed rule's sent state among them), so
// that the refill from the rewritten file finds it unchanged. The caller holds the lock of the
// rule tables' refills from the files' rewrite to here, so that no refill comes between them.
void ReplaceGroupNameInRuleTable(base::AppState& app, RuleFamilyId family,
                                 const GroupRename& rename);

// The rewrite itself, in the rule section of each of the five files, each file under its lock.
// It reaches the rules of the renamed group only, as the loaders bind them (FindBoundChat)
// against the groups listed before the rename: a namesake's rule, and a rule holding another
// group's stable id, keep their name. In such a rule, a `NickName` whose whole value is the old
// name becomes the new name, and so does the `Title` of that rule when it is the old name too (a
// name lock on the group's old name). Keys, the section line, numbers, check states, ids,
// keywords, replies and notices never change, nor names that merely contain the old one. An
// empty old name changes nothing; a missing file stays missing. Returns the families whose files
// were rewritten, in that order.
std::vector<RuleFamilyId> ReplaceGroupNameInRuleFiles(const base::Paths& paths,
                                                      const GroupRename& rename);

// The same rewrite on a family's rules as a table or a dialog's list holds them (a family other
// than the five is left as it is): what an open dialog's save replays of a rename made while
// it was open.
void ReplaceGroupNameInRules(RuleFamilyId family, std::vector<RuleRow>& rules,
                             const GroupRename& rename);

// Renames made one after another at one moment (those of one close of the name-lock dialog), on
// rules that were written before the first of them: each rule's group is judged once, against
// `groups_before` (the group list before the first rename), and the rule then follows every
// rename of that group in turn. Judged rename by rename, a swap of two groups' names would
// undo itself: once the first group bears the second one's name, the second group's rule binds
// by that name to the first group and takes the first group's rename too.
void ReplaceGroupNamesInRules(RuleFamilyId family, std::vector<RuleRow>& rules,
                              std::span<const GroupRename> renames,
                              std::span<const base::Row> groups_before);

}  // namespace rules
