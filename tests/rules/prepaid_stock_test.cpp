#include "rules/prepaid_stock.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "base/encoding.h"
#include "base/file_io.h"
#include "rules/prepaid_code_journal.h"
#include "rules/prepaid_code_sale.h"
#include "support/temp_folder.h"

namespace {

struct SplitCase {
  std::string text;
  std::vector<std::string> codes;
};

// The codes are the lines that hold one: an empty line is no code, so it is neither counted
// nor offered to a buyer.
TEST(PrepaidStock, CodesAreTheTextsBetweenLineEnds) {
  const SplitCase cases[] = {
      {"", {}},
      {"A1\r\nB2\r\n", {"A1", "B2"}},
      {"A1\r\nB2", {"A1", "B2"}},
      {"A1\r\n\r\nB2\r\n", {"A1", "B2"}},
      {"\r\nB2\r\n", {"B2"}},
      {"\r\n", {}},
      {"A1\r\n\r\n", {"A1"}},  // a paste with one line break too many
      {"A1\nB2\n", {"A1", "B2"}},
      {"A1\nB2\r\nC3", {"A1", "B2", "C3"}},
      {"A1\rB2\r\r\n", {"A1\rB2\r"}},  // a lone CR is part of the code
      {"\n\n", {}},
      {" \r\n", {" "}},  // a blank code is still a code, as the stock editor keeps it
  };
  for (const SplitCase& c : cases) EXPECT_EQ(rules::SplitStockCodes(c.text), c.codes) << c.text;
}

TEST(PrepaidStock, OnlyPlainClassNamesNameAStockFile) {
  const std::pair<std::string, bool> cases[] = {
      {"月卡", true},       {"VIP 年卡", true}, {"", false},
      {"../secret", false}, {"a/b", false},     {"a\\b", false},
      {".hidden", false},   {"a..b", false},    {std::string("a\0b", 3), false},
  };
  const base::Paths paths("/opt/q");
  for (const auto& [name, safe] : cases) {
    EXPECT_EQ(rules::IsSafeClassName(name), safe) << name;
    EXPECT_EQ(rules::StockFilePath(paths, name).has_value(), safe) << name;
  }
  EXPECT_EQ(rules::StockFilePath(paths, "月卡"),
            std::filesystem::path("/opt/q/data/SecretKey/月卡.txt"));
}

// The stock a class shows at load: the lines that can be sold, and the first of them.
TEST(PrepaidStock, StockSummaryCountsWhatCanBeSold) {
  struct Case {
    const char* name;
    std::optional<std::string> bytes;  // nullopt: no stock file
    int count;
    std::string next_code;
  } const cases[] = {
      {"missing file", std::nullopt, 0, ""},
      {"two codes", "A\r\nB\r\n", 2, "A"},
      {"a blank line after the last code", "A\r\n\r\n", 1, "A"},
      {"blank lines only", "\r\n\n\r\n", 0, ""},
      {"a blank line first", "\r\nB\nC", 2, "B"},
      {"GB18030 code", "\xB0\xA1\r\n", 1, "啊"},
  };
  testing_support::TempFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path file = folder.path() / (std::string(c.name) + ".txt");
    if (c.bytes) {
      ASSERT_TRUE(base::WriteFileAtomically(file, *c.bytes));
    }
    const rules::StockSummary stock = rules::ReadStockSummary(file);
    EXPECT_EQ(stock.count, c.count);
    EXPECT_EQ(stock.next_code, c.next_code);
  }
}

// Stock bytes as users leave them: any bytes but LF inside a line (CR, NUL, bytes that are no
// GB18030), lines ended by CR LF or LF, the last one maybe by nothing.
struct StockModel {
  std::string bytes;
  std::vector<std::pair<std::size_t, std::size_t>> lines;  // where each line starts, its size
  std::vector<std::string> contents;                       // without the line end
};

StockModel RandomStock(std::mt19937& random) {
  const std::string alphabet("A1 \r\t\0\x80\x81\xA1\xB0\xFE\xFF\x30", 13);
  StockModel stock;
  const int lines = static_cast<int>(random() % 7);
  for (int i = 0; i < lines; ++i) {
    std::string content;
    const int size = static_cast<int>(random() % 5);
    for (int j = 0; j < size; ++j) {
      const char c =
          random() % 4 == 0 ? static_cast<char>(random() % 256) : alphabet[random() % 13];
      content += c == '\n' ? 'n' : c;
    }
    const bool last = i + 1 == lines;
    const int kind = static_cast<int>(random() % (last ? 3 : 2));
    const std::string end = kind == 0 ? "\r\n" : kind == 1 ? "\n" : "";
    const std::string line = content + end;
    if (line.empty()) continue;  // no bytes, no line
    // A CR just before an LF belongs to the line end.
    if (end == "\n" && content.ends_with('\r')) content.pop_back();
    stock.lines.emplace_back(stock.bytes.size(), line.size());
    stock.contents.push_back(content);
    stock.bytes += line;
  }
  return stock;
}

// The bytes without the first line that holds a code; nullopt when none does.
std::optional<std::string> WithoutFirstCode(const StockModel& stock, std::string* code) {
  for (std::size_t i = 0; i < stock.lines.size(); ++i) {
    if (stock.contents[i].empty()) continue;
    *code = stock.contents[i];
    const auto [at, size] = stock.lines[i];
    return stock.bytes.substr(0, at) + stock.bytes.substr(at + size);
  }
  return std::nullopt;
}

// A sale removes exactly the bytes of the first line that holds a code, its line end included,
// and nothing else; the code sent is that line's content.
TEST(PrepaidStock, SaleRemovesExactlyOneLinesBytes) {
  testing_support::TempFolder folder;
  const std::filesystem::path file = folder.path() / "月卡.txt";
  std::mt19937 random(20240501);
  for (int round = 0; round < 3000; ++round) {
    const StockModel stock = RandomStock(random);
    std::string expected_code;
    const std::optional<std::string> expected = WithoutFirstCode(stock, &expected_code);
    SCOPED_TRACE(testing::PrintToString(stock.bytes));

    const std::optional<rules::StockLine> line = rules::FirstCodeLine(stock.bytes);
    ASSERT_EQ(line.has_value(), expected.has_value());
    ASSERT_EQ(rules::StockLines(stock.bytes).size(), stock.lines.size());
    if (!line) continue;
    EXPECT_EQ(std::string(line->content), expected_code);

    // Through the files, on every tenth stock: the file keeps every other byte as it was.
    if (round % 10 != 0) continue;
    ASSERT_TRUE(base::WriteFileAtomically(file, stock.bytes));
    std::string sent;
    const rules::CodeSaleResult sale =
        rules::SellFirstCode({file, "月卡", "张三", "时"}, [&sent](const std::string& code) {
          sent = code;
          return webclient::SendOutcome::kConfirmed;
        });
    ASSERT_EQ(sale.outcome, rules::CodeSaleOutcome::kSent);
    EXPECT_EQ(base::ReadFileBytes(file), expected);
    EXPECT_EQ(sent, base::Gb18030ToUtf8(expected_code));
    EXPECT_FALSE(std::filesystem::exists(rules::CodeJournalPath(file)));
  }
}

}  // namespace
