#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace webclient {

// The message ids one session has handed to the rule engine, so that a message the service
// delivers again (the same MsgId in a later webwxsync reply) starts no second reply, removal or
// sale. Only the latest ids are kept: the service repeats a message within a few replies, and a
// session that runs for weeks must not grow without end. One sync loop owns it; not shared.
class SeenMessageIds {
 public:
  static constexpr std::size_t kDefaultCapacity = 4096;

  explicit SeenMessageIds(std::size_t capacity = kDefaultCapacity);

  // True when the id is new (it is then remembered, the oldest id forgotten once the memory is
  // full); false when it was seen. An empty id is always new and never remembered: a message
  // without an id cannot be told from another one.
  [[nodiscard]] bool Remember(std::string_view id);

 private:
  std::size_t capacity_;
  std::vector<std::string> order_;  // a ring, the oldest at next_ once full
  std::size_t next_ = 0;
  std::unordered_set<std::string> known_;  // the ids of order_
};

}  // namespace webclient
