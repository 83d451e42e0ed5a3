// A prepaid-code sale from a stock file and beside a journal of any content. The first byte
// gives the journal's length, its lowest bit whether the send is confirmed; the journal's bytes
// follow, then the stock file's. The sale takes exactly one line's bytes (or none, when the send
// fails) and leaves the other journal entries as they read; the stock then counted is the
// lines that can be sold; the start's recovery takes any journal.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/app_state.h"
#include "base/file_io.h"
#include "fuzz_paths.h"
#include "rules/prepaid_code_journal.h"
#include "rules/prepaid_code_sale.h"
#include "rules/prepaid_stock.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  const bool confirmed = (data[0] & 1) != 0;
  const std::size_t journal_size = std::min<std::size_t>(data[0] >> 1, input.size());
  const std::string_view journal_bytes = input.substr(0, journal_size);
  const std::string stock(input.substr(journal_size));

  const base::Paths& paths = fuzz::FuzzPaths("prepaid_sale_fuzz", &base::Paths::secret_key_dir);
  const std::filesystem::path stock_file = *rules::StockFilePath(paths, "fuzz");
  const std::filesystem::path journal = rules::CodeJournalPath(stock_file);
  std::filesystem::remove(paths.secret_key_dir / "fuzz.ini");
  if (!base::WriteFileAtomically(stock_file, stock)) std::abort();
  if (!base::WriteFileAtomically(journal, journal_bytes)) std::abort();
  const auto entries = rules::ParseCodeJournal(journal_bytes);
  if (rules::ParseCodeJournal(rules::SerializeCodeJournal(entries)) != entries) std::abort();

  const std::optional<rules::StockLine> line = rules::FirstCodeLine(stock);
  const rules::CodeSaleResult sale =
      rules::SellFirstCode({stock_file, "fuzz", "payer", "time"}, [confirmed](const std::string&) {
        return confirmed ? webclient::SendOutcome::kConfirmed : webclient::SendOutcome::kNotTaken;
      });
  std::string expected = stock;
  if (line && confirmed) expected.erase(line->at, line->size);
  if (base::ReadFileBytes(stock_file) != expected) std::abort();
  if (sale.outcome !=
      (line ? (confirmed ? rules::CodeSaleOutcome::kSent : rules::CodeSaleOutcome::kNotSent)
            : rules::CodeSaleOutcome::kNoCode)) {
    std::abort();
  }
  if (rules::ReadCodeJournal(journal) != entries) std::abort();
  // The stock shown is what can be sold: none exactly when no line holds a code.
  const rules::StockSummary left = rules::ReadStockSummary(stock_file);
  if ((left.count == 0) != !rules::FirstCodeLine(expected)) std::abort();
  if (left.count == 0 && !left.next_code.empty()) std::abort();
  for (const rules::CodeJournalEntry& entry : rules::RecoverCodeJournals(paths)) {
    (void)rules::UnconfirmedCodeText(entry);
  }
  return 0;
}
