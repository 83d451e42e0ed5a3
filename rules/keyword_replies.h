#pragma once

#include <span>
#include <string>

#include "base/table.h"
#include "base/window_controls.h"
#include "webclient/web_client.h"

namespace rules {

// The keyword auto-reply of the group and friend families. Their rule tables share the columns:
// 2 keyword, 3 match ("精准" exact, anything else contains), 4 type ("文本" or "图片"), 5 content
// (alternatives separated by "<br/>", or a picture path), 6 mode ("固定" or "随机").

// Answers the message text with every checked rule that matches (compared with case), in the
// order given (rule order): one message may draw several replies, each sent to `recipient` (the
// group for group rules; for friend rules the sender, whether a rule names him or every friend).
// Each reply is logged in the log box with its send result. An empty text answers nothing.
void ApplyKeywordReplies(webclient::WebClient& client,
                         std::span<const base::Table::IndexedRow> rules,
                         const std::string& recipient, const std::string& text,
                         base::Control log_control);
// The same for a rule set as the table hands it out: the match reads a packed copy of the
// keywords made once per set, so that a message does not walk every rule's whole row.
void ApplyKeywordReplies(webclient::WebClient& client, const base::Table::RowSet& rules,
                         const std::string& recipient, const std::string& text,
                         base::Control log_control);

}  // namespace rules
