#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "webclient/send_message.h"

namespace rules {

// The steps of one code's sale, in order, for an observer that wants to see them.
enum class CodeSaleStep {
  kChosen,      // the code is chosen; nothing is written yet
  kJournalled,  // the code is in the journal, still in the stock file too
  kTaken,       // the code has left the stock file
  kSent,        // the send has returned (confirmed, refused, or without an answer)
  kRecorded,    // a confirmed sale is in the counter file; its journal entry is still there
  kSettled,     // the journal entry is cleared
};

struct CodeSale {
  std::filesystem::path stock_file;
  std::string class_name;
  std::string payer;
  std::string time;  // the date-time text recorded with the sale
};

// Sends a code (UTF-8) to the buyer and says what became of it.
using SendCode = std::function<webclient::SendOutcome(const std::string& code)>;
using CodeSaleObserver = std::function<void(CodeSaleStep)>;

enum class CodeSaleOutcome {
  kNoCode,             // the stock file is missing or holds no code
  kUnwritable,         // the journal or the stock file could not be written: nothing was sent
  kJournalUnreadable,  // the journal exists but cannot be read: nothing was sent or written
  kSent,               // the send was confirmed
  kNotSent,            // the service cannot have the code: it is back in the stock
  kUnconfirmed,        // handed to the service without an answer: the code stays in the journal,
                       // unconfirmed, never to be sold again unless the user puts it back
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
// confirmed send is recorded in the counter file and then cleared from the journal. A send that
// cannot have reached the service, or that it refused, puts the code's line back (the file as it
// was, unless others changed it meanwhile: then first) and clears the entry. A send handed to the
// service that got no answer (the program ended, a time-out) may have reached the buyer: its
// entry stays, marked unconfirmed, as a crash would have left it. A code whose stock file could
// not be written back stays in the journal, so no code is lost without an entry. A journal that
// cannot be read is never written over: the sale then takes and sends nothing.
CodeSaleResult SellFirstCode(const CodeSale& sale, const SendCode& send,
                             const CodeSaleObserver& observe = {});

}  // namespace rules
