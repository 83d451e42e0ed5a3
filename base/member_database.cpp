#include "base/member_database.h"

#define SQLITE_HAS_CODEC 1
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

namespace base {
namespace {

constexpr const char* kCreateMembers =
    "CREATE TABLE IF NOT EXISTS 成员标识 (临时标识 TEXT , 固定标识 TEXT, 成员名字 TEXT)";
constexpr const char* kCreateInvitations =
    "CREATE TABLE IF NOT EXISTS 邀请统计 (邀请人 TEXT , 被邀请人 TEXT, 邀请时间 TEXT, 群名字 TEXT, "
    "群标识 TEXT)";
constexpr const char* kInsertMember =
    "INSERT INTO 成员标识 (临时标识, 固定标识, 成员名字) VALUES (?, ?, ?)";
constexpr const char* kDeleteMembers = "DELETE FROM 成员标识";
constexpr const char* kInsertInvitation =
    "INSERT INTO 邀请统计 (邀请人, 被邀请人, 邀请时间, 群名字, 群标识) VALUES (?, ?, ?, ?, ?)";

// The files SQLite keeps beside a database while it writes.
constexpr std::array<const char*, 3> kSideSuffixes = {"-journal", "-wal", "-shm"};

// Whether anything is at the path, not following a link: a link whose target is missing is
// something. nullopt when that cannot be told (a folder on the way that cannot be searched).
std::optional<bool> SomethingAt(const std::filesystem::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0) return true;
  if (errno == ENOENT) return false;
  return std::nullopt;
}

// Whether the path leads (through links) to a file of no bytes: one that a start killed right
// after making it left behind. SQLite takes such a file for a new database.
bool EmptyFileAt(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0;
}

std::string ErrnoText(int error) { return std::strerror(error); }

constexpr const char* kNotStored =
    "the database password could not be stored in the settings, and no later start could open "
    "a database made with it";

}  // namespace

MemberDatabase::MemberDatabase(const std::filesystem::path& program_dir, std::string password,
                               bool password_stored)
    : file_(program_dir / kFileName),
      password_(std::move(password)),
      password_stored_(password_stored) {}

MemberDatabase::~MemberDatabase() { Close(); }

bool MemberDatabase::OpenOrCreateDatabase() {
  std::lock_guard lock(mutex_);
  // What this start made, and only that, goes again when the creation fails.
  bool made = false;
  std::vector<std::string> side_files_made;
  try {
    const std::optional<bool> there = SomethingAt(file_);
    const int look_error = errno;
    if (there.value_or(false)) {
      if (!password_stored_ && EmptyFileAt(file_)) {
        FailLocked(EmptyFileNotMadeText());
        ReportLocked();
        return false;
      }
      return true;
    }
    if (!there) {
      FailLocked("cannot tell whether " + file_.string() + " exists: " + ErrnoText(look_error));
      ReportLocked();
      return false;
    }
    if (!password_stored_) {
      FailLocked(file_.string() + " is not made in this run: " + kNotStored);
      ReportLocked();
      return false;
    }
    for (const char* suffix : kSideSuffixes) {
      const std::string side = file_.string() + suffix;
      if (SomethingAt(side) == false) side_files_made.push_back(side);
    }
    // Made here, exclusively: a file that appeared since the look above is someone else's.
    const int fd =
        ::open(file_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
      const int error = errno;
      if (error == EEXIST) return true;
      FailLocked(file_.string() + " could not be created: " + ErrnoText(error));
      ReportLocked();
      return false;
    }
    made = true;
    ::close(fd);
    // SQLite takes the empty file for a new database.
    if (OpenLocked() && ExecLocked(kCreateMembers) && ExecLocked(kCreateInvitations)) {
      CloseLocked();
      return true;
    }
  } catch (...) {
    FailLocked("the database could not be created");
  }
  CloseLocked();
  if (made) {
    std::error_code error;
    std::filesystem::remove(file_, error);
    // A side file that was there before belongs to whoever made it.
    for (const std::string& side : side_files_made) std::filesystem::remove(side, error);
  }
  ReportLocked();
  return false;
}

bool MemberDatabase::ConnectDatabase() {
  std::lock_guard lock(mutex_);
  if (db_ != nullptr) return true;
  try {
    std::error_code error;
    if (!std::filesystem::exists(file_, error)) {
      FailLocked(SomethingAt(file_).value_or(false)
                     ? "the database file " + file_.string() + " is a link whose target is missing"
                     : "the database file " + file_.string() + " is missing");
      ReportLocked();
      return false;
    }
    // An empty file would become the database here, keyed with this run's password: only with
    // a password the settings keep, as a missing file is made only with one.
    if (!password_stored_ && EmptyFileAt(file_)) {
      FailLocked(EmptyFileNotMadeText());
      ReportLocked();
      return false;
    }
    // A file left without its tables by an interrupted start gets them now.
    if (OpenLocked() && ExecLocked(kCreateMembers) && ExecLocked(kCreateInvitations)) {
      return true;
    }
  } catch (...) {
    FailLocked("the database could not be opened");
  }
  CloseLocked();
  ReportLocked();
  return false;
}

void MemberDatabase::Close() {
  std::lock_guard lock(mutex_);
  CloseLocked();
}

bool MemberDatabase::IsConnected() const {
  std::lock_guard lock(mutex_);
  return db_ != nullptr;
}

bool MemberDatabase::SaveMemberIdentity(std::string_view user_name, std::string_view uin,
                                        std::string_view nick_name) {
  std::lock_guard lock(mutex_);
  return InsertLocked(kInsertMember, {user_name, uin, nick_name});
}

bool MemberDatabase::SaveInvitation(std::string_view inviter, std::string_view invitee,
                                    std::string_view invite_time, std::string_view group_name,
                                    std::string_view group_user_name) {
  std::lock_guard lock(mutex_);
  return InsertLocked(kInsertInvitation,
                      {inviter, invitee, invite_time, group_name, group_user_name});
}

std::string MemberDatabase::LastError() const {
  std::lock_guard lock(mutex_);
  return last_error_;
}

bool MemberDatabase::OpenLocked() {
  CloseLocked();
  // Never made here: a missing file, or a link to one, is no database to open.
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file_.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    FailLocked(std::string("the database could not be opened: ") +
               (db != nullptr ? sqlite3_errmsg(db) : "out of memory"));
    sqlite3_close(db);
    return false;
  }
  db_ = db;
  if (!password_.empty() && sqlite3_key_v2(db_, "main", password_.data(),
                                           static_cast<int>(password_.size())) != SQLITE_OK) {
    FailLocked("the database key could not be set");
    CloseLocked();
    return false;
  }
  sqlite3_busy_timeout(db_, 5000);
  // The key is only checked when the file is first read.
  if (sqlite3_exec(db_, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) !=
      SQLITE_OK) {
    FailLocked("the database cannot be read: wrong password, or the file is no database (" +
               std::string(sqlite3_errmsg(db_)) + ")");
    CloseLocked();
    return false;
  }
  // Rows come in one per member at every sign-in; a write-ahead log spares a disk flush each.
  sqlite3_exec(db_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
  sqlite3_exec(db_, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
  return true;
}

bool MemberDatabase::ExecLocked(const char* sql) {
  if (db_ == nullptr) return false;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
    FailLocked(std::string("database statement failed: ") + sqlite3_errmsg(db_));
    return false;
  }
  return true;
}

bool MemberDatabase::SaveMemberIdentities(const std::vector<MemberIdentity>& rows,
                                          std::stop_token stop) {
  std::lock_guard lock(mutex_);
  if (rows.empty() && db_ != nullptr) return true;
  return WriteMembersLocked(nullptr, rows, stop, false);
}

bool MemberDatabase::ReplaceMemberIdentities(const std::vector<MemberIdentity>& rows,
                                             std::stop_token stop) {
  std::lock_guard lock(mutex_);
  return WriteMembersLocked(kDeleteMembers, rows, stop, true);
}

bool MemberDatabase::WriteMembersLocked(const char* before, const std::vector<MemberIdentity>& rows,
                                        std::stop_token stop, bool roll_back_on_stop) {
  if (db_ == nullptr) {
    FailLocked("the database is not connected");
    return false;
  }
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db_, kInsertMember, -1, &statement, nullptr) != SQLITE_OK) {
    FailLocked(std::string("database statement failed: ") + sqlite3_errmsg(db_));
    sqlite3_finalize(statement);
    return false;
  }
  // Without the transaction an added row is still written, each committed by itself; a
  // replacement is never done without one.
  const bool in_transaction = ExecLocked("BEGIN");
  bool ok = before == nullptr || (in_transaction && ExecLocked(before));
  bool stopped = false;
  for (const MemberIdentity& row : rows) {
    if (!ok && before != nullptr) break;
    if (stop.stop_requested()) {
      stopped = true;
      break;
    }
    ok = InsertPreparedLocked(statement, {row.user_name, row.uin, row.nick_name}) && ok;
  }
  sqlite3_finalize(statement);
  // A fault that ended the transaction (a full disk, say) leaves nothing to commit.
  if (sqlite3_get_autocommit(db_) != 0) return ok && !(stopped && roll_back_on_stop);
  if ((stopped && roll_back_on_stop) || (before != nullptr && !ok) || !ExecLocked("COMMIT")) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
  }
  return ok;
}

bool MemberDatabase::InsertLocked(const char* sql, std::initializer_list<std::string_view> values) {
  if (db_ == nullptr) {
    FailLocked("the database is not connected");
    return false;
  }
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr) != SQLITE_OK) {
    FailLocked(std::string("database statement failed: ") + sqlite3_errmsg(db_));
    sqlite3_finalize(statement);
    return false;
  }
  const bool ok = InsertPreparedLocked(statement, values);
  sqlite3_finalize(statement);
  return ok;
}

bool MemberDatabase::InsertPreparedLocked(sqlite3_stmt* statement,
                                          std::initializer_list<std::string_view> values) {
  int index = 1;
  bool ok = true;
  for (const std::string_view value : values) {
    // A null pointer would bind SQL NULL; an empty text stays an empty text.
    const char* data = value.data() != nullptr ? value.data() : "";
    ok = ok && sqlite3_bind_text(statement, index++, data, static_cast<int>(value.size()),
                                 SQLITE_TRANSIENT) == SQLITE_OK;
  }
  ok = ok && sqlite3_step(statement) == SQLITE_DONE;
  if (!ok) FailLocked(std::string("database insert failed: ") + sqlite3_errmsg(db_));
  // Ready for the next row's values.
  sqlite3_reset(statement);
  sqlite3_clear_bindings(statement);
  return ok;
}

void MemberDatabase::CloseLocked() {
  if (db_ != nullptr) sqlite3_close_v2(db_);
  db_ = nullptr;
}

std::string MemberDatabase::EmptyFileNotMadeText() const {
  return file_.string() + " is empty and is not made into the database in this run: " + kNotStored;
}

void MemberDatabase::FailLocked(std::string reason) { last_error_ = std::move(reason); }

void MemberDatabase::ReportLocked() {
  // A connection is tried at every sign-in and every invitation: one line per reason.
  if (last_error_.empty() || last_error_ == last_reported_) return;
  last_reported_ = last_error_;
  std::fprintf(stderr, "qinglan: member database: %s\n", last_error_.c_str());
}

}  // namespace base
