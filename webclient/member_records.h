#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/app_state.h"

namespace webclient {

// One member of a group's record file (data/record/<group user name>.ini).
struct MemberRecordEntry {
  std::string DisplayName, Alias, Province, Signature, UserName, NickName, Uin, Group, Sex, Friends;
};

// A member's name in the one form the records keep and every look-up by name compares: decoded
// (as the notices give names, not in the reply's JSON escapes), without the service's emoji
// markup ("<span" … "</span>" of 10 to 45 characters between, each span found removed once),
// and with each line break as the INI layer stores it ("<br/>"), since a record value stays on
// its line. Two names a look-up cannot tell apart have the same form.
[[nodiscard]] std::string MemberNameForm(std::string_view name);

// The record file of a group; nullopt when the name is no valid group user name
// (^@{1,2}[0-9A-Za-z]+$), so that no outside text can point a path elsewhere.
[[nodiscard]] std::optional<std::filesystem::path> MemberRecordPath(const base::Paths& paths,
                                                                    std::string_view group);

// Starts a group's record: section configure with Total=0 (what listing a group writes).
bool StartMemberRecord(const base::Paths& paths, std::string_view group);
// Appends one member as the next number, in the file's key order, and sets amount; the file is
// replaced atomically under its lock. A member whose user name the record holds already is not
// appended again (a member invited twice is recorded once). The next number follows the
// highest member number of the file, so a damaged amount (huge, unreadable) still gives a number
// that reads back. False when the name is invalid or the write failed.
bool AppendMemberRecord(const base::Paths& paths, std::string_view group,
                        const MemberRecordEntry& member);
// Appends the members in order as the next numbers, in one read and one replacement of the file:
// the bytes of appending them one by one, at the cost of one write; members recorded already
// (by user name, also twice in `members`) are left out.
bool AppendMemberRecords(const base::Paths& paths, std::string_view group,
                         const std::vector<MemberRecordEntry>& members);
// Replaces the group's record by exactly these members in one step.
bool ReplaceMemberRecord(const base::Paths& paths, std::string_view group,
                         const std::vector<MemberRecordEntry>& members);
// Changes the group's record in one step: `change` gets its members (as ReadMemberRecord gives
// them) and the list it leaves becomes the record, as ReplaceMemberRecord writes it; the read,
// the change and the write happen under the record's lock, so that no member another writer
// records meanwhile is lost. Every change of members the record holds goes through here.
// `change` returns false to leave the record as it is; it must not write records itself.
//
// Every writer here refuses (false, the file left as it is) a record that exists but cannot be
// read: its empty reading is no empty record. False also when the name is invalid or the write
// failed.
bool UpdateMemberRecord(const base::Paths& paths, std::string_view group,
                        const std::function<bool(std::vector<MemberRecordEntry>&)>& change);
// Deletes every record and leaves the record folder empty (a group list read afresh).
void ClearMemberRecords(const base::Paths& paths);
// A count of the program's writes to record files (the writers above and the clearing of the
// record folder), raised after each: a reader that caches records sees a change in it at once,
// without looking at the files.
[[nodiscard]] std::uint64_t MemberRecordWrites();
void NoteMemberRecordsWritten();
// The members of a group's record in file order; empty when there is none.
[[nodiscard]] std::vector<MemberRecordEntry> ReadMemberRecord(const base::Paths& paths,
                                                              std::string_view group);

}  // namespace webclient
