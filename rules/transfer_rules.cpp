/*
 * Runs the transfer page's auto-reply and group-invitation rules for one row of 超级列表框_转帐_实时消息.
 * Each *Thread function hands its worker and the row's id to StartRowWorker. The worker rereads
 * the row through ReadTransferRow when it runs, so a row deleted meanwhile does nothing.
 * ForEachRuleOfTransfer keeps only checked rules whose range holds the amount and passes each one
 * to an act. That act sends to the payer's user name and writes one line to kTransferLog with the
 * result.
 */
#include "rules/transfer_rules.h"

#include <filesystem>
#include <system_error>

#include "base/text.h"
#include "base/time_util.h"
#include "rules/row_worker.h"
#include "rules/rule_reply.h"
#include "rules/transfer_notice.h"
#include "webclient/contact_operations.h"
#include "webclient/send_message.h"

namespace rules {
namespace {

namespace answer = base::transfer_answer_rule;
namespace invitation = base::transfer_group_rule;
// Passed as the operation of every UpdateChatRoomMember call below.
constexpr int kAddMember = 1;

// A picture reply sends the picture file its cell names, as the keyword replies do; its path is
// the owner's own and never goes to the payer as text, not even when the file is gone.
void AnswerTransfer(webclient::WebClient& client, const TransferRow& transfer,
                    const base::Row& rule) {
  const std::string& type = rule.cells[answer::kType];
  const std::string& reply = rule.cells[answer::kReply];
  std::error_code error;
  // The error_code overload does not throw: a path that cannot be examined counts as no file, and
  // the reply is logged, not sent.
  if (type == "图片" && !std::filesystem::is_regular_file(std::filesystem::path(reply), error)) {
    client.app.port.AppendLine(kTransferLog, "自动回复：图片文件不存在，未发送：" + reply + " .." +
                                                 base::CurrentLogTime());
    return;
  }
  // The mode cell is read only for text rules; a picture rule has an empty mode, so it is never
  // sent as random, and the log line shows its type alone.
  const std::string mode = type == "文本" ? rule.cells[answer::kMode] : std::string();
  const SentReply sent =
      SendRuleReply(client, type == "图片", mode == "随机", reply, transfer.other_party);
  client.app.port.AppendLine(kTransferLog, "自动回复：发送" + type + mode + sent.result + "内容：" +
                                               sent.content + " .." + base::CurrentLogTime());
}

}  // namespace

std::optional<TransferRow> ReadTransferRow(const base::Table& list, base::RowId row) {
  const std::optional<base::Row> found = list.GetRowById(row);
  if (!found) return std::nullopt;
  const auto& cells = found->cells;
  // The listed amount text is converted here; the intake lists every amount but starts these
  // workers only for one that passed IsPlainAmount.
  return TransferRow{LeadingAmount(cells[transfer_row::kAmount]), cells[transfer_row::kPayer],
                     cells[transfer_row::kOtherParty], cells[transfer_row::kTime]};
}

void ForEachRuleOfTransfer(webclient::WebClient& client, base::RowId row, const base::Table& rules,
                           int range_column, const TransferRuleAct& act) {
  const std::optional<TransferRow> transfer =
      ReadTransferRow(client.app.tables.超级列表框_转帐_实时消息, row);
  if (!transfer) return;
  for (const base::Row& rule : rules.GetAllRows()) {
    // Checked before each rule, so a stop request ends the loop between rules, never inside an
    // act.
    if (WorkerStopping()) return;
    // Only a check value of exactly 1 counts as checked.
    if (rule.check != 1 || !AmountInRange(rule.cells[range_column], transfer->amount)) continue;
    act(*transfer, rule);
  }
}

void ApplyTransferAnswerRules(webclient::WebClient& client, base::RowId row) {
  ForEachRuleOfTransfer(client, row, client.app.tables.超级列表框_转帐_回复规则, answer::kRange,
                        [&client](const TransferRow& transfer, const base::Row& rule) {
                          AnswerTransfer(client, transfer, rule);
                        });
}

void ApplyTransferAddGroupRules(webclient::WebClient& client, base::RowId row) {
  ForEachRuleOfTransfer(
      client, row, client.app.tables.超级列表框_转帐_加群规则, invitation::kRange,
      [&client](const TransferRow& transfer, const base::Row& rule) {
        // The result text decides the notice: only "成功" goes on to send it.
        const std::string result = webclient::UpdateChatRoomMember(
            client, transfer.other_party, rule.cells[invitation::kUserName], kAddMember);
        client.app.port.AppendLine(kTransferLog, " 收到  " + transfer.payer + " 转帐，邀请加入群 " +
                                                     rule.cells[invitation::kName] + result +
                                                     base::CurrentLogTime());
        // A notice of blanks alone is trimmed to empty and sends nothing.
        const std::string notice = base::TrimBlanks(rule.cells[invitation::kNotice]);
        if (result != "成功" || notice.empty()) return;
        const std::string sent = webclient::SendTextMessage(client, notice, transfer.other_party);
        client.app.port.AppendLine(kTransferLog, "向 " + transfer.payer + " 发送提示语" + sent +
                                                     "内容为：" + notice + base::CurrentLogTime());
      });
}

base::ThreadId ApplyTransferAnswerRulesThread(const webclient::WebClient& client, base::RowId row) {
  return StartRowWorker(client, "transfer auto-reply", &ApplyTransferAnswerRules, row);
}

// Like the auto-reply thread: the worker gets only the row's id and finds the transfer itself.
base::ThreadId ApplyTransferAddGroupRulesThread(const webclient::WebClient& client,
                                                base::RowId row) {
  return StartRowWorker(client, "transfer invitation", &ApplyTransferAddGroupRules, row);
}

}  // namespace rules
