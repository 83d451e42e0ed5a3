#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "base/app_state.h"
#include "base/thread_host.h"
#include "base/time_util.h"
#include "ui/core/chat_state.h"
#include "webclient/web_client.h"

namespace ui {

// One opening of the chat window, from its creation to its "×". Creating it starts the
// conversation list empty and tells the intakes to mirror messages into it; closing it tells
// them to stop and lets the list go. Sends started in this window write their conversation rows
// only while it is open: a send that ends after the close adds nothing to a later window's list.
// It shares the chat state with the main window, so a send still under way when both windows
// have gone finds it.
class ChatWindowLife {
 public:
  ChatWindowLife(base::AppState& app, std::shared_ptr<ChatState> chat);
  ChatWindowLife(const ChatWindowLife&) = delete;
  ChatWindowLife& operator=(const ChatWindowLife&) = delete;

  // Runs `write` while the window is open; a close waits for a write under way.
  void WriteIfOpen(const std::function<void()>& write);
  // Once; later calls do nothing.
  void Close();

  [[nodiscard]] ChatState& Chat() { return *chat_; }

 private:
  base::AppState& app_;
  const std::shared_ptr<ChatState> chat_;
  std::mutex mutex_;
  bool open_ = true;
};

// "2024-1-5 9:5:7": every number in decimal without leading zeros.
[[nodiscard]] std::string FormatAsText(const base::DateTime& local);
[[nodiscard]] std::string FormatNowAsText();

// Sends the text to the partner of `chat` (the chat state as it was when the send started),
// adds the conversation row and, when it went, the row of the friend (mode 1) or group
// real-time list; the user's own row starts no rule. Returns "成功！" or "失败！".
std::string SendChatWindowText(webclient::WebClient& client, const ChatValues& chat,
                               const std::string& text, ChatWindowLife& window);
// Sends the chosen picture (chat.ChatPicturePath) to the partner and adds the conversation row;
// when it went, the chosen picture is given up in the window's chat state, unless another has
// been chosen meanwhile.
// Returns "成功！" or "失败！"; nothing is sent and "" returned when no picture is chosen.
std::string SendChatWindowPicture(webclient::WebClient& client, const ChatValues& chat,
                                  ChatWindowLife& window);

// Called on the worker with the send's result once the send has ended.
using ChatSendDone = std::function<void(const std::string& result)>;
// The sends on a worker of their own each, over a copy of the chat state read now, at the
// click. 0 when no worker could be started (the program is ending).
base::ThreadId SendChatWindowTextThread(const webclient::WebClient& client, std::string text,
                                        std::shared_ptr<ChatWindowLife> window, ChatSendDone done);
base::ThreadId SendChatWindowPictureThread(const webclient::WebClient& client,
                                           std::shared_ptr<ChatWindowLife> window,
                                           ChatSendDone done);

}  // namespace ui
