/*
 * Creates the chat room and, on failure, flashes the status line and returns empty; otherwise it
 * names the room and reloads the group list only when the rename answers "成功".
 */
#include "ui/core/group_creation.h"

#include "base/time_util.h"
#include "webclient/contact_operations.h"
#include "webclient/contact_refresh.h"
#include "webclient/create_chat_room.h"

namespace ui {

std::string CreateNamedGroup(webclient::WebClient& client, const std::string& name,
                             const std::vector<std::string>& member_user_names) {
  base::WindowPort& port = client.app.port;
  const std::string group = webclient::CreateChatRoom(client, member_user_names);
  if (group.empty()) {
    port.SetText(base::Controls::标签_提示, "创建群聊失败，请减少好友勾选数量试试...");
    base::FlashPromptLabel(port);
    return {};
  }
  port.SetText(base::Controls::标签_提示, "创建群聊成功...");
  // A failed rename still returns the new group's user name.
  if (webclient::ModifyChatRoomTopic(client, name, group) == "成功")
    webclient::LoadGroupList(client, "");
  return group;
}

}  // namespace ui
