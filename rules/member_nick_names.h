#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <unordered_map>

#include "base/app_state.h"

namespace rules {

// Nick names of group members by their user names, read from the groups' member records. A
// record is read again only when its file has changed (it is always replaced whole, so a new
// file identity means new contents); a busy group costs one read, not one per message. The
// file is looked at when the program has written a record since the last look, and otherwise at
// most once a second, for a record changed by hand.
class MemberNickNames {
 public:
  // The nick name of the first member of the group's record whose user name is exactly
  // `user_name`; empty when the record lacks it or the group has no record.
  [[nodiscard]] std::string Find(const base::Paths& paths, const std::string& group,
                                 const std::string& user_name);

 private:
  using Clock = std::chrono::steady_clock;
  struct FileIdentity {
    bool exists = false;
    std::uintmax_t device = 0, inode = 0, size = 0;
    std::int64_t modified_ns = 0;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
  };
  struct Record {
    bool looked = false;
    std::uint64_t writes_seen = 0;  // the program's record writes when the file was looked at
    Clock::time_point looked_at;
    FileIdentity identity;
    std::unordered_map<std::string, std::string> nick_by_user_name;
  };
  // Reads the record again if its file is not the one read last.
  static void Refresh(const base::Paths& paths, const std::string& group, Record& record);

  std::mutex mutex_;
  std::unordered_map<std::string, Record> records_;
};

}  // namespace rules
