#include "ui/core/group_name_lock_rename.h"

#include <mutex>
#include <string>

#include "base/tables.h"
#include "base/thread_host.h"
#include "rules/group_lock_rules.h"
#include "rules/group_rename.h"
#include "webclient/contact_operations.h"

namespace ui {

using rules::RuleRow;

namespace {

namespace name_lock = base::group_lock_rule;

const std::string& CellOf(const RuleRow& rule, int column) {
  static const std::string kEmpty;
  return column < static_cast<int>(rule.cells.size()) ? rule.cells[static_cast<std::size_t>(column)]
                                                      : kEmpty;
}

// The renames the service confirmed, in the order it confirmed them.
std::vector<webclient::ConfirmedGroupRename> SendRenames(webclient::WebClient& client,
                                                         const std::vector<RuleRow>& rules) {
  std::vector<webclient::ConfirmedGroupRename> confirmed;
  const std::stop_token stop = base::CurrentStopToken();
  for (const RuleRow& rule : rules) {
    // A sign-out or the program's end while the renames run: the rest would only fail.
    if (stop.stop_requested() || client.app.state.WxSignedIn.load() != 1) break;
    const std::string& locked_name = CellOf(rule, name_lock::kTitle);
    const std::string& group = CellOf(rule, name_lock::kUserName);
    // A rule without a locked name (an older file) renames nothing, least of all to "".
    if (group.empty() || !rules::LocksAName(locked_name) ||
        CellOf(rule, name_lock::kName) == locked_name)
      continue;
    if (webclient::ModifyChatRoomTopic(client, locked_name, group,
                                       webclient::GroupRuleFiles::kCallerFollows) == "成功")
      confirmed.push_back({group, locked_name});
  }
  return confirmed;
}

}  // namespace

void RenameGroupsToLockedNames(webclient::WebClient& client, std::vector<RuleRow>& rules) {
  base::AppState& app = client.app;
  // Where the log stands and the groups as listed then, read under the lock the program's
  // renames are logged and listed under, so that the renames replayed below are exactly those
  // made after this list was read.
  std::size_t renames_seen = 0;
  std::vector<base::Row> groups_before;
  {
    std::lock_guard renames(app.state.rule_table_refill_mutex);
    renames_seen = app.group_renames.Mark();
    groups_before = app.tables.超级列表框_群列表.GetAllRows();
  }
  // The other rule files follow the confirmed renames together, each rule judged against the
  // list before the first of them: one by one, once the first group bears the second one's name,
  // the second group's rules would bind to the first. The renames are logged there.
  const std::vector<webclient::ConfirmedGroupRename> confirmed = SendRenames(client, rules);
  if (!confirmed.empty()) client.rules.RenameGroupsInRuleFiles(confirmed, groups_before);
  // The save that follows writes these rules over the file, so they take the renames too (these
  // and any other the program made meanwhile), each rule those of the group it was bound to
  // before the first of them.
  rules::ReplaceGroupNamesInRules(rules::RuleFamilyId::kGroupLock, rules,
                                  app.group_renames.Since(renames_seen), groups_before);
}

}  // namespace ui
