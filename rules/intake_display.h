#pragma once

#include <string>
#include <vector>

#include "base/app_state.h"
#include "base/thread_host.h"
#include "rules/message_lamps.h"

namespace rules {

// What the message intakes show on the main window and in the chat window.

// FlashAccountBanner and its thread entry FlashAccountBannerThread in one.
// Flashes the banner label 标签_帐户提示 for about three seconds (30 switches between pink and
// grey, 100 ms apart), then leaves it grey with the user's nick name and " 您今天真棒！". Runs on a
// thread of the thread host, never on the caller's: the synchronisation thread goes on with the
// next message meanwhile. A new flash replaces one still running. Returns the flashing thread,
// 0 when none could be started.
base::ThreadId FlashAccountBanner(base::AppState& app);
// The same flash for each text in turn, on one thread: each text is written into the label and
// flashed for its three seconds before the next, so a caller that has several things to say
// neither holds its own thread nor lets them cut each other off.
base::ThreadId FlashAccountBanner(base::AppState& app, std::vector<std::string> texts);

// Adds a row at the top of the chat window's conversation list 超级列表框_聊天内容, numbered with
// the list's row count, in one step.
void AppendChatContentRow(base::AppState& app, const std::string& sender,
                          const std::string& message, const std::string& state,
                          const std::string& time);

}  // namespace rules
