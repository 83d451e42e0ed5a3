/*
 * Posts a webwxcreatechatroom request that lists each given member in order, then takes the new
 * group's user name out of the reply text.
 */
#include "webclient/create_chat_room.h"

#include "base/time_util.h"
#include "webclient/json_template.h"
#include "webclient/session.h"

namespace webclient {

std::string CreateChatRoom(WebClient& client, const std::vector<std::string>& member_user_names) {
  try {
    base::AppState& app = client.app;
    const base::WebSessionValues session = app.state.session.Get();
    using Json = nlohmann::ordered_json;
    Json members = Json::array();
    for (const std::string& user_name : member_user_names)
      members.push_back(Json{{"UserName", user_name}});
    Json body = Json::object();
    body["MemberCount"] = member_user_names.size();
    body["MemberList"] = std::move(members);
    body["Topic"] = "";
    body["BaseRequest"] = BaseRequest(session);
    const std::string url = HttpsUrl(
        session.WxHost, "/cgi-bin/mmwebwx-bin/webwxcreatechatroom?r=" + base::GetUnixTimestamp() +
                            "&lang=zh_CN&pass_ticket=" + TokenForAddress(session.WxPassTicket));
    const std::string reply = PostWithCookieJar(app, url, DumpCompact(body));
    // The first "@@" anywhere in the reply is taken as the start of the group's user name; for a
    // reply holding "@@abc", the name is "@@abc".
    const std::size_t start = reply.find("@@");
    if (start == std::string::npos) return {};
    // With no closing quote after it, the name runs to the end of the reply.
    const std::size_t end = reply.find('"', start + 2);
    return "@@" +
           reply.substr(start + 2, end == std::string::npos ? std::string::npos : end - start - 2);
  } catch (...) {
    // An exception from building or sending the request gives the same empty text as a reply that
    // names no group.
    return {};
  }
}

}  // namespace webclient
