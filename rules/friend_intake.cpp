// The friend message and friend request intakes of the rule engine.
#include "base/tables.h"
#include "rules/engine.h"

#include "rules/friend_answer_rules.h"
#include "rules/friend_message_row.h"
#include "rules/friend_requests.h"
#include "rules/intake_display.h"

namespace rules {
namespace {
constexpr const char* kOwnName = "我";
}  // namespace

// Hands on an empty red-packet mark, which never equals "红包", so a synchronised message never
// shows the red-packet banner; the new row's id is dropped.
void Engine::HandleFriendMessage(const std::string& sender, const std::string& receiver,
                                 const std::string& text, const std::string& time,
                                 const std::string& media_address) {
  (void)HandleFriendMessage(sender, receiver, text, time, media_address, std::string());
}

base::RowId Engine::HandleFriendMessage(const std::string& sender, const std::string& receiver,
                                        const std::string& text, const std::string& time,
                                        const std::string& media_address,
                                        const std::string& red_packet) {
  // The user is told apart by user name: a friend who calls himself 我 is still a friend, and
  // his messages are answered.
  const bool own = sender == app_.state.session.Get().MyUserName;
  // Both names start as "我", and only the other side is looked up, so a friend missing from the
  // hidden friend list is shown with an empty name.
  std::string sender_name = kOwnName;
  std::string receiver_name = kOwnName;
  if (own) {
    receiver_name = FriendNickName(app_.tables, receiver);
  } else {
    sender_name = FriendNickName(app_.tables, sender);
    // Only a friend's message lights the lamp; the user's own messages leave it as it is.
    SetFriendMessageLamp(app_.port, 1);
    if (red_packet == "红包") {
      app_.port.SetText(base::Controls::标签_帐户提示, "天啊！" + sender_name + " 给您发红包啦");
      (void)FlashAccountBanner(app_);
    }
  }

  base::Table& list = app_.tables.超级列表框_好友_聊天消息;
  const base::RowId row =
      list.AppendNumberedRow(base::CellsByName({{friend_row::kSenderName, sender_name},
                                                {friend_row::kReceiverName, receiver_name},
                                                {friend_row::kText, text},
                                                {friend_row::kTime, time},
                                                {friend_row::kSender, sender},
                                                {friend_row::kMedia, media_address}}));

  // The "#" test comes first, so the user's own commands run, while the user's plain texts are
  // never auto-answered.
  if (text.starts_with('#'))
    StartChatCommand(list, row);
  else if (!own)
    (void)ApplyFriendAnswerRulesThread(client_, row);

  // The chat window is checked on each message; the row is listed in the real-time list either
  // way.
  if (app_.state.ChatWindowExists.load() == 1)
    AppendChatContentRow(app_, sender_name, text, "成功", time);
  return row;
}

void Engine::HandleFriendRequestMessage(const std::string& element) {
  const FriendRequest request = ReadFriendRequest(element);
  // The request is listed before the own-request test, so the user's own requests still appear in
  // the list but start no rules.
  const base::RowId row =
      app_.tables.超级列表框_好友_监控_验证消息.AppendNumberedRow(FriendRequestCells(request));
  // Told apart by user name, as every message of the user's own.
  if (request.user_name == app_.state.session.Get().MyUserName) return;
  (void)ApplyVerificationRulesThread(client_, row);
  // Only a request from someone else changes the account banner.
  app_.port.SetText(base::Controls::标签_帐户提示, "亲，您的魅力真大呀,有人求您加为好友！");
}

}  // namespace rules
