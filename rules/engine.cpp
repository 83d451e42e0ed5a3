#include "rules/engine.h"

#include <mutex>
#include <vector>

#include "base/tables.h"
#include "rules/group_rename.h"
#include "rules/rule_catalogue.h"
#include "rules/rule_loaders.h"

namespace rules {

void Engine::LoadGroupRuleFamilies() {
  LoadGroupAnswerRules(app_, kLoadIntoRuleTable);
  LoadGroupTimeRules(app_, kLoadIntoRuleTable, Ticks());
  LoadGroupHarassRules(app_, kLoadIntoRuleTable);
  LoadGroupAdvertisementRules(app_, kLoadIntoRuleTable);
  LoadTransferAddGroupRules(app_, kLoadIntoRuleTable);
  LoadGroupLockRules(app_, kLoadIntoRuleTable);
  LoadMemberLockRules(app_, kLoadIntoRuleTable);
  // Loaded at the session start before any group was listed, the chat-command rules of groups
  // found nothing to bind to.
  LoadFixedApiRules(app_, kLoadIntoRuleTable);
}

void Engine::StartChatCommandRulesLoad() { LoadFixedApiRulesThread(app_, kLoadIntoRuleTable); }

void Engine::ReloadFriendRuleFamilies(const webclient::SessionTicket& session) {
  if (session.Ended()) return;
  LoadFixedApiRules(app_, kLoadIntoRuleTable);
  LoadFriendAnswerRulesThread(app_, kLoadIntoRuleTable);
  // The friend tick of this sign-in is the one the timed rules' refill runs at its end, never
  // one beside it: before the refill the rules are still bound to the last session's user names
  // (a send would go to a name that means nothing now), and the refill would then keep their
  // sent mark, since a new user name is no change of the rule. It is this session's tick: a
  // refill that outlives the session (a slow read of its file across the sign-out and the next
  // sign-in) marks and sends nothing under the next one, whose friends it has not read.
  const TimedSendTicks ticks{{}, [this, session] { timed_sends_.RunFriendTick(client_, session); }};
  if (LoadFriendTimeRulesThread(app_, kLoadIntoRuleTable, ticks) == 0)
    LoadFriendTimeRules(app_, kLoadIntoRuleTable, ticks);
}

void Engine::RenameGroupInRuleFiles(const std::string& group_user_name,
                                    const std::string& new_name) {
  // Files and tables are renamed under the lock of the rule tables' refills: a refill between
  // the two would read the new names against a table of old ones and take every timed rule of
  // the group for a new one (sent again in the minute it was sent).
  std::unique_lock refill(app_.state.rule_table_refill_mutex);
  base::GroupRenameLog::Rename rename;
  const std::vector<RuleFamilyId> rewritten =
      rules::RenameGroupInRuleFiles(app_, group_user_name, new_name, &rename);
  if (rewritten.empty()) return;
  // The rules in use follow their files at once: with the old name in its table a name lock
  // would put a member's next rename back to the name the owner has just replaced (and write
  // that name back into the files). The group list names the group anew first (the caller sets
  // the same name after this), so that a rule bound by name finds its group under the new name.
  (void)app_.tables.超级列表框_群列表.SetCellsWhere(base::group_list::kUserName, group_user_name,
                                                    {{base::group_list::kName, new_name}});
  FollowRenamesInRuleTables(rewritten, {&rename, 1}, rename.listed_before, std::move(refill));
}

void Engine::RenameGroupsInRuleFiles(const std::vector<webclient::ConfirmedGroupRename>& renames,
                                     const std::vector<base::Row>& groups_before) {
  std::unique_lock refill(app_.state.rule_table_refill_mutex);
  std::vector<base::GroupRenameLog::Rename> made;
  const std::vector<RuleFamilyId> rewritten =
      rules::RenameGroupsInRuleFiles(app_, renames, groups_before, &made);
  if (rewritten.empty()) return;
  FollowRenamesInRuleTables(rewritten, made, groups_before, std::move(refill));
}

void Engine::FollowRenamesInRuleTables(std::span<const RuleFamilyId> rewritten,
                                       std::span<const base::GroupRenameLog::Rename> renames,
                                       std::span<const base::Row> groups_before,
                                       std::unique_lock<std::mutex> refill) {
  // Each table takes the new name in place before its refill, so the refill finds its rules
  // unchanged: a timed rule that fired in this minute keeps that it was sent.
  for (const RuleFamilyId family : rewritten)
    ReplaceGroupNamesInRuleTable(app_, family, renames, groups_before);
  refill.unlock();
  for (const RuleFamilyId family : rewritten)
    LoadRules(app_, family, kLoadIntoRuleTable, nullptr, Ticks());
}

}  // namespace rules
