#include "rules/engine.h"

#include "rules/group_rename.h"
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

void Engine::ReloadFriendRuleFamilies() {
  LoadFriendAnswerRulesThread(app_, kLoadIntoRuleTable);
  LoadFriendTimeRulesThread(app_, kLoadIntoRuleTable, Ticks());
  RunFriendTimedSendTick();
  LoadFixedApiRules(app_, kLoadIntoRuleTable);
}

void Engine::RenameGroupInRuleFiles(const std::string& group_user_name,
                                    const std::string& new_name) {
  rules::RenameGroupInRuleFiles(app_, group_user_name, new_name);
}

}  // namespace rules
