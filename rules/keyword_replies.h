#pragma once

#include <functional>
#include <optional>
#include <string>

#include "base/table.h"
#include "webclient/web_client.h"

namespace rules {

// The keyword auto-reply of the group and friend families. Their rule tables share the columns:
// 2 keyword, 3 match ("精准" exact, anything else contains), 4 type ("文本" or "图片"), 5 content
// (alternatives separated by "<br/>", or a picture path), 6 mode ("固定" or "随机").
struct KeywordReplies {
  const base::Table& rules;
  // The log box the reply lines go to.
  std::string log_control;
  // Who a rule's reply goes to, for a rule whose keyword matched; nullopt when the rule is not
  // for this message's chat.
  std::function<std::optional<std::string>(const base::Row& rule)> recipient;
};

// Walks the rule table once, from its first row to the row count read at the start, and answers
// the message text with every checked rule that matches (compared with case), in rule order:
// one message may draw several replies. Each reply is logged with its send result. An empty
// text answers nothing.
void ApplyKeywordReplies(webclient::WebClient& client, const KeywordReplies& replies,
                         const std::string& text);

}  // namespace rules
