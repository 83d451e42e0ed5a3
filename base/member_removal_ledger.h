#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "base/table.h"

namespace base {

// The removals of members from groups over the whole run, shared by every message and every
// worker: a member flooding a group posts several messages in one second, each message's
// workers see all of them, and without this each would remove him and tell the group again.
// A removal of a member from a group that is in flight is waited for, not asked again; a
// confirmed one stands for every row of the group real-time list listed before it was
// confirmed (row ids only rise, in the order rows are listed), so a message of his listed
// before it does not remove him again, and one listed after it (he came back) is judged anew.
// Only the member the row names is ever concerned: the key is the group's and the member's
// user names. Nothing is kept across a restart: the next session's user names are new and the
// service does not deliver the old session's messages again.
class MemberRemovalLedger {
 public:
  // One removal request and what came of it, shared by the messages that rely on it. Written
  // once, under the ledger's lock, before anyone is told it is answered; read-only afterwards.
  struct Removal {
    bool answered = false;
    bool confirmed = false;
    RowId listed_up_to = 0;  // confirmed: the last row listed when the service confirmed it
    // Whether the group has been told: the first notice that claims it goes out, no other.
    mutable std::atomic<bool> announced{false};
  };
  struct Answer {
    std::shared_ptr<const Removal> removal;  // answered
    bool asked = false;                      // this call made the request
  };

  // The removal of `member` from `group` for a row listed as `listed`: the one in flight if
  // there is one (waited for), the confirmed one that this row was listed before, or else a new
  // one made by `request` (true when the service confirmed it; run without the ledger's lock).
  // `last_listed` gives the id of the last listed row, read once a removal was confirmed.
  Answer Remove(const std::string& group, const std::string& member, RowId listed,
                const std::function<bool()>& request, const std::function<RowId()>& last_listed);

  // How many confirmed removals are remembered: each only matters to the workers of rows listed
  // before it, which run within moments, so the oldest are let go and the program's memory
  // does not grow over days of removals.
  static constexpr std::size_t kRemembered = 4096;

 private:
  using Key = std::pair<std::string, std::string>;  // group, member
  // Records the answer of this call's request and wakes those waiting for it.
  void Answered(const Key& key, const std::shared_ptr<Removal>& removal, bool confirmed,
                RowId listed_up_to);

  std::mutex mutex_;
  std::condition_variable answered_;
  std::map<Key, std::shared_ptr<Removal>> removals_;                // in flight or confirmed
  std::deque<std::pair<Key, std::shared_ptr<Removal>>> confirmed_;  // oldest first
};

}  // namespace base
