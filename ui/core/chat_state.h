#pragma once

#include <string>

#include "base/guarded.h"

namespace ui {

// Whom the chat window talks to and the picture chosen for it. The main window's openers choose
// the partner, the chat window reads it at each send; the values outlive any one opening of the
// chat window and are replaced whole, so a send never mixes two partners.
struct ChatValues {
  std::string ChatPartnerUserName, ChatPartnerName;
  int ChatMode = 0;  // 1 a single user, 2 a group
  std::string ChatPicturePath;
};

using ChatState = base::Guarded<ChatValues>;

}  // namespace ui
