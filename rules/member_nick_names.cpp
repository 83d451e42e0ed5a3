#include "rules/member_nick_names.h"

#include <sys/stat.h>

#include "webclient/member_records.h"

namespace rules {
namespace {

constexpr std::chrono::seconds kLookAgainAfter{1};

}  // namespace

void MemberNickNames::Refresh(const base::Paths& paths, const std::string& group, Record& record) {
  FileIdentity identity;
  const auto path = webclient::MemberRecordPath(paths, group);
  struct stat info {};
  if (path && ::stat(path->c_str(), &info) == 0) {
    identity = {
        true, static_cast<std::uintmax_t>(info.st_dev), static_cast<std::uintmax_t>(info.st_ino),
        static_cast<std::uintmax_t>(info.st_size),
        static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
  }
  // A group without a record stays without names until its file appears: nothing to read again
  // for each of its messages.
  if (record.identity == identity) return;
  record.identity = identity;
  record.nick_by_user_name.clear();
  for (const webclient::MemberRecordEntry& member : webclient::ReadMemberRecord(paths, group))
    record.nick_by_user_name.emplace(member.UserName, member.NickName);  // the first one counts
}

std::string MemberNickNames::Find(const base::Paths& paths, const std::string& group,
                                  const std::string& user_name) {
  if (user_name.empty()) return {};
  std::lock_guard lock(mutex_);
  Record& record = records_[group];
  // Taken before the file is looked at: a write after the look raises it, and the next message
  // looks again.
  const std::uint64_t writes = webclient::MemberRecordWrites();
  const Clock::time_point now = Clock::now();
  if (!record.looked || record.writes_seen != writes || now - record.looked_at >= kLookAgainAfter) {
    Refresh(paths, group, record);
    record.looked = true;
    record.writes_seen = writes;
    record.looked_at = now;
  }
  const auto found = record.nick_by_user_name.find(user_name);
  return found == record.nick_by_user_name.end() ? std::string() : found->second;
}

}  // namespace rules
