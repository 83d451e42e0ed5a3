// A webwxsync reply as the synchronisation loop reads it: both readers on any bytes, and they
// must agree wherever the quick one vouches for a reply.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "webclient/sync_reply.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view reply(reinterpret_cast<const char*>(data), size);
  const auto quick = webclient::ReadSyncReplyQuickly(reply);
  const auto slow = webclient::ReadSyncReplyWithJsonObject(reply);
  if (quick) {
    if (!slow || quick->sync_key != slow->sync_key ||
        quick->messages.size() != slow->messages.size())
      std::abort();
    for (std::size_t i = 0; i < quick->messages.size(); ++i) {
      const auto& a = quick->messages[i];
      const auto& b = slow->messages[i];
      if (a.FromUserName != b.FromUserName || a.ToUserName != b.ToUserName ||
          a.MsgType != b.MsgType || a.Content != b.Content || a.CreateTime != b.CreateTime ||
          a.MsgId != b.MsgId)
        std::abort();
    }
  }
  (void)webclient::ReadSyncReply(reply);
  return 0;
}
