#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace rules {

// The steps of one code's sale, in order, for an observer that wants to see them.
enum class CodeSaleStep {
  kChosen,      // the code is chosen; nothing is written yet
  kJournalled,  // the code is in the journal, still in the stock file too
  kTaken,       // the code has left the stock file
  kSent,        // the send has returned (confirmed or not)
  kRecorded,    // a confirmed sale is in the counter file; its journal entry is still there
  kSettled,     // the journal entry is cleared
};

struct CodeSale {
  std::filesystem::path stock_file;
  std::string class_name;
  std::string payer;
  std::string time;  // the date-time text recorded with the sale
};

// Sends a code (UTF-8) to the buyer; true only when the service confirmed it.
using SendCode = std::function<bool(const std::string& code)>;
using CodeSaleObserver = std::function<void(CodeSaleStep)>;

enum class CodeSaleOutcome {
  kNoCode,      // the stock file is missing or holds no code
  kUnwritable,  // the journal or the stock file could not be written: nothing was sent
  kSent,        // the send was confirmed
  kNotSent,     // the send failed
};

struct CodeSaleResult {
  CodeSaleOutcome outcome = CodeSaleOutcome::kNoCode;
  std::string code;       // UTF-8
  bool recorded = false;  // a confirmed sale is counted in the counter file
};

// Sells the first code of a stock file, at most once even if the process dies at any point:
// under the stock file's lock, the code goes into the journal, then out of the stock file (its
// line's bytes and nothing else). The lock is let go before the code is sent, so the stock
// editor never waits for the service; the journal keeps the code out of its saves meanwhile. A
// confirmed send is recorded in the counter file and then cleared from the journal; a failed one
// puts the code's line back (the file as it was, unless others changed it meanwhile: then first)
// and clears the entry. A code whose stock file could not be written back stays in the journal,
// so no code is lost without an entry.
CodeSaleResult SellFirstCode(const CodeSale& sale, const SendCode& send,
                             const CodeSaleObserver& observe = {});

}  // namespace rules
