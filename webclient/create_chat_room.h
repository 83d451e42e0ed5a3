#pragma once

#include <string>
#include <vector>

#include "webclient/web_client.h"

namespace webclient {

// Creates a group of these members, in this order, without a name. The new group's user name,
// or an empty text when the reply names none.
[[nodiscard]] std::string CreateChatRoom(WebClient& client,
                                         const std::vector<std::string>& member_user_names);

}  // namespace webclient
