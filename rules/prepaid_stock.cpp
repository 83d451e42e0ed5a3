/*
 * Finds the stock file of a prepaid-code class, and the journal beside it, and reads the codes
 * such a file holds. StockLines splits raw bytes into lines and records each line's offset and
 * size. FirstCodeLine and SplitStockCodes are built on it and skip lines with no content.
 * ReadStockSummary reads a whole file, counts its codes and decodes the first one from GB18030 to
 * UTF-8.
 */
#include "rules/prepaid_stock.h"

#include "base/encoding.h"
#include "base/file_io.h"

namespace rules {

bool IsSafeClassName(std::string_view class_name) {
  if (class_name.empty() || class_name.front() == '.') return false;
  if (class_name.find("..") != std::string_view::npos) return false;
  // The length 3 is given so that the NUL is part of the set; built from the literal alone, the
  // view would stop at the NUL and check only the two separators.
  return class_name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

std::optional<std::filesystem::path> StockFilePath(const base::Paths& paths,
                                                   std::string_view class_name) {
  if (!IsSafeClassName(class_name)) return std::nullopt;
  // For the class name "card" the result is secret_key_dir/card.txt, so the name must have passed
  // IsSafeClassName to stay inside that folder.
  return paths.secret_key_dir / (std::string(class_name) + ".txt");
}

std::filesystem::path CodeJournalPath(const std::filesystem::path& stock_file) {
  std::filesystem::path journal = stock_file;
  // replace_extension swaps only the last extension, so "a.b.txt" gives "a.b.journal".
  journal.replace_extension(".journal");
  return journal;
}

std::vector<StockLine> StockLines(std::string_view bytes) {
  std::vector<StockLine> lines;
  std::size_t start = 0;
  // An empty input gives no lines, and input ending in LF adds no empty line after it, because the
  // loop stops once start reaches the size.
  while (start < bytes.size()) {
    const std::size_t lf = bytes.find('\n', start);
    if (lf == std::string_view::npos) {
      lines.push_back({start, bytes.size() - start, bytes.substr(start)});
      break;
    }
    std::size_t content_end = lf;
    // Only a CR directly before the LF is dropped from content, while size still counts both
    // bytes, so at plus size is always the next line's start. Example: "ab\r\ncd" gives {0, 4,
    // "ab"} and then {4, 2, "cd"}.
    if (content_end > start && bytes[content_end - 1] == '\r') --content_end;
    lines.push_back({start, lf + 1 - start, bytes.substr(start, content_end - start)});
    start = lf + 1;
  }
  return lines;
}

std::optional<StockLine> FirstCodeLine(std::string_view bytes) {
  for (const StockLine& line : StockLines(bytes)) {
    if (!line.content.empty()) return line;
  }
  return std::nullopt;
}

std::vector<std::string> SplitStockCodes(std::string_view text) {
  std::vector<std::string> codes;
  for (const StockLine& line : StockLines(text)) {
    if (!line.content.empty()) codes.emplace_back(line.content);
  }
  return codes;
}

StockSummary ReadStockSummary(const std::filesystem::path& stock_file) {
  try {
    // Line ends are found in the file's bytes: in GB18030 neither CR nor LF is ever part of a
    // character, so each line decodes alone as it would within the whole text.
    const std::optional<std::string> bytes = base::ReadFileBytes(stock_file);
    if (!bytes) return {};
    const std::vector<std::string> codes = SplitStockCodes(*bytes);
    StockSummary summary;
    summary.count = static_cast<int>(codes.size());
    // Codes are counted and split in the raw bytes, and only the first code is decoded, so the
    // count does not depend on decoding.
    if (!codes.empty()) summary.next_code = base::Gb18030ToUtf8(codes.front());
    return summary;
  } catch (...) {
    return {};
  }
}

}  // namespace rules
