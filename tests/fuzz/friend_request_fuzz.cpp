// A friend request's reply element of any content: the request the intake lists from it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "rules/friend_requests.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string element(reinterpret_cast<const char*>(data), size);
  const rules::FriendRequest request = rules::ReadFriendRequest(element);
  const std::vector<std::string> cells = rules::FriendRequestCells(request);
  // A row of the request list has all its cells and starts unhandled; the sex is never blank.
  if (cells.size() != 10 || cells[9] != "未处理" || request.sex.empty()) std::abort();
  return 0;
}
