/*
 * Remembers recent ids in a hash set for lookup and a fixed ring for eviction order.
 */
#include "webclient/seen_message_ids.h"

#include <algorithm>

namespace webclient {

SeenMessageIds::SeenMessageIds(std::size_t capacity)
    : capacity_(std::max<std::size_t>(capacity, 1)) {}

bool SeenMessageIds::Remember(std::string_view id) {
  if (id.empty()) return true;
  std::string text(id);
  if (known_.contains(text)) return false;
  known_.insert(text);
  if (order_.size() < capacity_) {
    order_.push_back(std::move(text));
    return true;
  }
  // The memory is full: the oldest id makes room.
  known_.erase(order_[next_]);
  order_[next_] = std::move(text);
  // Capacity 2: a and b fill the ring; c replaces a in slot 0, and next_ becomes 1.
  next_ = (next_ + 1) % capacity_;
  return true;
}

}  // namespace webclient
