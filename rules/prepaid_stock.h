#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/app_state.h"

namespace rules {

// A prepaid-code class name names its stock file, so only a plain file name is accepted: not
// empty, no path separator, no "..", no NUL, no leading dot.
[[nodiscard]] bool IsSafeClassName(std::string_view class_name);
// data/SecretKey/<class name>.txt; nullopt when the name is not safe. The path stored in a rule
// is never used, since a rule file may come from anywhere.
[[nodiscard]] std::optional<std::filesystem::path> StockFilePath(const base::Paths& paths,
                                                                 std::string_view class_name);
// Where the codes taken out of a stock file wait while they are being sent: beside it, named
// after it with ".journal" for ".txt".
[[nodiscard]] std::filesystem::path CodeJournalPath(const std::filesystem::path& stock_file);

// One line of a stock file's bytes. Users write stock files with CR LF or with LF line ends, so
// both end a line; a lone CR is part of the code. The last line may have no end.
struct StockLine {
  std::size_t at = 0;        // where the line starts
  std::size_t size = 0;      // its bytes, the line end included
  std::string_view content;  // without the line end
};
[[nodiscard]] std::vector<StockLine> StockLines(std::string_view bytes);

// The first line that holds a code (empty lines hold none); nullopt when there is none.
[[nodiscard]] std::optional<StockLine> FirstCodeLine(std::string_view bytes);

// The codes of a stock file's text: the contents of the lines that hold one. An empty line (a
// paste with a line break too many) holds none, so the stock is what a sale can take.
[[nodiscard]] std::vector<std::string> SplitStockCodes(std::string_view text);

struct StockSummary {
  int count = 0;          // the lines that hold a code
  std::string next_code;  // the first code; empty when there is none
};
// A missing or unreadable stock file has no codes.
[[nodiscard]] StockSummary ReadStockSummary(const std::filesystem::path& stock_file);

}  // namespace rules
