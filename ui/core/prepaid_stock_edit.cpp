#include "ui/core/prepaid_stock_edit.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "base/encoding.h"
#include "base/file_io.h"
#include "rules/prepaid_code_journal.h"
#include "rules/prepaid_stock.h"

namespace ui {

using rules::CodeJournalEntry;
using rules::CodeJournalPath;
using rules::ReadCodeJournal;
using rules::SplitStockCodes;
using rules::StockFilePath;
using rules::UnconfirmedCodeSales;

namespace {

namespace prepaid = base::prepaid_class;

std::vector<std::string> SplitAtLineBreaks(const std::string& text) {
  std::vector<std::string> pieces;
  std::string piece;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      if (!piece.empty()) pieces.push_back(std::move(piece));
      piece.clear();
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      piece += text[i];
    }
  }
  if (!piece.empty()) pieces.push_back(std::move(piece));
  return pieces;
}

std::string JoinCodes(const std::vector<std::string>& codes) {
  std::string text;
  for (const std::string& code : codes) text += code + "\r\n";
  return text;
}

// How the stock file changed since the editor read it, as multisets of codes: a sale takes a
// code out (and puts it back when its send fails) while the editor is open.
struct StockChanges {
  std::map<std::string, int> sold;  // in `opened`, no longer in `current`
  std::vector<std::string> added;   // in `current` beyond `opened`, in the file's order
};

StockChanges ChangesSince(const std::string& opened, const std::string& current) {
  StockChanges changes;
  for (std::string& code : SplitStockCodes(opened)) ++changes.sold[std::move(code)];
  for (std::string& code : SplitStockCodes(current)) {
    auto it = changes.sold.find(code);
    if (it == changes.sold.end()) {
      changes.added.push_back(std::move(code));
    } else if (--it->second == 0) {
      changes.sold.erase(it);
    }
  }
  return changes;
}

}  // namespace

int TidyCardStockText(std::string& text) {
  const std::vector<std::string> codes = SplitAtLineBreaks(text);
  text = JoinCodes(codes);
  return static_cast<int>(codes.size());
}

std::string CardStockCountText(int count) {
  return "当前共有：" + std::to_string(count) + " 条，请每行添加一条卡密，否则无法识别。";
}

std::optional<std::string> ReadCardStockText(const base::AppState& app,
                                             const std::string& class_name) {
  const auto path = StockFilePath(app.paths, class_name);
  if (!path) return std::string();
  std::lock_guard lock(base::LockForPath(*path));
  return base::ReadGbkTextFileToRewrite(*path);
}

UnconfirmedCodes ListUnconfirmedCodes(const base::AppState& app, const std::string& class_name) {
  std::optional<std::vector<CodeJournalEntry>> unconfirmed =
      UnconfirmedCodeSales(app.paths, class_name);
  if (!unconfirmed) return {{}, kUnreadableJournalNote};
  UnconfirmedCodes listed{std::move(*unconfirmed), {}};
  for (const CodeJournalEntry& entry : listed.entries) {
    listed.note += listed.note.empty() ? "未确认发送的卡密（不计入库存）：" : "；";
    listed.note += base::Gb18030ToUtf8(entry.code) + "（" + entry.payer + " " + entry.time + "）";
  }
  return listed;
}

std::string SettleRefusalText(rules::SettleOutcome outcome) {
  switch (outcome) {
    case rules::SettleOutcome::kUnreadable:
      return "未确认卡密记录无法读取，未能标为已处理，请检查 .journal 文件。";
    case rules::SettleOutcome::kNotWritten:
      return "未确认卡密记录无法写入，未能标为已处理，请检查 .journal 文件。";
    case rules::SettleOutcome::kSettled:
      break;
  }
  return {};
}

StockSave SaveCardStock(base::AppState& app, const std::string& class_name,
                        const std::string& opened, std::string& edited) {
  TidyCardStockText(edited);
  const auto path = StockFilePath(app.paths, class_name);
  if (!path) return {};
  std::lock_guard lock(base::LockForPath(*path));
  // Read as nothing, a file that exists would lose every code it holds to the save.
  const std::optional<std::string> current = base::ReadGbkTextFileToRewrite(*path);
  if (!current) return {StockSave::Outcome::kUnreadable};
  StockChanges since = ChangesSince(opened, *current);
  // A code that may have reached a buyer stays out of the stock until the user settles it; with
  // a journal that cannot be read, such a code could be typed back unknown.
  const std::optional<std::vector<CodeJournalEntry>> entries =
      ReadCodeJournal(CodeJournalPath(*path));
  if (!entries) return {StockSave::Outcome::kJournalUnreadable};
  std::set<std::string> journalled;
  for (const CodeJournalEntry& entry : *entries) {
    journalled.insert(base::Gb18030ToUtf8(entry.code));
  }
  // The editor never showed a code that came back from a failed send: the user did not delete
  // it. A failed send puts its code first, to be offered to the next buyer, so it stays first.
  std::vector<std::string> codes;
  for (std::string& code : since.added) {
    if (!journalled.contains(code)) codes.push_back(std::move(code));
  }
  for (std::string& code : SplitAtLineBreaks(edited)) {
    if (journalled.contains(code)) continue;
    auto it = since.sold.find(code);
    if (it != since.sold.end()) {
      if (--it->second == 0) since.sold.erase(it);
      continue;
    }
    codes.push_back(std::move(code));
  }
  const std::string text = JoinCodes(codes);
  if (!base::WriteGbkTextFileAtomically(*path, text)) return {};
  edited = text;
  const int count = static_cast<int>(codes.size());
  // Still under the file's lock, so a sale's count cannot land between the file and this one.
  app.tables.超级列表框_转帐_卡密_规则列表.SetCellsWhere(
      prepaid::kName, class_name,
      {{prepaid::kStock, std::to_string(count)},
       {prepaid::kNextCode, codes.empty() ? "" : codes.front()}});
  return {StockSave::Outcome::kSaved, count};
}

}  // namespace ui
