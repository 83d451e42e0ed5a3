/*
 * Removes group members at most once per occasion and shares each answer. The first asker of a
 * group and member pair puts a null slot in asked_, asks the program's ledger, which either sends
 * the removal or hands back an earlier one, and then fills the slot; later askers wait on
 * answered_ until it is filled. ClaimAnnouncement marks confirmed removals as announced, and
 * RemovalResultText gives each outcome's log word.
 */
#include "rules/member_removals.h"

#include "webclient/contact_operations.h"

namespace rules {
namespace {

constexpr int kRemoveMember = 2;

// The id of the last row of the group real-time list, which rows only join at its end.
base::RowId LastListed(const base::Table& list) {
  const int count = list.RowCount();
  // An empty list, or a last row that cannot be read, gives 0.
  if (count == 0) return 0;
  const std::optional<base::Row> last = list.GetRow(count - 1);
  return last ? last->id : 0;
}

}  // namespace

MemberRemovals::Outcome MemberRemovals::Remove(webclient::WebClient& client,
                                               const std::string& member, const std::string& group,
                                               base::RowId listed) {
  if (member.empty()) return Outcome::kUnknownMember;
  const auto key = std::make_pair(group, member);
  {
    std::unique_lock lock(mutex_);
    // Only the first asker inserts the null slot; any later asker finds it and waits until it is
    // filled.
    const auto [slot, first] = asked_.try_emplace(key);
    if (!first) {
      answered_.wait(lock, [&] { return asked_.at(key) != nullptr; });
      return asked_.at(key)->confirmed ? Outcome::kRemovedBefore : Outcome::kFailedBefore;
    }
  }
  base::MemberRemovalLedger::Answer answer;
  // Whatever happens to the request, the members waiting for it get an answer.
  struct Answering {
    MemberRemovals& self;
    const std::pair<std::string, std::string>& key;
    const base::MemberRemovalLedger::Answer& answer;
    ~Answering() {
      {
        std::lock_guard lock(self.mutex_);
        self.asked_[key] = answer.removal ? answer.removal : std::make_shared<const Removal>();
      }
      self.answered_.notify_all();
    }
  } answering{*this, key, answer};
  const base::Table& list = client.app.tables.超级列表框_群组_实时消息;
  answer = client.app.member_removals.Remove(
      group, member, listed,
      [&] {
        // The request counts as confirmed only when the reply text is exactly "成功".
        return webclient::UpdateChatRoomMember(client, member, group, kRemoveMember) == "成功";
      },
      [&] { return LastListed(list); });
  // `asked` tells this call's own request apart from an answer reused from the ledger: the same
  // confirmation reads kRemoved in the first case and kRemovedBefore in the second.
  if (answer.asked) return answer.removal->confirmed ? Outcome::kRemoved : Outcome::kFailed;
  return answer.removal->confirmed ? Outcome::kRemovedBefore : Outcome::kFailedBefore;
}

bool MemberRemovals::ClaimAnnouncement(const std::string& group,
                                       const std::vector<std::string>& members) {
  std::lock_guard lock(mutex_);
  bool fresh = false;
  for (const std::string& member : members) {
    const auto asked = asked_.find({group, member});
    // Members never asked for, still in flight or not confirmed are passed over.
    if (asked == asked_.end() || !asked->second || !asked->second->confirmed) continue;
    // Claimed by every occasion that relies on the removal: the first claim wins.
    fresh = !asked->second->announced.exchange(true) || fresh;
  }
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
