#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/app_state.h"

namespace rules {

// A prepaid code on its way to a buyer. A sale moves its code out of the stock file into the
// journal beside it before sending, and clears the entry once the send is confirmed and
// recorded (or the code is back in the stock file). An entry left behind by a crash is a code
// that may or may not have reached its buyer: it is never sold again, and the user settles it.
struct CodeJournalEntry {
  std::string id;          // the sale's own id, also written with the sale in the counter file
  std::string stock_hash;  // StockHash of the stock file before the code left it: the code is
                           // on its way; empty once the entry is known to be unconfirmed
  std::string class_name;  // UTF-8
  std::string code;        // the code's bytes as they stood in the stock file
  std::string payer;       // UTF-8
  std::string time;        // the sale's date-time text
  friend bool operator==(const CodeJournalEntry&, const CodeJournalEntry&) = default;
};

// One entry a line, fields separated by tabs; '%', tabs, line ends and other control bytes
// inside a field are written as %XX, so any code's bytes fit. Reading takes any bytes: a line
// with missing fields has them empty, a broken escape stays as written.
[[nodiscard]] std::string SerializeCodeJournal(const std::vector<CodeJournalEntry>& entries);
[[nodiscard]] std::vector<CodeJournalEntry> ParseCodeJournal(std::string_view bytes);

// The journal's entries; none for a missing journal. nullopt for one that exists but cannot be
// read (said on standard error): its entries are not known to be none, so it is never written
// over, and its class sells nothing until it can be read again.
[[nodiscard]] std::optional<std::vector<CodeJournalEntry>> ReadCodeJournal(
    const std::filesystem::path& journal);
// Replaces the journal atomically; no entries removes the file. The caller holds the stock
// file's lock.
bool WriteCodeJournal(const std::filesystem::path& journal,
                      const std::vector<CodeJournalEntry>& entries);

// A class renamed: moves its stock file from `from_stock` to `to_stock` (when it has one) and
// the entries of its journal into the journal of the new name, under the new class name, so its
// unconfirmed codes stay out of the renamed class's stock and are settled there. The new journal
// is written first and the old one goes last: a crash in between leaves the entries under both
// names, listed twice and sold by neither. The caller holds both stock files' locks and has made
// sure `to_stock` does not exist. False, with nothing moved, when a step fails, a journal cannot
// be read or a code of the class is on its way to a buyer: its sale settles it under the name it
// was taken from.
bool MoveStockAndJournal(const std::filesystem::path& from_stock,
                         const std::filesystem::path& to_stock, std::string_view class_name);

// Tells two contents of a stock file apart (FNV-1a, 64 bits, as hexadecimal).
[[nodiscard]] std::string StockHash(std::string_view bytes);
// A new sale id: random, 16 hexadecimal digits.
[[nodiscard]] std::string NewSaleId();
// Whether the class's counter file records the sale with this id.
[[nodiscard]] bool SaleRecorded(const std::filesystem::path& stock_file, std::string_view id);

// At start-up, before any sale: every journal in the stock folder is looked at under its stock
// file's lock. An entry whose stock file still holds what it held before the code left it (the
// crash came before the code was taken out, or after it was put back), or whose sale the counter
// file records, is cleared. Every other entry is marked unconfirmed and kept. Returns the
// entries kept, unconfirmed ones from earlier starts included. A journal that cannot be read is
// left as it is; its class name goes to `unreadable` when given.
std::vector<CodeJournalEntry> RecoverCodeJournals(const base::Paths& paths,
                                                  std::vector<std::string>* unreadable = nullptr);

// The transfer-log line that lists an unconfirmed code for the user to settle.
[[nodiscard]] std::string UnconfirmedCodeText(const CodeJournalEntry& entry);

// The transfer-log line for a class whose journal cannot be read, which therefore sells nothing.
[[nodiscard]] std::string UnreadableJournalText(std::string_view class_name);

// RecoverCodeJournals, then one line in the transfer log per unconfirmed code and per journal
// that cannot be read.
void ListUnconfirmedCodeSales(base::AppState& app);

// The class's unconfirmed codes, read under its stock file's lock; a code on its way to a buyer
// is not one of them. nullopt when the journal cannot be read.
[[nodiscard]] std::optional<std::vector<CodeJournalEntry>> UnconfirmedCodeSales(
    const base::Paths& paths, std::string_view class_name);
// What became of settling unconfirmed codes.
enum class SettleOutcome { kSettled, kUnreadable, kNotWritten };
// The user has settled the class's unconfirmed codes that were listed to him: each listed entry
// leaves the journal once, told by all its fields (two alike that were both listed both go).
// Every other entry stays: a code on its way, and a code that became unconfirmed after the list
// was read, which the user has not seen. A journal that cannot be read is not written over.
[[nodiscard]] SettleOutcome SettleUnconfirmedCodeSales(const base::Paths& paths,
                                                       std::string_view class_name,
                                                       const std::vector<CodeJournalEntry>& listed);

}  // namespace rules
