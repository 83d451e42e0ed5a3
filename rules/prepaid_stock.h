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

// The codes of a stock file's text: the texts between CR LF. An empty text holds none; the
// empty text after a final CR LF is no code, empty texts between two CR LF are.
[[nodiscard]] std::vector<std::string> SplitStockCodes(std::string_view text);

struct StockSummary {
  int count = 0;
  std::string next_code;  // the first code; empty when there is none
};
// A missing or unreadable stock file has no codes.
[[nodiscard]] StockSummary ReadStockSummary(const std::filesystem::path& stock_file);

}  // namespace rules
