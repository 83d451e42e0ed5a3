#pragma once

#include <functional>
#include <optional>
#include <string>

#include "base/table.h"
#include "base/tables.h"
#include "base/thread_host.h"
#include "base/window_controls.h"
#include "webclient/web_client.h"

namespace rules {

// The columns of 超级列表框_转帐_实时消息, named beside the table.
namespace transfer_row = base::transfer_row;

// What the transfer workers read from their row of the transfer list.
struct TransferRow {
  double amount = 0;
  std::string payer;        // the payer's name
  std::string other_party;  // the payer's user name, to whom the workers answer
  std::string time;
};
// nullopt when the user has deleted the row meanwhile.
[[nodiscard]] std::optional<TransferRow> ReadTransferRow(const base::Table& list, base::RowId row);

// Calls `act` with the listed transfer and each checked rule of `rules` whose amount range (in
// `range_column`) holds the transfer's amount, in row order, until the worker is asked to stop.
// Nothing when the row is gone.
using TransferRuleAct = std::function<void(const TransferRow&, const base::Row& rule)>;
void ForEachRuleOfTransfer(webclient::WebClient& client, base::RowId row, const base::Table& rules,
                           int range_column, const TransferRuleAct& act);

// The log box of the transfer page, where all three workers write.
inline constexpr base::Control kTransferLog = base::Controls::编辑框_转帐日志;

// Answers the payer with every checked auto-reply rule whose range holds the amount: a text rule
// with its text, a picture rule with the picture file its reply cell names (a file that is gone
// is logged and nothing is sent).
void ApplyTransferAnswerRules(webclient::WebClient& client, base::RowId row);
// Invites the payer into the group of every checked invitation rule whose range holds the amount;
// after a successful invitation, a rule with a notice sends it to the payer privately.
void ApplyTransferAddGroupRules(webclient::WebClient& client, base::RowId row);

base::ThreadId ApplyTransferAnswerRulesThread(const webclient::WebClient& client, base::RowId row);
base::ThreadId ApplyTransferAddGroupRulesThread(const webclient::WebClient& client,
                                                base::RowId row);

}  // namespace rules
