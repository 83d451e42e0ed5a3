#pragma once

#include <string>

#include "webclient/web_client.h"

namespace rules {

// What a reply rule sent, and how the send went.
struct SentReply {
  std::string content;  // the text sent, or the picture file's path
  std::string result;   // the send's result word
};

// Sends a reply rule's answer to the recipient: the picture file its content names, or its text.
// A text in random mode sends one of its "<br/>"-separated alternatives, chosen afresh.
SentReply SendRuleReply(webclient::WebClient& client, bool picture, bool random,
                        std::string content, const std::string& recipient);

}  // namespace rules
