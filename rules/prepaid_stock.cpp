#include "rules/prepaid_stock.h"

#include "base/file_io.h"

namespace rules {

bool IsSafeClassName(std::string_view class_name) {
  if (class_name.empty() || class_name.front() == '.') return false;
  if (class_name.find("..") != std::string_view::npos) return false;
  return class_name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

std::optional<std::filesystem::path> StockFilePath(const base::Paths& paths,
                                                   std::string_view class_name) {
  if (!IsSafeClassName(class_name)) return std::nullopt;
  return paths.secret_key_dir / (std::string(class_name) + ".txt");
}

std::vector<std::string> SplitStockCodes(std::string_view text) {
  std::vector<std::string> codes;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    if (end == std::string_view::npos) {
      codes.emplace_back(text.substr(start));
      break;
    }
    codes.emplace_back(text.substr(start, end - start));
    start = end + 2;
  }
  return codes;
}

StockSummary ReadStockSummary(const std::filesystem::path& stock_file) {
  try {
    const std::optional<std::string> text = base::ReadGbkTextFile(stock_file);
    if (!text) return {};
    std::vector<std::string> codes = SplitStockCodes(*text);
    StockSummary summary;
    summary.count = static_cast<int>(codes.size());
    if (!codes.empty()) summary.next_code = std::move(codes.front());
    return summary;
  } catch (...) {
    return {};
  }
}

}  // namespace rules
