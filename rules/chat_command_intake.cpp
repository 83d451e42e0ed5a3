// Where the friend and group intakes hand a "#" message to the chat commands.
#include "rules/chat_commands.h"
#include "rules/engine.h"

namespace rules {

void Engine::StartChatCommand(base::Table& list, base::RowId row) {
  const ChatCommandList which = &list == &app_.tables.超级列表框_好友_聊天消息
                                    ? ChatCommandList::kFriend
                                    : ChatCommandList::kGroup;
  (void)HandleChatCommandThread(client_, which, row);
}

}  // namespace rules
