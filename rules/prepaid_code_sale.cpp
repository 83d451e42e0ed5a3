#include "rules/prepaid_code_sale.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>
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
// which a start after a crash knows the sale was confirmed. False when the file was not written.
bool RecordSale(const std::filesystem::path& stock_file, const CodeJournalEntry& entry,
                const std::string& code) {
  std::filesystem::path counter = stock_file;
  counter.replace_extension(".ini");
  return base::UpdateIniFile(counter, [&](base::IniDocument& ini) {
    const std::string n = std::to_string(CounterValue(ini.Get("configure", "total")) + 1);
    ini.Set("configure", "total", n);
    ini.Set("configure", "NickName" + n, entry.payer);
    ini.Set("configure", "Code" + n, code);
    ini.Set("configure", "Time" + n, entry.time);
    ini.Set("configure", "Id" + n, entry.id);
  });
}

// The caller holds the stock file's lock, as for every change of the journal. A journal that
// cannot be read is not written over (its other entries would go): false.
bool ClearEntry(const std::filesystem::path& journal, const std::string& id) {
  std::optional<std::vector<CodeJournalEntry>> entries = ReadCodeJournal(journal);
  if (!entries) return false;
  std::erase_if(*entries, [&id](const CodeJournalEntry& entry) { return entry.id == id; });
  return WriteCodeJournal(journal, *entries);
}

// Changes the sale's own entry; one no longer there (settled meanwhile) is left out. The caller
// holds the stock file's lock.
bool ChangeEntry(const std::filesystem::path& journal, const std::string& id,
                 const std::function<void(CodeJournalEntry&)>& change) {
  std::optional<std::vector<CodeJournalEntry>> entries = ReadCodeJournal(journal);
  if (!entries) return false;
  const auto entry = std::find_if(entries->begin(), entries->end(),
                                  [&id](const CodeJournalEntry& e) { return e.id == id; });
  if (entry == entries->end()) return true;
  change(*entry);
  return WriteCodeJournal(journal, *entries);
}

// The entry now stands for a stock file that will read `stock` once its code is back: a start
// after a crash then clears it only if the code did get back.
bool ExpectStock(const std::filesystem::path& journal, const std::string& id,
                 std::string_view stock) {
  return ChangeEntry(journal, id,
                     [&stock](CodeJournalEntry& entry) { entry.stock_hash = StockHash(stock); });
}

// The code may be with the buyer: its entry is unconfirmed from now on, as a start after a crash
// would mark it, and the user settles it. Unwritten, it is marked so at the next start, which
// finds the code gone from the stock file.
void MarkUnconfirmed(const std::filesystem::path& stock_file, const std::filesystem::path& journal,
                     const std::string& id) {
  std::lock_guard stock_lock(base::LockForPath(stock_file));
  (void)ChangeEntry(journal, id, [](CodeJournalEntry& entry) { entry.stock_hash.clear(); });
}

// What was taken from a stock file, to be put back when the send fails.
struct Taken {
  std::string before;  // the file as the sale read it
  std::string after;   // the file as the sale left it
  std::string line;    // the code's line, its end included
};

// Puts an unsent code back under the stock file's lock: the file as it was when nobody wrote it
// since; otherwise the code's line first, ahead of what others left. False when the file could
// not be written (or read: a file that exists but cannot be read is not written over).
bool PutBack(const std::filesystem::path& stock_file, const std::filesystem::path& journal,
             const CodeJournalEntry& entry, const Taken& taken) {
  std::lock_guard stock_lock(base::LockForPath(stock_file));
  const std::optional<std::string> current = base::ReadFileBytes(stock_file);
  std::error_code error;
  if (!current && std::filesystem::exists(std::filesystem::symlink_status(stock_file, error))) {
    return false;
  }
  std::string restored = taken.before;
  if (current.value_or("") != taken.after) {
    restored = taken.line;
    if (!restored.ends_with('\n')) restored += "\r\n";  // it was the last line, without an end
    restored += current.value_or("");
    if (!ExpectStock(journal, entry.id, restored)) return false;
  }
  if (!base::WriteFileAtomically(stock_file, restored)) return false;
  (void)ClearEntry(journal, entry.id);
  return true;
}

}  // namespace

CodeSaleResult SellFirstCode(const CodeSale& sale, const SendCode& send,
                             const CodeSaleObserver& observe) {
  const auto step = [&observe](CodeSaleStep reached) {
    if (observe) observe(reached);
  };
  const std::filesystem::path journal = CodeJournalPath(sale.stock_file);
  CodeSaleResult result;
  CodeJournalEntry entry;
  Taken taken;
  {
    std::lock_guard stock_lock(base::LockForPath(sale.stock_file));
    std::optional<std::string> before = base::ReadFileBytes(sale.stock_file);
    if (!before) return {};
    taken.before = std::move(*before);
    const std::optional<StockLine> line = FirstCodeLine(taken.before);
    if (!line) return {};
    step(CodeSaleStep::kChosen);
    result.code = base::Gb18030ToUtf8(line->content);
    result.outcome = CodeSaleOutcome::kUnwritable;

    entry = {NewSaleId(), StockHash(taken.before), sale.class_name, std::string(line->content),
             sale.payer,  sale.time};
    std::optional<std::vector<CodeJournalEntry>> entries = ReadCodeJournal(journal);
    if (!entries) {
      // Its entries may be codes that reached buyers; written over, they would be lost.
      result.outcome = CodeSaleOutcome::kJournalUnreadable;
      return result;
    }
    entries->push_back(entry);
    if (!WriteCodeJournal(journal, *entries)) return result;
    step(CodeSaleStep::kJournalled);

    // Only the sold line's bytes go: the other codes keep theirs, whatever they are.
    taken.line = taken.before.substr(line->at, line->size);
    taken.after = taken.before.substr(0, line->at) + taken.before.substr(line->at + line->size);
    if (!base::WriteFileAtomically(sale.stock_file, taken.after)) {
      // Still in the stock file, the code is not lost; an entry that cannot be cleared is cleared
      // at the next start, which finds the stock file as the entry knew it.
      (void)ClearEntry(journal, entry.id);
      return result;
    }
    step(CodeSaleStep::kTaken);
  }

  // The send may take as long as the request's time-out; the stock file is free meanwhile.
  const webclient::SendOutcome sent = send(result.code);
  step(CodeSaleStep::kSent);

  if (sent == webclient::SendOutcome::kUnanswered) {
    result.outcome = CodeSaleOutcome::kUnconfirmed;
    MarkUnconfirmed(sale.stock_file, journal, entry.id);
    return result;
  }
  const bool confirmed = sent == webclient::SendOutcome::kConfirmed;
  result.outcome = confirmed ? CodeSaleOutcome::kSent : CodeSaleOutcome::kNotSent;
  if (confirmed) {
    result.recorded = RecordSale(sale.stock_file, entry, result.code);
    step(CodeSaleStep::kRecorded);
    // Sent, the code is sold even when the counter could not say so: its entry goes.
    std::lock_guard stock_lock(base::LockForPath(sale.stock_file));
    (void)ClearEntry(journal, entry.id);
  } else if (!PutBack(sale.stock_file, journal, entry, taken)) {
    // The code is neither sent nor back in stock: its entry stays for the user to settle.
    return result;
  }
  step(CodeSaleStep::kSettled);
  return result;
}

}  // namespace rules
