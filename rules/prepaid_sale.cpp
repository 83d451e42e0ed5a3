#include "rules/prepaid_sale.h"

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/encoding.h"
#include "base/file_io.h"
#include "base/time_util.h"
#include "rules/intake_display.h"
#include "rules/prepaid_code_journal.h"
#include "rules/prepaid_code_sale.h"
#include "rules/prepaid_stock.h"
#include "rules/row_worker.h"
#include "rules/transfer_notice.h"
#include "rules/transfer_rules.h"
#include "webclient/send_message.h"

namespace rules {
namespace {

namespace prepaid = base::prepaid_class;
constexpr std::size_t kFewCodes = 5;

void Log(webclient::WebClient& client, const std::string& line) {
  client.app.port.AppendLine(kTransferLog, line + base::CurrentLogTime());
}

void Banner(webclient::WebClient& client, const std::string& text) {
  (void)FlashAccountBanner(client.app, {text});
}

// The class row follows its stock file as it is now, read under its lock: of two sales finishing
// at once, the later one writes the later count. Returns the codes left.
std::size_t ShowStockLeft(base::Table& classes, base::RowId class_id,
                          const std::filesystem::path& stock_file) {
  std::lock_guard stock_lock(base::LockForPath(stock_file));
  const std::vector<std::string> codes =
      SplitStockCodes(base::ReadFileBytes(stock_file).value_or(""));
  (void)classes.SetCellById(class_id, prepaid::kStock, std::to_string(codes.size()));
  (void)classes.SetCellById(class_id, prepaid::kNextCode,
                            codes.empty() ? std::string() : base::Gb18030ToUtf8(codes.front()));
  return codes.size();
}

// The send's result as the log line says it: "成功！", "失败！", or "未确认！" for a code handed to
// the service without an answer.
std::string SendResultText(webclient::SendOutcome sent) {
  switch (sent) {
    case webclient::SendOutcome::kConfirmed:
      return "成功！";
    case webclient::SendOutcome::kNotTaken:
      return "失败！";
    case webclient::SendOutcome::kUnanswered:
      break;
  }
  return "未确认！";
}

std::string UnansweredNote(webclient::SendOutcome sent) {
  if (sent != webclient::SendOutcome::kUnanswered) return {};
  return " 已交给服务但未收到回应，买家可能已收到：该卡密不再出售，已列为未确认发送的卡密，"
         "请在卡密管理中核对处理 ";
}

void SwitchOffSoldOut(webclient::WebClient& client, base::RowId class_id,
                      const std::string& log_line) {
  (void)client.app.tables.超级列表框_转帐_卡密_规则列表.SetCheckById(class_id, 0);
  Log(client, log_line);
  Banner(client, "有卡密库存已用光啦，请赶快补卡吧");
}

// One class's sale to one transfer; the class row is found by its id, so a row the user deleted
// or a table reloaded meanwhile sells nothing.
void SellFromClass(webclient::WebClient& client, base::RowId class_id,
                   const TransferRow& transfer) {
  base::Table& classes = client.app.tables.超级列表框_转帐_卡密_规则列表;
  const std::optional<base::Row> rule = classes.GetRowById(class_id);
  if (!rule || rule->check != 1) return;
  const std::string& class_name = rule->cells[prepaid::kName];
  const std::optional<std::filesystem::path> stock_file =
      StockFilePath(client.app.paths, class_name);
  if (!stock_file) return;

  const CodeSale sale{*stock_file, class_name, transfer.payer, base::CurrentLogTime()};
  const CodeSaleResult sold = SellFirstCode(sale, [&](const std::string& code) {
    const webclient::SendOutcome sent =
        webclient::DeliverTextMessage(client, code, transfer.other_party);
    Log(client, "收到转帐向 " + transfer.payer + " 发送卡密" + SendResultText(sent) + "卡密为：" +
                    code + UnansweredNote(sent));
    return sent;
  });
  if (sold.outcome == CodeSaleOutcome::kNoCode) {
    // The row said there was stock (emptied to blank lines, removed or renamed since): the buyer
    // has paid for nothing, which the user must learn, and the next buyer must not.
    (void)ShowStockLeft(classes, class_id, *stock_file);
    SwitchOffSoldOut(client, class_id,
                     "收到转帐向 " + transfer.payer + " 发送卡密失败！卡类 " + class_name +
                         " 没有可发送的卡密，关闭该条规则..... ");
    return;
  }
  if (sold.outcome == CodeSaleOutcome::kUnwritable) {
    // Nothing was sent; the next buyer would fare no better until the file can be written.
    (void)classes.SetCheckById(class_id, 0);
    Log(client, "卡密库存文件无法改写，关闭该条规则..... ");
    return;
  }
  if (sold.outcome == CodeSaleOutcome::kJournalUnreadable) {
    // The same for every buyer until the journal can be read: the class sells nothing.
    (void)classes.SetCheckById(class_id, 0);
    Log(client, "收到转帐向 " + transfer.payer + " 发送卡密失败！" +
                    UnreadableJournalText(class_name) + "，关闭该条规则..... ");
    return;
  }
  if (sold.outcome == CodeSaleOutcome::kUnconfirmed) {
    // The code has left the stock for good, unless the user puts it back. The row's write comes
    // after the code was marked unconfirmed: an open stock editor of the class, which follows
    // the class list, then lists it.
    if (ShowStockLeft(classes, class_id, *stock_file) == 0)
      SwitchOffSoldOut(client, class_id, "所有卡密库存已用完，关闭该条规则..... ");
    return;
  }
  if (sold.outcome != CodeSaleOutcome::kSent) return;
  if (!sold.recorded) {
    Log(client, "卡密已发送，但卡类 " + class_name + " 的售卡记录文件无法写入，本次售出未计数 ");
  }
  const std::string& extra = rule->cells[prepaid::kExtra];
  if (!extra.empty()) {
    const std::string sent = webclient::SendTextMessage(client, extra, transfer.other_party);
    Log(client, "发送附加内容" + sent + "内容为：" + extra);
  }

  (void)classes.SetCellById(class_id, prepaid::kLastBuyer, transfer.payer);
  (void)classes.SetCellById(class_id, prepaid::kLastTime, transfer.time);
  const std::size_t left = ShowStockLeft(classes, class_id, *stock_file);
  if (left == 0) {
    SwitchOffSoldOut(client, class_id, "所有卡密库存已用完，关闭该条规则..... ");
  } else if (left < kFewCodes) {
    Banner(client, "有卡密库存不足5条啦，请赶快补卡吧");
  }
}

}  // namespace

void ApplyTransferSellTicketRules(webclient::WebClient& client, base::RowId row) {
  ForEachRuleOfTransfer(client, row, client.app.tables.超级列表框_转帐_卡密_规则列表,
                        prepaid::kPrice,
                        [&client](const TransferRow& transfer, const base::Row& rule) {
                          SellFromClass(client, rule.id, transfer);
                        });
}

base::ThreadId ApplyTransferSellTicketRulesThread(const webclient::WebClient& client,
                                                  base::RowId row) {
  return StartRowWorker(client, "prepaid-code sale", &ApplyTransferSellTicketRules, row);
}

}  // namespace rules
