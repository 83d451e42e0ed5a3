#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "webclient/received_message.h"

namespace webclient {

// What the synchronisation loop takes from a webwxsync reply: its messages (the members of each
// AddMsgList element as texts) and the next synchronisation keys in their text form.
struct SyncReplyData {
  std::vector<ReceivedMessage> messages;
  std::string sync_key;
};

// Reads a webwxsync reply; nullopt when it is no JSON object with an AddMsgList array (then it
// is no answer at all). Replies in the service's usual form take a quick reader that builds no
// document; anything it cannot vouch for is read through a JsonObject, with the same result.
[[nodiscard]] std::optional<SyncReplyData> ReadSyncReply(std::string_view reply);

// The same into `data`, whose messages are written over in place: the loop reads a reply every
// pass, and the texts keep their storage from one pass to the next. False (and `data` empty)
// when the reply is no answer.
bool ReadSyncReply(std::string_view reply, SyncReplyData& data);

// The two ways on their own. The quick one gives nullopt whenever it is unsure: a text that is
// no JSON, a member of an unusual kind, a repeated member, a byte-order mark, deep nesting.
[[nodiscard]] std::optional<SyncReplyData> ReadSyncReplyQuickly(std::string_view reply);
[[nodiscard]] std::optional<SyncReplyData> ReadSyncReplyWithJsonObject(std::string_view reply);

}  // namespace webclient
