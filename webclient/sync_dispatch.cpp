#include "webclient/sync_dispatch.h"

#include <optional>
#include <string_view>

#include "base/text.h"
#include "base/time_util.h"
#include "webclient/contact_refresh.h"
#include "webclient/reply_elements.h"
#include "webclient/session.h"

namespace webclient {
namespace {

constexpr std::string_view kGroupMark = "@@";
constexpr std::string_view kGroupSenderMark = ":<br/>";

bool Contains(std::string_view text, std::string_view needle) {
  return text.find(needle) != std::string_view::npos;
}

std::string MediaAddress(const base::WebSessionValues& session, std::string_view path,
                         const std::string& query) {
  return HttpsUrl(session.WxHost, std::string(path) + query);
}

std::string PictureAddress(const ReceivedMessage& message, const base::WebSessionValues& session) {
  return MediaAddress(session, "/cgi-bin/mmwebwx-bin/webwxgetmsgimg",
                      "?&MsgID=" + TokenForAddress(message.MsgId) +
                          "&skey=" + TokenForAddress(session.WxSkey) + "&type=slave");
}

// The chat message of a group, as the group intake takes it: views of the message's own texts,
// save the sender and the text after the sender's mark, which are cut into buffers the dispatch
// keeps from message to message.
struct GroupChat {
  const std::string* sender = nullptr;
  const std::string* group = nullptr;
  const std::string* text = nullptr;
  std::string own_sender;
  std::string own_text;  // where `text` points when it was cut from the display text
};

void SplitGroupChat(const ReceivedMessage& message, const std::string& display_text,
                    const std::string& my_user_name, GroupChat& chat) {
  chat.text = &display_text;
  // The user's own message, sent from the phone, goes from the user to the group; everyone
  // else's comes from the group with the member's user name in front of the text.
  if (message.FromUserName == my_user_name) {
    chat.sender = &my_user_name;
    chat.group = &message.ToUserName;
    return;
  }
  const std::size_t mark = message.Content.find(kGroupSenderMark);
  chat.own_sender.assign(message.Content, 0, mark == std::string::npos ? 0 : mark);
  chat.sender = &chat.own_sender;
  chat.group = &message.FromUserName;
  // Only the sender's prefix is cut: a text that itself holds the mark reaches the intake whole.
  if (const std::size_t at = display_text.find(kGroupSenderMark); at != std::string::npos) {
    chat.own_text.assign(display_text, at + kGroupSenderMark.size());
    chat.text = &chat.own_text;
  }
}

}  // namespace

MessageClass ClassifyMessage(const ReceivedMessage& message,
                             const base::WebSessionValues& session) {
  static const std::string kPicture = "图片消息，在手机上查看";
  static const std::string kVoice = "语音消息，在手机上查看";
  static const std::string kSticker = "奇怪表情，在手机上查看";
  static const std::string kVideo = "小视频，在手机上查看";
  const std::string& type = message.MsgType;
  if (type == "1") return {MessageKind::kChat, &message.Content, {}};
  if (type == "3") return {MessageKind::kChat, &kPicture, PictureAddress(message, session)};
  if (type == "34")
    return {MessageKind::kChat, &kVoice,
            MediaAddress(session, "/cgi-bin/mmwebwx-bin/webwxgetvoice",
                         "?msgid=" + TokenForAddress(message.MsgId) +
                             "&skey=" + TokenForAddress(session.WxSkey))};
  if (type == "47") return {MessageKind::kChat, &kSticker, PictureAddress(message, session)};
  if (type == "62")
    return {MessageKind::kChat, &kVideo,
            MediaAddress(session, "/cgi-bin/mmwebwx-bin/webwxgetvideo",
                         "?msgid=" + TokenForAddress(message.MsgId) +
                             "&skey=" + TokenForAddress(session.WxSkey) + "&type=flv")};
  if (type == "37") return {MessageKind::kFriendRequest, nullptr, {}};
  if (type == "49") return {MessageKind::kTransfer, nullptr, {}};
  if (type == "10000") return {MessageKind::kSystem, nullptr, {}};
  return {};
}

void EnsureGroupListed(WebClient& client, const std::string& group_user_name) {
  if (group_user_name.empty()) return;
  if (client.app.tables.超级列表框_群列表.FindRow(group_user_name, 0,
                                                  base::group_list::kUserName) >= 0)
    return;
  // A failed request lists nothing: an empty source would make the group list read every group
  // of webwxinit again and list them twice.
  const std::string contact = FetchContact(client, group_user_name);
  if (contact.empty()) return;
  LoadGroupList(client, contact);
}

void DispatchMessages(WebClient& client, const std::vector<ReceivedMessage>& messages,
                      const std::string& reply, SeenMessageIds& seen) {
  if (messages.empty()) return;
  const base::WebSessionValues session = client.app.state.session.Get();
  RuleEngine& rules = client.rules;
  // Cut once per reply, and only when a friend request needs its element.
  std::optional<std::vector<std::string_view>> elements;
  // Kept from message to message, so their texts keep their storage.
  std::string time;
  GroupChat chat;

  for (std::size_t i = 0; i < messages.size(); ++i) {
    const ReceivedMessage& message = messages[i];
    // Delivered before in this session: its reply, removal or sale has started already.
    if (!seen.Remember(message.MsgId)) continue;
    const MessageClass what = ClassifyMessage(message, session);

    if (message.MsgType == "51" && Contains(message.ToUserName, kGroupMark))
      EnsureGroupListed(client, message.ToUserName);

    switch (what.kind) {
      case MessageKind::kNone:
        break;
      case MessageKind::kChat: {
        base::FormatMessageTime(message.CreateTime, time);
        if (!Contains(message.FromUserName, kGroupMark) &&
            !Contains(message.ToUserName, kGroupMark)) {
          rules.HandleFriendMessage(message.FromUserName, message.ToUserName, *what.display_text,
                                    time, what.media_address);
          break;
        }
        SplitGroupChat(message, *what.display_text, session.MyUserName, chat);
        EnsureGroupListed(client, *chat.group);
        rules.HandleGroupMessage(*chat.sender, *chat.group, *chat.text, time, what.media_address,
                                 base::MessageStampSeconds(message.CreateTime));
        break;
      }
      case MessageKind::kFriendRequest: {
        if (!elements) elements = CutArrayElements(reply, "AddMsgList");
        // The element of the same index; a reply the cutter cannot follow hands on nothing
        // rather than another message's element.
        if (elements->size() == messages.size())
          rules.HandleFriendRequestMessage(std::string((*elements)[i]));
        break;
      }
      case MessageKind::kTransfer:
        rules.HandleTransferMessage(message.FromUserName, message.ToUserName, message.Content,
                                    base::FormatMessageTime(message.CreateTime));
        break;
      case MessageKind::kSystem:
        rules.HandleSystemMessage(message.FromUserName, message.ToUserName, message.Content,
                                  base::FormatMessageTime(message.CreateTime), reply);
        break;
    }
  }
}

}  // namespace webclient
