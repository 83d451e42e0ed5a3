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
#include "webclient/rule_engine.h"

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

// The same for renames the service confirmed one after another at one moment (those of one
// close of the name-lock dialog), as one batch: each file is rewritten once, and each rule is
// judged once against `groups_before` (the group list before the first of them) and follows every
// rename of its group in turn. `made`, when given, receives the renames made.
std::vector<RuleFamilyId> RenameGroupsInRuleFiles(
    base::AppState& app, std::span<const webclient::ConfirmedGroupRename> confirmed,
    std::span<const base::Row> groups_before, std::vector<GroupRename>* made = nullptr);

// The rename of the group listed under `user_name` in `groups` (the group list as it stands
// before the rename) to `new_name`; nullopt when the group is not listed, is listed without a
// name, or has that name already.
[[nodiscard]] std::optional<GroupRename> DescribeGroupRename(std::span<const base::Row> groups,
                                                             const std::string& user_name,
                                                             const std::string& new_name);

// The renames of a batch, in the order confirmed, each from the name its group had after the
// ones before it (a group renamed twice goes from its first name to its second, then on to its
// third); a rename that changes nothing is left out. They share `listed_before`: the groups of
// `groups_before` listed under any of their old names or under a renamed group's stable id.
[[nodiscard]] std::vector<GroupRename> DescribeGroupRenames(
    std::span<const base::Row> groups_before,
    std::span<const webclient::ConfirmedGroupRename> confirmed);

// The same rewrite on the rules in use of a family, in place, for renames judged against
// `groups_before` as in the files: each row of its rule table that the renames change keeps its id
// and every other cell (a timed rule's sent state among them), so that the refill from the
// rewritten file finds it unchanged. The caller holds the lock of the rule tables' refills from the
// files' rewrite to here, so that no refill comes between them.
void ReplaceGroupNamesInRuleTable(base::AppState& app, RuleFamilyId family,
                                  std::span<const GroupRename> renames,
                                  std::span<const base::Row> groups_before);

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
// The same for the renames of one batch, each rule judged against `groups_before` (see
// ReplaceGroupNamesInRules): each file is read and written once.
std::vector<RuleFamilyId> ReplaceGroupNamesInRuleFiles(const base::Paths& paths,
                                                       std::span<const GroupRename> renames,
                                                       std::span<const base::Row> groups_before);

// The same rewrite on a family's rules as a table or a dialog's list holds them (a family other
// than the five is left as it is), for renames made one after another at one moment (one rename
// alone, or those of one close of the name-lock dialog), on rules written before the first of
// them: each rule's group is judged once, against
// `groups_before` (the group list before the first rename), and the rule then follows every
// rename of that group in turn. Judged rename by rename, a swap of two groups' names would
// undo itself: once the first group bears the second one's name, the second group's rule binds
// by that name to the first group and takes the first group's rename too.
void ReplaceGroupNamesInRules(RuleFamilyId family, std::vector<RuleRow>& rules,
                              std::span<const GroupRename> renames,
                              std::span<const base::Row> groups_before);

// The renames of the log made since a dialog opened, replayed on its copy of a family's rules:
// each rename alone, the renames of one batch together (ReplaceGroupNamesInRules).
void ReplayGroupRenames(RuleFamilyId family, std::vector<RuleRow>& rules,
                        std::span<const GroupRename> logged);

}  // namespace rules
