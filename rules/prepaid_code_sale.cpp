#include "rules/prepaid_code_sale.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "base/encoding.h"
#include "base/file_io.h"
#include "base/ini_file.h"
#include "rules/prepaid_code_journal.h"
#include "rules/prepaid_stock.h"
#include "rules/transfer_notice.h"

namespace rules {
namespace {

// The leading integer of a counter value, as the profile functions read one; 0 for none.
int CounterValue(const std::string& text) {
  return static_cast<int>(std::clamp(LeadingAmount(text), 0.0, 1e9));
}

// Records sale n in the class's counter file beside its stock file, with the sale's id, by
// which a start after a crash knows the sale was confirmed.
void RecordSale(const std::filesystem::path& stock_file, const CodeJournalEntry& entry,
                const std::string& code) {
  std::filesystem::path counter = stock_file;
  counter.replace_extension(".ini");
  (void)base::UpdateIniFile(counter, [&](base::IniDocument& ini) {
    const std::string n = std::to_string(CounterValue(ini.Get("configure", "total")) + 1);
    ini.Set("configure", "total", n);
    ini.Set("configure", "NickName" + n, entry.payer);
    ini.Set("configure", "Code" + n, code);
    ini.Set("configure", "Time" + n, entry.time);
    ini.Set("configure", "Id" + n, entry.id);
  });
}

bool ClearEntry(const std::filesystem::path& journal, const std::string& id) {
  std::vector<CodeJournalEntry> entries = ReadCodeJournal(journal);
  std::erase_if(entries, [&id](const CodeJournalEntry& entry) { return entry.id == id; });
  return WriteCodeJournal(journal, entries);
}

}  // namespace

CodeSaleResult SellFirstCode(const CodeSale& sale, const SendCode& send,
                             const CodeSaleObserver& observe) {
  const auto step = [&observe](CodeSaleStep reached) {
    if (observe) observe(reached);
  };
  std::lock_guard stock_lock(base::LockForPath(sale.stock_file));
  const std::optional<std::string> before = base::ReadFileBytes(sale.stock_file);
  if (!before) return {};
  const std::optional<StockLine> line = FirstCodeLine(*before);
  if (!line) return {};
  step(CodeSaleStep::kChosen);
  CodeSaleResult result;
  result.code = base::Gb18030ToUtf8(line->content);
  result.outcome = CodeSaleOutcome::kUnwritable;
  result.stock = *before;

  const std::filesystem::path journal = CodeJournalPath(sale.stock_file);
  const CodeJournalEntry entry{NewSaleId(),     StockHash(*before),
                               sale.class_name, std::string(line->content),
                               sale.payer,      sale.time};
  std::vector<CodeJournalEntry> entries = ReadCodeJournal(journal);
  entries.push_back(entry);
  if (!WriteCodeJournal(journal, entries)) return result;
  step(CodeSaleStep::kJournalled);

  // Only the sold line's bytes go: the other codes keep theirs, whatever they are.
  std::string after = before->substr(0, line->at) + before->substr(line->at + line->size);
  if (!base::WriteFileAtomically(sale.stock_file, after)) {
    // Still in the stock file, the code is not lost; an entry that cannot be cleared is cleared
    // at the next start, which finds the stock file as the entry knew it.
    (void)ClearEntry(journal, entry.id);
    return result;
  }
  step(CodeSaleStep::kTaken);

  const bool sent = send(result.code);
  result.outcome = sent ? CodeSaleOutcome::kSent : CodeSaleOutcome::kNotSent;
  step(CodeSaleStep::kSent);

  if (sent) {
    RecordSale(sale.stock_file, entry, result.code);
    step(CodeSaleStep::kRecorded);
  } else if (base::WriteFileAtomically(sale.stock_file, *before)) {
    // Nobody else wrote the file meanwhile (its lock is held), so this is the file as it was.
    after = *before;
  } else {
    // The code is neither sent nor back in stock: its entry stays for the user to settle.
    result.stock = std::move(after);
    return result;
  }
  (void)ClearEntry(journal, entry.id);
  step(CodeSaleStep::kSettled);
  result.stock = std::move(after);
  return result;
}

}  // namespace rules
