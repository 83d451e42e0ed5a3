#pragma once

#include <string>
#include <vector>

#include "webclient/web_client.h"

namespace ui {

// Creates a group of these members, tells the outcome on the status line and gives the group
// the name; the group list is read again when the rename went through. The new group's user
// name, or an empty text when no group was made.
[[nodiscard]] std::string CreateNamedGroup(webclient::WebClient& client, const std::string& name,
                                           const std::vector<std::string>& member_user_names);

}  // namespace ui
