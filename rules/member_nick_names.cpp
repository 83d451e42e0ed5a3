#include "rules/member_nick_names.h"

#include <sys/stat.h>

#include "webclient/member_records.h"

namespace rules {

std::string MemberNickNames::Find(const base::Paths& paths, const std::string& group,
                                  const std::string& user_name) {
  const auto path = webclient::MemberRecordPath(paths, group);
  if (!path || user_name.empty()) return {};

  FileIdentity identity;
  struct stat info {};
  if (::stat(path->c_str(), &info) == 0) {
    identity = {
        true, static_cast<std::uintmax_t>(info.st_dev), static_cast<std::uintmax_t>(info.st_ino),
        static_cast<std::uintmax_t>(info.st_size),
        static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
  }

  std::lock_guard lock(mutex_);
  Record& record = records_[group];
  // A group without a record stays without names until its file appears: nothing to read again
  // for each of its messages.
  if (record.identity != identity) {
    record = Record{identity, {}};
    for (const webclient::MemberRecordEntry& member : webclient::ReadMemberRecord(paths, group))
      record.nick_by_user_name.emplace(member.UserName, member.NickName);  // the first one counts
  }
  const auto found = record.nick_by_user_name.find(user_name);
  return found == record.nick_by_user_name.end() ? std::string() : found->second;
}

}  // namespace rules
