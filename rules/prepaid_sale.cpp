#include "rules/prepaid_sale.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "base/ini_file.h"
#include "base/time_util.h"
#include "rules/intake_display.h"
#include "rules/prepaid_stock.h"
#include "rules/row_worker.h"
#include "rules/transfer_notice.h"
#include "rules/transfer_rules.h"
#include "webclient/send_message.h"

namespace rules {
namespace {

constexpr int kClassName = 1, kPriceRange = 2, kStock = 3, kExtra = 4, kLastBuyer = 5,
              kLastTime = 6, kNextCode = 9;
constexpr int kFewCodes = 5;

// The first non-empty code of a stock text, with the bytes its line takes (its CR LF included,
// when there is one); nullopt when the text holds none.
struct CodeLine {
  std::string code;
  std::size_t at = 0, size = 0;
};
std::optional<CodeLine> FirstCode(const std::string& text) {
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    const std::size_t stop = end == std::string::npos ? text.size() : end;
    if (stop > start) {
      return CodeLine{text.substr(start, stop - start), start,
                      (end == std::string::npos ? stop : end + 2) - start};
    }
    start = stop + 2;
  }
  return std::nullopt;
}

std::string FirstNonEmpty(const std::vector<std::string>& codes) {
  const auto found = std::find_if(codes.begin(), codes.end(),
                                  [](const std::string& code) { return !code.empty(); });
  return found == codes.end() ? std::string() : *found;
}

// The leading integer of a counter value, as the profile functions read one; 0 for none.
int CounterValue(const std::string& text) {
  return static_cast<int>(std::clamp(LeadingAmount(text), 0.0, 1e9));
}

// Records sale n in the class's counter file beside its stock file.
void CountSale(const std::filesystem::path& stock_file, const std::string& buyer,
               const std::string& code, const std::string& time) {
  std::filesystem::path counter = stock_file;
  counter.replace_extension(".ini");
  (void)base::UpdateIniFile(counter, [&](base::IniDocument& ini) {
    const std::string n = std::to_string(CounterValue(ini.Get("configure", "total")) + 1);
    ini.Set("configure", "total", n);
    ini.Set("configure", "NickName" + n, buyer);
    ini.Set("configure", "Code" + n, code);
    ini.Set("configure", "Time" + n, time);
  });
}

void Log(webclient::WebClient& client, const std::string& line) {
  client.app.port.AppendLine(kTransferLog, line + base::CurrentLogTime());
}

void Banner(webclient::WebClient& client, const std::string& text) {
  (void)FlashAccountBanner(client.app, {text});
}

// One class's sale to one transfer; the class row is found by its id, so a row the user deleted
// or a table reloaded meanwhile sells nothing.
void SellFromClass(webclient::WebClient& client, base::RowId class_id,
                   const TransferRow& transfer) {
  base::Table& classes = client.app.tables.超级列表框_转帐_卡密_规则列表;
  const std::optional<base::Row> rule = classes.GetRowById(class_id);
  if (!rule || rule->check != 1) return;
  const std::optional<std::filesystem::path> stock_file =
      StockFilePath(client.app.paths, rule->cells[kClassName]);
  if (!stock_file) return;

  std::lock_guard stock_lock(base::LockForPath(*stock_file));
  const std::optional<std::string> text = base::ReadGbkTextFile(*stock_file);
  if (!text) return;
  const std::optional<CodeLine> line = FirstCode(*text);
  if (!line) return;

  const std::string result = webclient::SendTextMessage(client, line->code, transfer.other_party);
  Log(client, "收到转帐向 " + transfer.payer + " 发送卡密" + result + "卡密为：" + line->code);
  if (result != "成功！") return;
  const std::string& extra = rule->cells[kExtra];
  if (!extra.empty()) {
    const std::string sent = webclient::SendTextMessage(client, extra, transfer.other_party);
    Log(client, "发送附加内容" + sent + "内容为：" + extra);
  }

  const std::string rest = text->substr(0, line->at) + text->substr(line->at + line->size);
  const bool rewritten = base::WriteGbkTextFileAtomically(*stock_file, rest);
  CountSale(*stock_file, transfer.payer, line->code, base::CurrentLogTime());
  (void)classes.SetCellById(class_id, kLastBuyer, transfer.payer);
  (void)classes.SetCellById(class_id, kLastTime, transfer.time);
  if (!rewritten) {
    // The code is still first in the file: selling on would hand it to the next buyer too.
    (void)classes.SetCheckById(class_id, 0);
    Log(client, "卡密库存文件无法改写，关闭该条规则..... ");
    return;
  }
  const std::vector<std::string> left = SplitStockCodes(rest);
  (void)classes.SetCellById(class_id, kStock, std::to_string(left.size()));
  (void)classes.SetCellById(class_id, kNextCode, FirstNonEmpty(left));
  if (left.empty()) {
    (void)classes.SetCheckById(class_id, 0);
    Log(client, "所有卡密库存已用完，关闭该条规则..... ");
    Banner(client, "有卡密库存已用光啦，请赶快补卡吧");
  } else if (left.size() < kFewCodes) {
    Banner(client, "有卡密库存不足5条啦，请赶快补卡吧");
  }
}

}  // namespace

void ApplyTransferSellTicketRules(webclient::WebClient& client, base::RowId row) {
  ForEachRuleOfTransfer(client, row, client.app.tables.超级列表框_转帐_卡密_规则列表, kPriceRange,
                        [&client](const TransferRow& transfer, const base::Row& rule) {
                          SellFromClass(client, rule.id, transfer);
                        });
}

base::ThreadId ApplyTransferSellTicketRulesThread(const webclient::WebClient& client,
                                                  base::RowId row) {
  return StartRowWorker(client, "prepaid-code sale", &ApplyTransferSellTicketRules, row);
}

}  // namespace rules
