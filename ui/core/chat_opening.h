#pragma once

#include <string>
#include <string_view>

#include "base/app_state.h"
#include "base/tables.h"
#include "ui/core/chat_state.h"

namespace ui {

// How the main window opens a chat from the selected row of one of its lists.
struct ChatOpener {
  const char* list;             // the list's control name
  int user_name_column;         // the partner's user name
  int name_column;              // the partner's display name
  int mode;                     // ChatMode: 1 a single user, 2 a group
  std::string_view empty_text;  // on the status line when no partner is selected
  bool refuses_self;            // the list also holds the user's own side
};

inline constexpr std::string_view kNoFriendChosenText = "亲，没有选中聊天的好友哦...";
inline constexpr std::string_view kNobodyChosenText =
    "亲，您总要让我知道您想和谁聊天吧，我又摸不透您...";
inline constexpr std::string_view kNoGroupChosenText = "亲，没有选中要聊天的群哦...";
inline constexpr std::string_view kChatWithSelfText = "不能和自己聊天哦";
inline constexpr std::string_view kChatOpenedText = "已打开聊天窗口，尽情畅聊吧";

// 与好友聊天 and a double click on the friend list.
inline constexpr ChatOpener kFriendListChat{
    "超级列表框_好友_列表_名单", base::friend_list::kUserName,
    base::friend_list::kName,    1,
    kNoFriendChosenText,         false};
// The friend page's 发起聊天 button.
inline constexpr ChatOpener kFriendListChatButton{
    "超级列表框_好友_列表_名单", base::friend_list::kUserName,
    base::friend_list::kName,    1,
    kNobodyChosenText,           false};
// 与群组聊天 and a double click on the group list.
inline constexpr ChatOpener kGroupListChat{"超级列表框_群列表",     base::group_list::kUserName,
                                           base::group_list::kName, 2,
                                           kNoGroupChosenText,      false};
// 与该好友聊天 and a double click on the friend real-time list.
inline constexpr ChatOpener kFriendMessageChat{
    "超级列表框_好友_聊天消息",    base::friend_row::kSender,
    base::friend_row::kSenderName, 1,
    kNoFriendChosenText,           true};
// A double click on the friend-request list.
inline constexpr ChatOpener kFriendRequestChat{"超级列表框_好友_监控_验证消息",
                                               base::request_row::kUserName,
                                               base::request_row::kNickName,
                                               1,
                                               kNobodyChosenText,
                                               false};

// The transfer list's openers: the name column is the payee's (与收款人聊天) or the payer's
// (与转帐人聊天 and a double click).
[[nodiscard]] ChatOpener OpenChatWithTransferPartner(int name_column);

// Makes the partner of the list's row at `row` (-1: none selected) the partner in `chat`: user
// name, display name and mode replaced in one step, so a send starting meanwhile never mixes two
// partners. When the row names nobody, or (in a list that holds the user's own side) the user
// himself, says why on the status line with its flash, leaves the chat state as it was and
// returns false.
bool TakeChatPartner(base::AppState& app, ChatState& chat, const ChatOpener& opener, int row);

// The chat window's title for the mode and the partner's display name.
[[nodiscard]] std::string ChatTitle(int mode, const std::string& partner_name);

}  // namespace ui
