// A contact-list reply of any content: the groups' stable ids the group read takes from it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "webclient/friend_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view reply(reinterpret_cast<const char*>(data), size);
  for (const auto& [user_name, seq] : webclient::GroupStableIds(reply)) {
    // Every id found belongs to a group user name taken from the reply itself.
    if (user_name.rfind("@@", 0) != 0 || reply.find(user_name) == std::string_view::npos ||
        reply.find(seq) == std::string_view::npos)
      std::abort();
  }
  return 0;
}
