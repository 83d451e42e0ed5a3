#include "base/member_database.h"

#define SQLITE_HAS_CODEC 1
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <stop_token>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/app_state.h"
#include "base/first_start.h"
#include "support/read_observer.h"
#include "support/recording_window_port.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using Rows = std::vector<std::vector<std::string>>;

constexpr const char* kPassword = "0123456789abcdef";

// Reads the file with the plain SQLCipher API, apart from the code under test. nullopt when the
// file cannot be read with that key.
std::optional<Rows> Query(const fs::path& file, const std::string& key, const std::string& sql) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return std::nullopt;
  }
  if (!key.empty()) sqlite3_key(db, key.data(), static_cast<int>(key.size()));
  Rows rows;
  sqlite3_stmt* statement = nullptr;
  bool ok = sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK;
  int rc = SQLITE_ROW;
  while (ok && (rc = sqlite3_step(statement)) == SQLITE_ROW) {
    std::vector<std::string> row;
    for (int c = 0; c < sqlite3_column_count(statement); ++c) {
      const auto* text = sqlite3_column_text(statement, c);
      row.emplace_back(text != nullptr ? reinterpret_cast<const char*>(text) : "<NULL>");
    }
    rows.push_back(row);
  }
  ok = ok && rc == SQLITE_DONE;
  sqlite3_finalize(statement);
  sqlite3_close(db);
  if (!ok) return std::nullopt;
  return rows;
}

class MemberDatabaseTest : public testing::Test {
 protected:
  fs::path file() const { return dir_ / "tuanke.db"; }
  std::optional<Rows> Members() const {
    return Query(file(), kPassword,
                 "SELECT 临时标识, 固定标识, 成员名字 FROM 成员标识 ORDER BY rowid");
  }

  testing_support::TempFolder folder_;
  fs::path dir_ = folder_.path();
};

TEST_F(MemberDatabaseTest, CreatesEncryptedFileWithBothTablesOnce) {
  base::MemberDatabase db(dir_, kPassword);
  EXPECT_EQ(db.DatabaseFileName(), file());
  ASSERT_TRUE(db.OpenOrCreateDatabase());
  EXPECT_FALSE(db.IsConnected());
  // PRAGMA table_info rows: cid, name, type, notnull, default, pk.
  EXPECT_EQ(Query(file(), kPassword, "PRAGMA table_info(成员标识)"),
            (Rows{{"0", "临时标识", "TEXT", "0", "<NULL>", "0"},
                  {"1", "固定标识", "TEXT", "0", "<NULL>", "0"},
                  {"2", "成员名字", "TEXT", "0", "<NULL>", "0"}}));
  EXPECT_EQ(Query(file(), kPassword, "PRAGMA table_info(邀请统计)"),
            (Rows{{"0", "邀请人", "TEXT", "0", "<NULL>", "0"},
                  {"1", "被邀请人", "TEXT", "0", "<NULL>", "0"},
                  {"2", "邀请时间", "TEXT", "0", "<NULL>", "0"},
                  {"3", "群名字", "TEXT", "0", "<NULL>", "0"},
                  {"4", "群标识", "TEXT", "0", "<NULL>", "0"}}));
  // Without the key the file is unreadable: it is encrypted.
  EXPECT_EQ(Query(file(), "", "SELECT count(*) FROM sqlite_master"), std::nullopt);

  std::ifstream in(file(), std::ios::binary);
  std::ostringstream before;
  before << in.rdbuf();
  ASSERT_TRUE(base::MemberDatabase(dir_, kPassword).OpenOrCreateDatabase());
  std::ifstream again(file(), std::ios::binary);
  std::ostringstream after;
  after << again.rdbuf();
  EXPECT_EQ(after.str(), before.str());
}

TEST_F(MemberDatabaseTest, ReopenedWithTheSameKeyKeepsItsRows) {
  {
    base::MemberDatabase db(dir_, kPassword);
    ASSERT_TRUE(db.OpenOrCreateDatabase());
    ASSERT_TRUE(db.ConnectDatabase());
    EXPECT_TRUE(db.SaveMemberIdentity("@a1", "123", "甲"));
    EXPECT_TRUE(db.SaveInvitation("我", "乙", "2024年1月2日3时", "群一", "@@g1"));
  }
  base::MemberDatabase db(dir_, kPassword);
  ASSERT_TRUE(db.OpenOrCreateDatabase());
  ASSERT_TRUE(db.ConnectDatabase());
  EXPECT_TRUE(db.SaveMemberIdentity("@a2", "", "乙"));
  db.Close();
  EXPECT_EQ(Members(), (Rows{{"@a1", "123", "甲"}, {"@a2", "", "乙"}}));
  EXPECT_EQ(Query(file(), kPassword, "SELECT * FROM 邀请统计"),
            (Rows{{"我", "乙", "2024年1月2日3时", "群一", "@@g1"}}));
}

// A connection that fails says why, also on standard error (the status line only says
// "数据库连接失败！"), once per reason however often it is tried, and never with the key.
TEST_F(MemberDatabaseTest, FailuresAreReportedClearly) {
  ASSERT_TRUE(base::MemberDatabase(dir_, kPassword).OpenOrCreateDatabase());

  base::MemberDatabase wrong_key(dir_, "not the password");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(wrong_key.ConnectDatabase());
  EXPECT_FALSE(wrong_key.ConnectDatabase());
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(wrong_key.IsConnected());
  EXPECT_NE(wrong_key.LastError().find("wrong password"), std::string::npos);
  EXPECT_EQ(wrong_key.LastError().find("not the password"), std::string::npos);
  EXPECT_EQ(said, "qinglan: member database: " + wrong_key.LastError() + "\n");
  EXPECT_FALSE(wrong_key.SaveMemberIdentity("@a", "1", "x"));

  base::MemberDatabase missing(dir_ / "nowhere", kPassword);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(missing.ConnectDatabase());
  EXPECT_NE(testing::internal::GetCapturedStderr().find("is missing"), std::string::npos);
  EXPECT_NE(missing.LastError().find("missing"), std::string::npos);

  base::MemberDatabase unopened(dir_, kPassword);
  EXPECT_FALSE(unopened.SaveInvitation("a", "b", "c", "d", "e"));
  EXPECT_NE(unopened.LastError().find("not connected"), std::string::npos);
  EXPECT_EQ(Members(), Rows{});
}

// Whatever is at the database's path is the database, also when it cannot be opened now (a link
// to a drive not mounted yet): a start neither replaces nor removes it, and makes nothing through
// it. A creation that fails removes what it made, and only that.
TEST_F(MemberDatabaseTest, WhatIsAtThePathStaysThere) {
  const std::string side = file().string();
  struct Case {
    const char* what;
    std::function<void()> place;  // what is at the path before the start
    bool there;                   // OpenOrCreateDatabase's answer
    std::function<void()> check;  // afterwards
  };
  const Case cases[] = {
      {"a link to a folder that is not there",
       [&] { fs::create_symlink(dir_ / "drive" / "tuanke.db", file()); }, true,
       [&] {
         std::error_code error;
         EXPECT_EQ(fs::read_symlink(file(), error), dir_ / "drive" / "tuanke.db");
         EXPECT_FALSE(fs::exists(dir_ / "drive"));
       }},
      {"a link to a file that is not there",
       [&] { fs::create_symlink(dir_ / "elsewhere.db", file()); }, true,
       [&] {
         EXPECT_TRUE(fs::is_symlink(file()));
         EXPECT_FALSE(fs::exists(dir_ / "elsewhere.db"));
       }},
      {"a file that is no database", [&] { std::ofstream(file()) << "not a database"; }, true,
       [&] {
         std::ifstream in(file());
         std::ostringstream text;
         text << in.rdbuf();
         EXPECT_EQ(text.str(), "not a database");
       }},
      {"a creation that fails beside side files it did not make",
       [&] {
         fs::create_directory(side + "-journal");
         fs::create_directory(side + "-wal");
       },
       false,
       [&] {
         EXPECT_FALSE(fs::exists(fs::symlink_status(file())));
         EXPECT_TRUE(fs::is_directory(side + "-journal"));
         EXPECT_TRUE(fs::is_directory(side + "-wal"));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) fs::remove(side + suffix);
    c.place();
    base::MemberDatabase db(dir_, kPassword);
    testing::internal::CaptureStderr();
    EXPECT_EQ(db.OpenOrCreateDatabase(), c.there);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.empty(), c.there) << said;
    c.check();
    EXPECT_FALSE(db.ConnectDatabase());
  }
}

// The database is made only with a password that the settings keep: one made with a password of
// this run alone would refuse every later start, and the invitations would never be recorded
// again. Such a start makes none and says why on standard error.
TEST(MemberDatabaseStart, NoDatabaseWithAPasswordThatWasNotStored) {
  struct Case {
    const char* what;
    std::function<void(const fs::path& program_dir)> place;
    bool settings_unreadable;
    bool made;
  } const cases[] = {
      {"a first start", [](const fs::path&) {}, false, true},
      {"settings that cannot be read",
       [](const fs::path& dir) {
         fs::create_directories(dir / "data");
         std::ofstream(dir / "data" / "settings.ini") << "[settings]\r\ndatabase_password=kept\r\n";
       },
       true, false},
      {"a first start where the data folder cannot be made",
       [](const fs::path& dir) { std::ofstream(dir / "data") << "a file in its place"; }, false,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::TempFolder folder;
    c.place(folder.path());
    std::optional<testing_support::UnreadableFile> unreadable;
    if (c.settings_unreadable) unreadable.emplace(folder.path() / "data" / "settings.ini");
    testing_support::RecordingWindowPort port;
    testing::internal::CaptureStderr();
    base::AppState app(base::Paths(folder.path()), port);
    EXPECT_EQ(app.settings.database_password_stored, c.made);
    const bool prepared = base::PrepareProgramFolder(app);
    const std::string said = testing::internal::GetCapturedStderr();
    unreadable.reset();
    EXPECT_EQ(fs::exists(fs::symlink_status(folder.path() / "tuanke.db")), c.made);
    if (c.made) {
      EXPECT_TRUE(prepared);
      EXPECT_TRUE(app.database.ConnectDatabase());
    } else {
      EXPECT_FALSE(prepared);
      EXPECT_NE(said.find("tuanke.db is not made in this run: the database password could not be "
                          "stored"),
                std::string::npos)
          << said;
    }
  }
}

// A start killed right after making the file left it empty. A start that could not store its
// password leaves it so at every connection (each sign-in, each invitation), as it makes no file:
// keyed with that password the file would refuse every later start, and being there it would
// never be made anew. The next start that reads its settings makes the tables in it.
TEST(MemberDatabaseStart, AnEmptyFileIsMadeTheDatabaseOnlyWithAStoredPassword) {
  testing_support::TempFolder folder;
  const fs::path settings = folder.path() / "data" / "settings.ini";
  const fs::path file = folder.path() / "tuanke.db";
  fs::create_directories(settings.parent_path());
  std::ofstream(settings) << "[settings]\r\ndatabase_password=kept\r\n";
  std::ofstream(file).close();
  {
    const testing_support::UnreadableFile unreadable(settings);
    testing_support::RecordingWindowPort port;
    base::AppState app(base::Paths(folder.path()), port);
    ASSERT_FALSE(app.settings.database_password_stored);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(base::PrepareProgramFolder(app));
    EXPECT_FALSE(app.database.ConnectDatabase());
    EXPECT_FALSE(app.database.ConnectDatabase());
    EXPECT_FALSE(app.database.SaveInvitation("甲", "乙", "9时", "群一", "@@g1"));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(fs::file_size(file), 0u);
    EXPECT_EQ(said,
              "qinglan: member database: " + file.string() +
                  " is empty and is not made into the database in this run: the database "
                  "password could not be stored in the settings, and no later start could open "
                  "a database made with it\n");
  }
  testing_support::RecordingWindowPort port;
  base::AppState app(base::Paths(folder.path()), port);
  ASSERT_TRUE(app.settings.database_password_stored);
  EXPECT_TRUE(base::PrepareProgramFolder(app));
  ASSERT_TRUE(app.database.ConnectDatabase());
  EXPECT_TRUE(app.database.SaveInvitation("甲", "乙", "9时", "群一", "@@g1"));
  app.database.Close();
  EXPECT_EQ(Query(file, "kept", "SELECT * FROM 邀请统计"),
            (Rows{{"甲", "乙", "9时", "群一", "@@g1"}}));
  EXPECT_EQ(Query(file, "", "SELECT count(*) FROM sqlite_master"), std::nullopt);
}

TEST_F(MemberDatabaseTest, FileWithoutTablesGetsThemOnConnect) {
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(file().c_str(), &raw), SQLITE_OK);
  sqlite3_key(raw, kPassword, static_cast<int>(strlen(kPassword)));
  ASSERT_EQ(sqlite3_exec(raw, "CREATE TABLE other (x)", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(raw);

  base::MemberDatabase db(dir_, kPassword);
  ASSERT_TRUE(db.ConnectDatabase());
  EXPECT_TRUE(db.SaveMemberIdentity("@a", "1", "x"));
  db.Close();
  EXPECT_EQ(Members(), (Rows{{"@a", "1", "x"}}));
}

TEST_F(MemberDatabaseTest, HostileNamesAreStoredVerbatim) {
  base::MemberDatabase db(dir_, kPassword);
  ASSERT_TRUE(db.OpenOrCreateDatabase());
  ASSERT_TRUE(db.ConnectDatabase());
  const std::vector<std::string> names = {
      "x'); DROP TABLE 成员标识; --",
      "\"quoted\" 'single' ''doubled'' `back`",
      "a; INSERT INTO 成员标识 VALUES ('1','2','3')",
      "%_ \\ ? ?1 :name @v $v",
      "",
      std::string("nul\0inside", 10),
  };
  for (const std::string& name : names) EXPECT_TRUE(db.SaveMemberIdentity(name, name, name));
  db.Close();
  const std::optional<Rows> rows =
      Query(file(), kPassword, "SELECT 成员名字, length(CAST(成员名字 AS BLOB)) FROM 成员标识");
  ASSERT_TRUE(rows.has_value());
  ASSERT_EQ(rows->size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The NUL row reads back only up to the NUL through the C text API; its stored length shows
    // every byte arrived.
    EXPECT_EQ((*rows)[i][0], names[i].substr(0, names[i].find('\0'))) << i;
    EXPECT_EQ((*rows)[i][1], std::to_string(names[i].size())) << i;
  }
}

// A group's rows in one transaction: the rows and their order of saving them one by one; a stop
// keeps what was written before it; without a connection nothing is written.
TEST_F(MemberDatabaseTest, ABatchWritesTheRowsOfSavingThemOneByOne) {
  base::MemberDatabase db(dir_, kPassword);
  EXPECT_FALSE(db.SaveMemberIdentities({{"@a", "1", "x"}}));
  ASSERT_TRUE(db.OpenOrCreateDatabase());
  ASSERT_TRUE(db.ConnectDatabase());
  const std::vector<base::MemberIdentity> rows = {
      {"@a1", "123", "甲"},
      {"@a2", "", "x'); DROP TABLE 成员标识; --"},
      {"@a3", "0655", "\"quoted\" 'single'"},
  };
  EXPECT_TRUE(db.SaveMemberIdentity("@before", "1", "单"));
  EXPECT_TRUE(db.SaveMemberIdentities(rows));
  std::stop_source stopped;
  stopped.request_stop();
  EXPECT_TRUE(db.SaveMemberIdentities({{"@never", "2", "n"}}, stopped.get_token()));
  EXPECT_TRUE(db.SaveMemberIdentity("@after", "3", "后"));
  db.Close();
  EXPECT_EQ(Members(), (Rows{{"@before", "1", "单"},
                             {"@a1", "123", "甲"},
                             {"@a2", "", "x'); DROP TABLE 成员标识; --"},
                             {"@a3", "0655", "\"quoted\" 'single'"},
                             {"@after", "3", "后"}}));
}

// A sign-in's members take the place of the rows of the sign-ins before: the row count does not
// grow with sign-ins, the invitations stay, and a replacement that is stopped leaves the rows of
// the last one whole.
TEST_F(MemberDatabaseTest, ASignInsMembersReplaceTheRowsBefore) {
  base::MemberDatabase db(dir_, kPassword);
  EXPECT_FALSE(db.ReplaceMemberIdentities({{"@a", "1", "x"}}));
  ASSERT_TRUE(db.OpenOrCreateDatabase());
  ASSERT_TRUE(db.ConnectDatabase());
  const std::vector<base::MemberIdentity> first = {
      {"@a1", "123", "甲"}, {"@a2", "", "x'); DELETE FROM 成员标识; --"}, {"@a1", "123", "甲"}};
  const std::vector<base::MemberIdentity> next = {{"@b1", "123", "甲"}, {"@b2", "456", "乙"}};
  EXPECT_TRUE(db.SaveMemberIdentity("@old", "9", "旧"));
  EXPECT_TRUE(db.SaveInvitation("我", "乙", "2024年1月2日3时", "群一", "@@g1"));
  EXPECT_TRUE(db.ReplaceMemberIdentities(first));
  EXPECT_TRUE(db.ReplaceMemberIdentities(first));
  EXPECT_EQ(Members(), (Rows{{"@a1", "123", "甲"},
                             {"@a2", "", "x'); DELETE FROM 成员标识; --"},
                             {"@a1", "123", "甲"}}));
  EXPECT_TRUE(db.ReplaceMemberIdentities(next));
  std::stop_source stopped;
  stopped.request_stop();
  EXPECT_FALSE(db.ReplaceMemberIdentities(first, stopped.get_token()));
  db.Close();
  EXPECT_EQ(Members(), (Rows{{"@b1", "123", "甲"}, {"@b2", "456", "乙"}}));
  EXPECT_EQ(Query(file(), kPassword, "SELECT count(*) FROM 邀请统计"), (Rows{{"1"}}));
}

TEST_F(MemberDatabaseTest, ConcurrentInsertsAllLand) {
  base::MemberDatabase db(dir_, kPassword);
  ASSERT_TRUE(db.OpenOrCreateDatabase());
  ASSERT_TRUE(db.ConnectDatabase());
  constexpr int kThreads = 8;
  constexpr int kEach = 50;
  {
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&db, t] {
        for (int i = 0; i < kEach; ++i) {
          const std::string id = std::to_string(t) + "_" + std::to_string(i);
          if (i % 10 == 4) {  // now and then a batch of one row
            EXPECT_TRUE(db.SaveMemberIdentities({{"@" + id, id, "m" + id}}));
          } else {
            EXPECT_TRUE(i % 2 == 0 ? db.SaveMemberIdentity("@" + id, id, "m" + id)
                                   : db.SaveInvitation("a" + id, "b", "t", "g", "@@" + id));
          }
        }
      });
    }
  }
  db.Close();
  EXPECT_EQ(Query(file(), kPassword, "SELECT count(*), count(DISTINCT 临时标识) FROM 成员标识"),
            (Rows{{"200", "200"}}));
  EXPECT_EQ(Query(file(), kPassword, "SELECT count(DISTINCT 群标识) FROM 邀请统计"),
            (Rows{{"200"}}));
}

}  // namespace
