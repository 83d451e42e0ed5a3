// The loaders under the names their callers use; each is one family of LoadRules.
#include "rules/rule_loaders.h"

#include <utility>

namespace rules {

using Id = RuleFamilyId;

// Mode 1 refills the group-answer rule table under the refill lock. Mode 2 appends to dialog_list.
// Any other mode, or mode 2 with a null list, changes nothing. LoadRules catches every exception,
// so a failed load just leaves fewer rules.
void LoadGroupAnswerRules(base::AppState& app, int mode, base::Table* dialog_list) {
  LoadRules(app, Id::kGroupAnswer, mode, dialog_list);
}
// The ticks are passed on because only this family and the friend timed-send family pick a tick.
// run_group_tick runs after the rows are in place and only while WxSignedIn reads 1.
void LoadGroupTimeRules(base::AppState& app, int mode, const TimedSendTicks& ticks,
                        base::Table* dialog_list) {
  LoadRules(app, Id::kGroupTime, mode, dialog_list, ticks);
}
// A mode 1 load also logs, to the group log, each rule whose 出现数量 cannot be read as a count.
void LoadGroupHarassRules(base::AppState& app, int mode, base::Table* dialog_list) {
  LoadRules(app, Id::kGroupHarass, mode, dialog_list);
}
void LoadGroupAdvertisementRules(base::AppState& app, int mode, base::Table* dialog_list) {
  LoadRules(app, Id::kGroupAdvertisement, mode, dialog_list);
}
void LoadGroupLockRules(base::AppState& app, int mode, base::Table* dialog_list) {
  LoadRules(app, Id::kGroupLock, mode, dialog_list);
}
// Only rules of the 锁定成员数 type are checked and logged for an unreadable 锁定范围.
void LoadMemberLockRules(base::AppState& app, int mode, base::Table* dialog_list) {
  LoadRules(app, Id::kMemberLock, mode, dialog_list);
}
// A mode 1 load logs, to the transfer log, each rule whose 转帐金额 is not a readable amount range.
void LoadTransferAddGroupRules(base::AppState& app, int mode, base::Table* dialog_list) {
  LoadRules(app, Id::kTransferAddGroup, mode, dialog_list);
}
void LoadFriendAnswerRules(base::AppState& app, int mode, base::Table* dialog_list) {
  LoadRules(app, Id::kFriendAnswer, mode, dialog_list);
}
// Runs run_friend_tick at the end while signed in; an empty function runs nothing.
void LoadFriendTimeRules(base::AppState& app, int mode, const TimedSendTicks& ticks,
                         base::Table* dialog_list) {
  LoadRules(app, Id::kFriendTime, mode, dialog_list, ticks);
}
void LoadFixedApiRules(base::AppState& app, int mode, base::Table* dialog_list) {
  LoadRules(app, Id::kFixedApi, mode, dialog_list);
}
void LoadVerificationRules(base::AppState& app, int mode, base::Table* dialog_list) {
  LoadRules(app, Id::kVerification, mode, dialog_list);
}
void LoadTransferAnswerRules(base::AppState& app, int mode, base::Table* dialog_list) {
  LoadRules(app, Id::kTransferAnswer, mode, dialog_list);
}
// There is no mode because Load forces mode 1 for this family. After the refill, the last row is
// brought into view when any rule was read.
void LoadTransferSellTicketRules(base::AppState& app) {
  LoadRules(app, Id::kTransferSellTicket, kLoadIntoRuleTable);
}

// The shared list moves into the thread's lambda and keeps the dialog's table alive until the load
// returns. The result is 0 when no thread could be started.
base::ThreadId LoadGroupAnswerRulesThread(base::AppState& app, int mode, DialogList list) {
  return LoadRulesThread(app, Id::kGroupAnswer, mode, std::move(list));
}
// The ticks are taken by value and moved into the thread, so they stay valid after the caller's
// copy is gone.
base::ThreadId LoadGroupTimeRulesThread(base::AppState& app, int mode, TimedSendTicks ticks,
                                        DialogList list) {
  return LoadRulesThread(app, Id::kGroupTime, mode, std::move(list), std::move(ticks));
}
base::ThreadId LoadGroupHarassRulesThread(base::AppState& app, int mode, DialogList list) {
  return LoadRulesThread(app, Id::kGroupHarass, mode, std::move(list));
}
base::ThreadId LoadGroupAdvertisementRulesThread(base::AppState& app, int mode, DialogList list) {
  return LoadRulesThread(app, Id::kGroupAdvertisement, mode, std::move(list));
}
base::ThreadId LoadGroupLockRulesThread(base::AppState& app, int mode, DialogList list) {
  return LoadRulesThread(app, Id::kGroupLock, mode, std::move(list));
}
base::ThreadId LoadMemberLockRulesThread(base::AppState& app, int mode, DialogList list) {
  return LoadRulesThread(app, Id::kMemberLock, mode, std::move(list));
}
base::ThreadId LoadTransferAddGroupRulesThread(base::AppState& app, int mode, DialogList list) {
  return LoadRulesThread(app, Id::kTransferAddGroup, mode, std::move(list));
}
base::ThreadId LoadFriendAnswerRulesThread(base::AppState& app, int mode, DialogList list) {
  return LoadRulesThread(app, Id::kFriendAnswer, mode, std::move(list));
}
base::ThreadId LoadFriendTimeRulesThread(base::AppState& app, int mode, TimedSendTicks ticks,
                                         DialogList list) {
  return LoadRulesThread(app, Id::kFriendTime, mode, std::move(list), std::move(ticks));
}
base::ThreadId LoadFixedApiRulesThread(base::AppState& app, int mode, DialogList list) {
  return LoadRulesThread(app, Id::kFixedApi, mode, std::move(list));
}
base::ThreadId LoadVerificationRulesThread(base::AppState& app, int mode, DialogList list) {
  return LoadRulesThread(app, Id::kVerification, mode, std::move(list));
}
base::ThreadId LoadTransferAnswerRulesThread(base::AppState& app, int mode, DialogList list) {
  return LoadRulesThread(app, Id::kTransferAnswer, mode, std::move(list));
}
// Like its direct form, this always refills the rule table and takes no list.
base::ThreadId LoadTransferSellTicketRulesThread(base::AppState& app) {
  return LoadRulesThread(app, Id::kTransferSellTicket, kLoadIntoRuleTable);
}

}  // namespace rules
