#pragma once

#include <filesystem>
#include <mutex>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace base {

// One row of 成员标识: a member's user name of this session, its number and its name.
struct MemberIdentity {
  std::string user_name, uin, nick_name;
};

// The member database: an SQLCipher file "tuanke.db" in the program folder, keyed by the
// database password setting, with two text-only tables:
//   成员标识 (临时标识, 固定标识, 成员名字)            one row per group member of the last sign-in
//   邀请统计 (邀请人, 被邀请人, 邀请时间, 群名字, 群标识)  one row per invitation, only ever added
// One connection, shared by the session and synchronisation threads: every statement runs whole
// under the connection's lock, and every value is bound, never written into the statement text.
class MemberDatabase {
 public:
  static constexpr const char* kFileName = "tuanke.db";

  // The database of the program folder; an empty password leaves the file unencrypted.
  // `password_stored` false: the password is this run's alone (the settings could not keep it),
  // so no database is made with it; one that is there is still opened with it.
  MemberDatabase(const std::filesystem::path& program_dir, std::string password,
                 bool password_stored = true);
  MemberDatabase(const MemberDatabase&) = delete;
  MemberDatabase& operator=(const MemberDatabase&) = delete;
  ~MemberDatabase();

  [[nodiscard]] const std::filesystem::path& DatabaseFileName() const { return file_; }

  // At start-up: when nothing is at the file's path, creates the file with both tables (a file
  // that could not be completed is removed again, with what its creation made beside it, so the
  // next start tries anew). Whatever is at the path is left as it is: a file, another owner's
  // file, a link whose target is not there now (a drive not mounted yet). True when something is
  // at the path afterwards, but for an empty file (a start killed while making it) with a
  // password that was not stored: no database is made with such a password, neither a new file
  // nor in that empty one. Leaves no connection open. A failure is said on standard error.
  bool OpenOrCreateDatabase();

  // Opens the connection (once; later calls reuse it) and checks that the key fits the file; the
  // tables are created when the file lacks them. False, with LastError() set and said on
  // standard error, when the file is missing, is no database, is damaged or was made with
  // another password, or is empty while the password was not stored (it stays empty).
  bool ConnectDatabase();
  void Close();
  [[nodiscard]] bool IsConnected() const;

  // One row into 成员标识; false when not connected or the insert failed.
  bool SaveMemberIdentity(std::string_view user_name, std::string_view uin,
                          std::string_view nick_name);
  // The rows into 成员标识 in this order, as SaveMemberIdentity would write them one by one, in
  // one transaction through one statement: a group's members cost one commit, not one each. A
  // row that fails leaves the others; a stop keeps the rows written before it. False when not
  // connected or any row or the commit failed.
  bool SaveMemberIdentities(const std::vector<MemberIdentity>& rows, std::stop_token stop = {});
  // The members of a sign-in in place of every row of 成员标识 before: a user name is valid for
  // one session only, so the rows of earlier sign-ins are worth nothing, and kept they would
  // grow the file by every member at every sign-in. One transaction deletes the old rows and
  // inserts these in their order; a stop, a row that fails or a fault rolls it all back, leaving
  // the rows as they were. False when not connected or rolled back.
  bool ReplaceMemberIdentities(const std::vector<MemberIdentity>& rows, std::stop_token stop = {});
  // One row into 邀请统计; false when not connected or the insert failed.
  bool SaveInvitation(std::string_view inviter, std::string_view invitee,
                      std::string_view invite_time, std::string_view group_name,
                      std::string_view group_user_name);

  // The reason of the last failure (never holds the password).
  [[nodiscard]] std::string LastError() const;

 private:
  // Opens and keys a connection to the file, which must be there.
  bool OpenLocked();
  bool ExecLocked(const char* sql);
  bool InsertLocked(const char* sql, std::initializer_list<std::string_view> values);
  bool InsertPreparedLocked(sqlite3_stmt* statement,
                            std::initializer_list<std::string_view> values);
  // Writes the rows in one transaction, after `before` (a statement, or nullptr) ran in it.
  bool WriteMembersLocked(const char* before, const std::vector<MemberIdentity>& rows,
                          std::stop_token stop, bool roll_back_on_stop);
  void CloseLocked();
  [[nodiscard]] std::string EmptyFileNotMadeText() const;
  void FailLocked(std::string reason);
  // Says the last failure on standard error, once for a reason said before.
  void ReportLocked();

  const std::filesystem::path file_;
  const std::string password_;
  const bool password_stored_;
  mutable std::mutex mutex_;
  sqlite3* db_ = nullptr;
  std::string last_error_;
  std::string last_reported_;
};

}  // namespace base
