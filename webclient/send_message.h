#pragma once

#include <string>

#include "webclient/session_scope.h"
#include "webclient/web_client.h"

namespace webclient {

// Sets WxSendMsgUrl and WxSendMsgBodyTemplate from the session values.
void PrepareSendMessageTemplate(WebClient& client);
// Sets WxUploadBodyTemplate and WxUploadHeaderTemplate.
void PrepareUploadTemplates(WebClient& client);
// The same for work of that session: nothing once it has ended. The look is taken under the
// templates' own lock, and the sign-out ends the session before it empties them there, so
// templates of an ended session never land after the emptying.
void PrepareUploadTemplates(WebClient& client, const SessionTicket& session);
// "成功！" or "失败！".
std::string SendTextMessage(WebClient& client, const std::string& text,
                            const std::string& to_user_name);

// What became of a send, for a caller that must not send the same thing twice (a prepaid code).
enum class SendOutcome {
  kConfirmed,   // the service answered that it took it
  kNotTaken,    // the service cannot have it: it never reached the service, or was refused
  kUnanswered,  // it reached the service, or may have, and no answer says what became of it (a
                // stop at the program's end, a time-out, a reply that is none of the service's)
};
// SendTextMessage, telling a send that never reached the service from one without an answer.
SendOutcome DeliverTextMessage(WebClient& client, const std::string& text,
                               const std::string& to_user_name);
// "成功！" or "失败！".
std::string SendImageMessage(WebClient& client, const std::string& picture_path,
                             const std::string& to_user_name);
// Mode 0 lower-case, 1 upper-case, any other alternating (lower at odd positions).
std::string MakeRandomLetters(int count, int mode = 0);

}  // namespace webclient
