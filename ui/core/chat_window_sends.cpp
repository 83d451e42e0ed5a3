/*
 * Sends the chat window's text and picture, each on a worker of its own, and records them. Each
 * click copies the chat state, and the worker keeps that copy, its own client and a shared_ptr to
 * the ChatWindowLife, so a send can finish after both windows are gone. The conversation row goes
 * through WriteIfOpen, whose mutex orders it against Close. A text that went is also added to the
 * friend or group list, and a picture that went clears the shared chosen picture.
 */
#include "ui/core/chat_window_sends.h"

#include <utility>

#include "base/tables.h"
#include "rules/intake_display.h"
#include "webclient/send_message.h"

namespace ui {

using rules::AppendChatContentRow;

namespace {

// Results are compared with kSent to decide the list rows and the picture clear; kMe is the sender
// name in every row written here.
constexpr const char* kSent = "成功！";
constexpr const char* kMe = "我";

// The worker owns copies of the client, the send and the callback; it never reads its stop token,
// so a send under way runs to its end.
base::ThreadId StartSend(const webclient::WebClient& client, const char* name,
                         std::function<std::string(webclient::WebClient&)> send,
                         ChatSendDone done) {
  // Runs on by itself: a send reports through `done`, whoever started it.
  return client.app.threads
      .Start(name,
             [client = webclient::WebClient(client), send = std::move(send),
              done = std::move(done)](std::stop_token) mutable {
               const std::string result = send(client);
               if (done) done(result);
             })
      .Release();
}

}  // namespace

// Clears rows left from an earlier opening before ChatWindowExists is raised.
ChatWindowLife::ChatWindowLife(base::AppState& app, std::shared_ptr<ChatState> chat)
    : app_(app), chat_(std::move(chat)) {
  app_.tables.超级列表框_聊天内容.DeleteAllRows();
  app_.state.ChatWindowExists = 1;
}

void ChatWindowLife::WriteIfOpen(const std::function<void()>& write) {
  std::lock_guard lock(mutex_);
  if (open_) write();
}

// The flag is cleared under the same mutex as WriteIfOpen, so once Close returns no send adds a
// row; a second call returns at once.
void ChatWindowLife::Close() {
  std::lock_guard lock(mutex_);
  if (!open_) return;
  open_ = false;
  app_.state.ChatWindowExists = 0;
  // Rows live as long as the window; nothing is kept for days with it closed.
  app_.tables.超级列表框_聊天内容.DeleteAllRows();
}

std::string FormatAsText(const base::DateTime& local) {
  return std::to_string(local.year) + "-" + std::to_string(local.month) + "-" +
         std::to_string(local.day) + " " + std::to_string(local.hour) + ":" +
         std::to_string(local.minute) + ":" + std::to_string(local.second);
}

std::string FormatNowAsText() { return FormatAsText(base::CurrentLocalDateTime()); }

// The conversation row is written whatever the result and shows that result; only kSent adds a
// list row.
std::string SendChatWindowText(webclient::WebClient& client, const ChatValues& chat,
                               const std::string& text, ChatWindowLife& window) {
  const std::string result = webclient::SendTextMessage(client, text, chat.ChatPartnerUserName);
  const std::string time = FormatNowAsText();
  // WriteIfOpen runs the lambda before it returns, so the captured references to result, text and
  // time stay valid.
  window.WriteIfOpen([&] { AppendChatContentRow(client.app, kMe, text, result, time); });
  if (result == kSent) {
    base::Tables& tables = client.app.tables;
    // Mode 1 writes the friend list; every other value, 0 included, writes the group real-time
    // list.
    if (chat.ChatMode == 1) {
      namespace row = base::friend_row;
      (void)tables.超级列表框_好友_聊天消息.AppendNumberedRow(
          base::CellsByName({{row::kSenderName, kMe},
                             {row::kReceiverName, chat.ChatPartnerName},
                             {row::kText, text},
                             {row::kTime, time},
                             {row::kSender, chat.ChatPartnerUserName}}));
    } else {
      namespace row = base::group_row;
      (void)tables.超级列表框_群组_实时消息.AppendNumberedRow(
          base::CellsByName({{row::kSenderNick, kMe},
                             {row::kGroupName, chat.ChatPartnerName},
                             {row::kText, text},
                             {row::kTime, time},
                             {row::kGroup, chat.ChatPartnerUserName}}));
    }
  }
  return result;
}

std::string SendChatWindowPicture(webclient::WebClient& client, const ChatValues& chat,
                                  ChatWindowLife& window) {
  const std::string& path = chat.ChatPicturePath;
  if (path.empty()) return {};
  const std::string result = webclient::SendImageMessage(client, path, chat.ChatPartnerUserName);
  const std::string time = FormatNowAsText();
  window.WriteIfOpen([&] { AppendChatContentRow(client.app, kMe, path, result, time); });
  if (result == kSent)
    window.Chat().Update([&](ChatValues& now) {
      if (now.ChatPicturePath == path) now.ChatPicturePath.clear();
    });
  return result;
}

base::ThreadId SendChatWindowTextThread(const webclient::WebClient& client, std::string text,
                                        std::shared_ptr<ChatWindowLife> window, ChatSendDone done) {
  // Read here, on the clicking thread, so a partner chosen after the click does not change where
  // this text goes.
  ChatValues chat = window->Chat().Get();
  return StartSend(
      client, "SendChatWindowText",
      [chat = std::move(chat), text = std::move(text), window = std::move(window)](
          webclient::WebClient& worker) { return SendChatWindowText(worker, chat, text, *window); },
      std::move(done));
}

base::ThreadId SendChatWindowPictureThread(const webclient::WebClient& client,
                                           std::shared_ptr<ChatWindowLife> window,
                                           ChatSendDone done) {
  // Same snapshot as for text, so the path sent is the one chosen at the click.
  ChatValues chat = window->Chat().Get();
  return StartSend(
      client, "SendChatWindowPicture",
      [chat = std::move(chat), window = std::move(window)](webclient::WebClient& worker) {
        return SendChatWindowPicture(worker, chat, *window);
      },
      std::move(done));
}

}  // namespace ui
