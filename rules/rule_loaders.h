#pragma once

#include <functional>
#include <memory>

#include "base/app_state.h"
#include "base/table.h"
#include "base/thread_host.h"
#include "rules/rule_catalogue.h"

namespace rules {

// The modes of a loader: refill the family's rule table, or append to a rule dialog's list.
inline constexpr int kLoadIntoRuleTable = 1;
inline constexpr int kLoadIntoDialogList = 2;

// The timed-send ticks that the two timed-send loaders run once at their end while signed in.
// The ticks live with the timed sends; whoever starts a loader hands them in. An empty member
// runs nothing.
struct TimedSendTicks {
  std::function<void()> run_group_tick;   // RunGroupTimedSendTick
  std::function<void()> run_friend_tick;  // RunFriendTimedSendTick
};

// Reads the family's rule file and puts one row per rule into the target, with the current user
// name of the rule's chat looked up in the group or friend table. Mode 1 replaces every row of
// the family's rule table in one step, so a worker sees the old rules or the new ones and two
// loads at once never add up; mode 2 appends to `dialog_list`, numbering on from its last row.
// The prepaid-code family always refills its rule table. Another mode, or mode 2 without a
// list, does nothing.
void LoadRules(base::AppState& app, RuleFamilyId family, int mode,
               base::Table* dialog_list = nullptr, const TimedSendTicks& ticks = {});
// The same on a thread of the thread host; the list is shared so that it outlives the load even
// when its dialog closes first. Returns 0 when no thread could be started.
base::ThreadId LoadRulesThread(base::AppState& app, RuleFamilyId family, int mode,
                               std::shared_ptr<base::Table> dialog_list = nullptr,
                               TimedSendTicks ticks = {});

// The thirteen loaders under their own names.
void LoadGroupAnswerRules(base::AppState& app, int mode, base::Table* dialog_list = nullptr);
void LoadGroupTimeRules(base::AppState& app, int mode, const TimedSendTicks& ticks,
                        base::Table* dialog_list = nullptr);
void LoadGroupHarassRules(base::AppState& app, int mode, base::Table* dialog_list = nullptr);
void LoadGroupAdvertisementRules(base::AppState& app, int mode, base::Table* dialog_list = nullptr);
void LoadGroupLockRules(base::AppState& app, int mode, base::Table* dialog_list = nullptr);
void LoadMemberLockRules(base::AppState& app, int mode, base::Table* dialog_list = nullptr);
void LoadTransferAddGroupRules(base::AppState& app, int mode, base::Table* dialog_list = nullptr);
void LoadFriendAnswerRules(base::AppState& app, int mode, base::Table* dialog_list = nullptr);
void LoadFriendTimeRules(base::AppState& app, int mode, const TimedSendTicks& ticks,
                         base::Table* dialog_list = nullptr);
void LoadFixedApiRules(base::AppState& app, int mode, base::Table* dialog_list = nullptr);
void LoadVerificationRules(base::AppState& app, int mode, base::Table* dialog_list = nullptr);
void LoadTransferAnswerRules(base::AppState& app, int mode, base::Table* dialog_list = nullptr);
// Also reads each class's stock count and next code, and brings the last row into view.
void LoadTransferSellTicketRules(base::AppState& app);

using DialogList = std::shared_ptr<base::Table>;
base::ThreadId LoadGroupAnswerRulesThread(base::AppState& app, int mode, DialogList list = {});
base::ThreadId LoadGroupTimeRulesThread(base::AppState& app, int mode, TimedSendTicks ticks,
                                        DialogList list = {});
base::ThreadId LoadGroupHarassRulesThread(base::AppState& app, int mode, DialogList list = {});
base::ThreadId LoadGroupAdvertisementRulesThread(base::AppState& app, int mode,
                                                 DialogList list = {});
base::ThreadId LoadGroupLockRulesThread(base::AppState& app, int mode, DialogList list = {});
base::ThreadId LoadMemberLockRulesThread(base::AppState& app, int mode, DialogList list = {});
base::ThreadId LoadTransferAddGroupRulesThread(base::AppState& app, int mode, DialogList list = {});
base::ThreadId LoadFriendAnswerRulesThread(base::AppState& app, int mode, DialogList list = {});
base::ThreadId LoadFriendTimeRulesThread(base::AppState& app, int mode, TimedSendTicks ticks,
                                         DialogList list = {});
base::ThreadId LoadFixedApiRulesThread(base::AppState& app, int mode, DialogList list = {});
base::ThreadId LoadVerificationRulesThread(base::AppState& app, int mode, DialogList list = {});
base::ThreadId LoadTransferAnswerRulesThread(base::AppState& app, int mode, DialogList list = {});
base::ThreadId LoadTransferSellTicketRulesThread(base::AppState& app);

}  // namespace rules
