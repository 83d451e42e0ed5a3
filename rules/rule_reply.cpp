/*
 * Sends one reply rule's answer as a picture or as text. A random text is cut to a single
 * alternative before sending, so the returned content is exactly what was sent.
 */
#include "rules/rule_reply.h"

#include <utility>

#include "base/text.h"
#include "webclient/send_message.h"

namespace rules {

SentReply SendRuleReply(webclient::WebClient& client, bool picture, bool random,
                        std::string content, const std::string& recipient) {
  SentReply sent;
  if (picture) {
    sent.result = webclient::SendImageMessage(client, content, recipient);
  } else {
    if (random) content = base::PickRandomAlternative(content);
    sent.result = webclient::SendTextMessage(client, content, recipient);
  }
  sent.content = std::move(content);
  return sent;
}

}  // namespace rules
