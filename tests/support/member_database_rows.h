#pragma once

#define SQLITE_HAS_CODEC 1
#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

// The rows of one query on a member database file, read apart from the code under test; empty
// when the file cannot be opened with the key or the query fails.
inline std::vector<std::vector<std::string>> DatabaseRows(const std::filesystem::path& file,
                                                          const std::string& key,
                                                          const char* query) {
  std::vector<std::vector<std::string>> rows;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.string().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    if (!key.empty()) sqlite3_key(db, key.data(), static_cast<int>(key.size()));
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, query, -1, &statement, nullptr) == SQLITE_OK) {
      while (sqlite3_step(statement) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int c = 0; c < sqlite3_column_count(statement); ++c) {
          const auto* text = sqlite3_column_text(statement, c);
          row.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
        }
        rows.push_back(std::move(row));
      }
    }
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  return rows;
}

}  // namespace testing_support
