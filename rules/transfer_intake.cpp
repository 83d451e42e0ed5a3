// The transfer intake of the rule engine: every type-49 app message.
#include "base/tables.h"
#include "rules/engine.h"

#include "base/time_util.h"
#include "rules/intake_display.h"
#include "rules/message_lamps.h"
#include "rules/prepaid_sale.h"
#include "rules/transfer_notice.h"
#include "rules/transfer_rules.h"

namespace rules {
namespace {

namespace friend_list = base::friend_list;
constexpr const char* kOwnName = "我";

std::string FriendName(const base::Table& friends, const std::string& user_name) {
  if (user_name.empty()) return {};
  const std::optional<base::Row> found = friends.FindRowWhere(friend_list::kUserName, user_name);
  return found ? found->cells[friend_list::kName] : std::string();
}

}  // namespace

void Engine::HandleTransferMessage(const std::string& from, const std::string& to,
                                   const std::string& content, const std::string& time) {
  const TransferNotice notice = ParseTransferNotice(from, to, content);
  // A shared link, a file, any other app message and anything in a group is no money: not
  // listed, nothing starts.
  if (notice.kind == TransferKind::kNone) return;
  const bool incoming = from != app_.state.session.Get().MyUserName;
  const base::Table& friends = app_.tables.超级列表框_好友_列表_后台;
  const std::string other = incoming ? from : to;
  const std::string name = FriendName(friends, other);
  const std::string payer = incoming ? name : kOwnName;
  const std::string payee = incoming ? kOwnName : name;

  const base::RowId row = app_.tables.超级列表框_转帐_实时消息.AppendNumberedRow(base::CellsByName({
      {transfer_row::kType, incoming ? "收入" : "支出"},
      {transfer_row::kPayee, payee},
      {transfer_row::kPayer, payer},
      {transfer_row::kAmount, notice.amount},
      {transfer_row::kTransaction, notice.transaction_id},
      {transfer_row::kTime, time},
      {transfer_row::kState, "未收款"},
      {transfer_row::kOtherParty, other},
  }));
  if (!incoming) return;

  SetTransferMessageLamp(app_.port, 1);
  if (!IsPlainAmount(notice.amount)) {
    // Every worker picks its rules by the amount: one that does not read as money would be
    // placed in a range by a number nobody paid ("1e20" as 1, "-5.00" as -5).
    app_.port.AppendLine(kTransferLog, "收到 " + payer + " 转帐，金额“" + notice.amount +
                                           "”无法识别，不自动回复、不邀请入群、不发送卡密 " +
                                           base::CurrentLogTime());
  } else {
    (void)ApplyTransferAnswerRulesThread(client_, row);
    // Money that comes back is no payment: it buys nothing.
    if (notice.IsPayment()) {
      (void)ApplyTransferAddGroupRulesThread(client_, row);
      (void)ApplyTransferSellTicketRulesThread(client_, row);
    }
  }
  // Both banners on one flashing thread: the synchronisation goes on with the next message.
  (void)FlashAccountBanner(app_, {"发财啦！收到一笔转帐，赶快用手机领取吧",
                                  "挖蛇！" + payer + "给您转帐啦，赶快用手机收钱吧！"});
}

}  // namespace rules
