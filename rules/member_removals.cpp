#include "rules/member_removals.h"

#include "webclient/contact_operations.h"

namespace rules {
namespace {

constexpr int kRemoveMember = 2;

}  // namespace

MemberRemovals::Outcome MemberRemovals::Remove(webclient::WebClient& client,
                                               const std::string& member,
                                               const std::string& group) {
  if (member.empty()) return Outcome::kUnknownMember;
  const auto key = std::make_pair(group, member);
  {
    std::unique_lock lock(mutex_);
    const auto [slot, first] = asked_.try_emplace(key);
    if (!first) {
      answered_.wait(lock, [&] { return asked_.at(key).has_value(); });
      return *asked_.at(key) ? Outcome::kRemovedBefore : Outcome::kFailedBefore;
    }
  }
  bool removed = false;
  // Whatever happens to the request, the members waiting for it get an answer.
  struct Answer {
    MemberRemovals& self;
    const std::pair<std::string, std::string>& key;
    const bool& removed;
    ~Answer() {
      {
        std::lock_guard lock(self.mutex_);
        self.asked_[key] = removed;
      }
      self.answered_.notify_all();
    }
  } answer{*this, key, removed};
  removed = webclient::UpdateChatRoomMember(client, member, group, kRemoveMember) == "成功";
  return removed ? Outcome::kRemoved : Outcome::kFailed;
}

bool MemberRemovals::ClaimAnnouncement(const std::string& group,
                                       const std::vector<std::string>& members) {
  std::lock_guard lock(mutex_);
  bool fresh = false;
  for (const std::string& member : members)
    fresh = announced_.insert({group, member}).second || fresh;
  return fresh;
}

std::string RemovalResultText(MemberRemovals::Outcome outcome) {
  switch (outcome) {
    case MemberRemovals::Outcome::kRemoved:
      return "成功";
    case MemberRemovals::Outcome::kFailed:
      return "失败";
    case MemberRemovals::Outcome::kRemovedBefore:
      return "已移出，不再重复移出";
    case MemberRemovals::Outcome::kFailedBefore:
      return "失败（已请求过移出，不再重复请求）";
    case MemberRemovals::Outcome::kUnknownMember:
      return "失败：找不到该成员，未发出移出请求";
  }
  return "失败";
}

}  // namespace rules
