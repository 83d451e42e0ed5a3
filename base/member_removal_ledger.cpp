/*
 * Remove looks the (group, member) key up under the lock. A removal still in flight is waited for
 * on the condition variable, and a confirmed one that covers the row is returned unasked.
 * Otherwise a new Removal takes the key, `request` runs without the lock, and a guard calls
 * Answered on the way out. Answered records the result, drops refusals, keeps confirmed removals
 * in a bounded queue and wakes the waiters.
 */
#include "base/member_removal_ledger.h"

#include <algorithm>

namespace base {

MemberRemovalLedger::Answer MemberRemovalLedger::Remove(const std::string& group,
                                                        const std::string& member, RowId listed,
                                                        const std::function<bool()>& request,
                                                        const std::function<RowId()>& last_listed) {
  Key key(group, member);
  auto removal = std::make_shared<Removal>();
  {
    std::unique_lock lock(mutex_);
    const auto found = removals_.find(key);
    if (found != removals_.end()) {
      const std::shared_ptr<Removal> known = found->second;
      if (!known->answered) {
        // The wait releases the lock; Answered sets `answered` under it before notify_all.
        answered_.wait(lock, [&] { return known->answered; });
        return {known, false};
      }
      // For example, with listed_up_to 50, a row listed 48 gets the known removal, while a row
      // listed 51 asks anew and replaces the entry.
      if (known->confirmed && listed <= known->listed_up_to) return {known, false};
    }
    // Nothing in flight, and no confirmed removal this row came before: asked now.
    removals_[key] = removal;
  }
  bool confirmed = false;
  RowId listed_up_to = 0;
  // Whatever happens to the request, those waiting for it get an answer.
  struct Answering {
    MemberRemovalLedger& self;
    const Key& key;
    const std::shared_ptr<Removal>& removal;
    const bool& confirmed;
    const RowId& listed_up_to;
    ~Answering() { self.Answered(key, removal, confirmed, listed_up_to); }
  } answering{*this, key, removal, confirmed, listed_up_to};
  confirmed = request();
  // The max keeps this row covered even when last_listed returns a lower id.
  if (confirmed) listed_up_to = std::max(listed, last_listed());
  return {removal, true};
}

void MemberRemovalLedger::Answered(const Key& key, const std::shared_ptr<Removal>& removal,
                                   bool confirmed, RowId listed_up_to) {
  {
    std::lock_guard lock(mutex_);
    removal->confirmed = confirmed;
    removal->listed_up_to = listed_up_to;
    removal->answered = true;
    const auto mine = removals_.find(key);
    // Compares pointers, so a newer removal under the same key is never erased.
    const bool still_mine = mine != removals_.end() && mine->second == removal;
    if (!confirmed) {
      // A refusal stands for nothing later: the next flag asks again.
      if (still_mine) removals_.erase(mine);
    } else {
      confirmed_.emplace_back(key, removal);
      if (confirmed_.size() > kRemembered) {
        const auto& [old_key, old] = confirmed_.front();
        const auto entry = removals_.find(old_key);
        // The key may since hold a newer removal, which is kept.
        if (entry != removals_.end() && entry->second == old) removals_.erase(entry);
        confirmed_.pop_front();
      }
    }
  }
  answered_.notify_all();
}

}  // namespace base
