#pragma once

#include <string>

#include "webclient/web_client.h"

namespace webclient {

// Sets WxSendMsgUrl and WxSendMsgBodyTemplate from the session values.
void PrepareSendMessageTemplate(WebClient& client);
// Sets WxUploadBodyTemplate and WxUploadHeaderTemplate.
void PrepareUploadTemplates(WebClient& client);
// "成功！" or "失败！".
std::string SendTextMessage(WebClient& client, const std::string& text,
                            const std::string& to_user_name);
// "成功！" or "失败！".
std::string SendImageMessage(WebClient& client, const std::string& picture_path,
                             const std::string& to_user_name);
// Mode 0 lower-case, 1 upper-case, any other alternating (lower at odd positions).
std::string MakeRandomLetters(int count, int mode = 0);

}  // namespace webclient
