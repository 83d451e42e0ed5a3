#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/program_state.h"
#include "webclient/received_message.h"
#include "webclient/seen_message_ids.h"
#include "webclient/web_client.h"

namespace webclient {

// What the dispatch makes of a message's type.
enum class MessageKind { kNone, kChat, kFriendRequest, kTransfer, kSystem };

struct MessageClass {
  MessageKind kind = MessageKind::kNone;
  // Chat only: the text the intakes show, the message's own Content or one of the fixed texts
  // of the media kinds (never a copy); null for every other kind.
  const std::string* display_text = nullptr;
  std::string media_address;  // chat media only: where the phone's copy can be fetched
};

// The dispatch table: kind, display text and media address of a message by its MsgType.
[[nodiscard]] MessageClass ClassifyMessage(const ReceivedMessage& message,
                                           const base::WebSessionValues& session);

// Looks the group up in the group table by user name; when it is not listed, reads its record
// from the service and lists it.
void EnsureGroupListed(WebClient& client, const std::string& group_user_name);

// Hands every message of one webwxsync reply, in order, to its intake in the rule engine.
// `reply` is the reply text the messages came from (friend requests get their own element of
// it, system messages all of it). `seen` is the session's memory of the ids handed over: a
// message whose MsgId it holds is skipped whole, one without an id is handed over every time.
void DispatchMessages(WebClient& client, const std::vector<ReceivedMessage>& messages,
                      const std::string& reply, SeenMessageIds& seen);

}  // namespace webclient
