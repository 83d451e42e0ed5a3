#pragma once

#include <string>

namespace webclient {

// One message of a webwxsync reply, as the synchronisation loop hands it on.
struct ReceivedMessage {
  std::string FromUserName;
  std::string ToUserName;
  std::string MsgType;     // decimal text
  std::string Content;
  std::string CreateTime;  // decimal seconds
  std::string MsgId;
};

}  // namespace webclient
