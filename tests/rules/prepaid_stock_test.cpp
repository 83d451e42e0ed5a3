#include "rules/prepaid_stock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct SplitCase {
  std::string text;
  std::vector<std::string> codes;
};

TEST(PrepaidStock, CodesAreTheTextsBetweenCrLf) {
  const SplitCase cases[] = {
      {"", {}},
      {"A1\r\nB2\r\n", {"A1", "B2"}},
      {"A1\r\nB2", {"A1", "B2"}},
      {"A1\r\n\r\nB2\r\n", {"A1", "", "B2"}},
      {"\r\nB2\r\n", {"", "B2"}},
      {"\r\n", {""}},
      {"A1\nB2\n", {"A1\nB2\n"}},  // only CR LF ends a code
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

TEST(PrepaidStock, MissingStockFileHasNoCodes) {
  const rules::StockSummary stock = rules::ReadStockSummary("/nonexistent/qinglan/月卡.txt");
  EXPECT_EQ(stock.count, 0);
  EXPECT_EQ(stock.next_code, "");
}

}  // namespace
