#pragma once

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/member_removal_ledger.h"
#include "base/table.h"
#include "webclient/web_client.h"

namespace rules {

// The removals of one occasion: one listed message, however many rules of however many families
// flag it, or one notice, however many of its rows a rule fires on. Each member is asked for at
// most once and never when the user name is empty (a member nobody could name); a later ask
// for the same member gets the first answer without a request. Shared by the workers of one
// occasion, which may ask at the same time: the second waits for the first's answer.
// Across occasions the program's ledger (base::MemberRemovalLedger) decides: a removal of the
// member from the group in flight for another message is waited for and its answer shared, and
// one the service confirmed after this occasion's row was listed stands for it: he is neither
// asked for nor announced again.
class MemberRemovals {
 public:
  enum class Outcome {
    kRemoved,        // removed now, and the service confirmed it (Ret 0)
    kRemovedBefore,  // removed earlier in this occasion, or for a row listed no later
    kFailed,         // asked now; the service did not confirm it
    kFailedBefore,   // asked earlier, in this occasion or in flight for another, without
                     // confirmation; not asked again
    kUnknownMember,  // no user name: nothing asked
  };
  [[nodiscard]] static bool Confirmed(Outcome outcome) {
    return outcome == Outcome::kRemoved || outcome == Outcome::kRemovedBefore;
  }

  // Removes `member` from `group` for the row `listed` of the group real-time list (the message
  // or the notice's row that flagged him).
  Outcome Remove(webclient::WebClient& client, const std::string& member, const std::string& group,
                 base::RowId listed);
  // True when one of the members' confirmed removals was not announced yet, in this occasion or
  // any other; they all count as announced from now on.
  bool ClaimAnnouncement(const std::string& group, const std::vector<std::string>& members);

 private:
  using Removal = base::MemberRemovalLedger::Removal;
  std::mutex mutex_;
  std::condition_variable answered_;
  // By group and member: null while the request is out.
  std::map<std::pair<std::string, std::string>, std::shared_ptr<const Removal>> asked_;
};

// What a rule announces: a rule that removed nobody posts its notice as it always did; one that
// removed members only when every removal it made or relied on was confirmed, and only once for
// those removals (the first such rule with a notice tells the group; two rules flagging one
// message, or two messages of one burst, do not post two notices).
class RemovalsOfRule {
 public:
  void Add(const std::string& member, MemberRemovals::Outcome outcome) {
    asked_ = true;
    all_confirmed_ = all_confirmed_ && MemberRemovals::Confirmed(outcome);
    members_.push_back(member);
  }
  // Whether the notice goes out now; when it does, its members count as announced.
  [[nodiscard]] bool Announce(MemberRemovals& removals, const std::string& group) {
    if (!asked_) return true;
    return all_confirmed_ && removals.ClaimAnnouncement(group, members_);
  }
  // The log's line for a notice that stays unsent.
  [[nodiscard]] std::string Withheld() const {
    return all_confirmed_ ? "成员已移出，不再重复发送提示语" : "移出未成功，不发送提示语";
  }

 private:
  bool asked_ = false;
  bool all_confirmed_ = true;
  std::vector<std::string> members_;
};

// The log's word for an outcome, after the family's own words ("移出成员： 张三 "): the
// service's result as before, and what happened where no request went out.
[[nodiscard]] std::string RemovalResultText(MemberRemovals::Outcome outcome);

}  // namespace rules
