/*
 * Sends the contact and group operations of the signed-in web session: adding and removing
 * members, renaming a group, setting a remark, and sending and accepting friend requests. Each is
 * a JSON POST built from the current session values. The outcome comes back as "成功"/"失败" or 1/0,
 * and any exception is caught and reported as failure. Only after a confirmed reply does local
 * state follow: the group list's member count or name, the rule files, member details or the
 * friend list. Friend requests start from a body template that is prepared per session and stored
 * in the app state.
 */
#include "webclient/contact_operations.h"

#include <cstdlib>
#include <utility>

#include "base/tables.h"
#include "base/time_util.h"
#include "webclient/friend_list.h"
#include "webclient/group_list.h"
#include "webclient/json_template.h"
#include "webclient/session.h"

namespace webclient {
namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kSuccess = "成功";
constexpr const char* kFailure = "失败";

std::string UpdateRoomUrl(const base::WebSessionValues& session, const std::string& query) {
  return HttpsUrl(session.WxHost, "/cgi-bin/mmwebwx-bin/webwxupdatechatroom?" + query);
}

// The integer value of a cell as the count column holds it: its leading number, 0 for none.
long long LeadingInteger(const std::string& text) {
  // Base-10 strtoll skips leading spaces, reads an optional sign and digits, and stops at the
  // first other character. "35x" gives 35, and a cell with no leading number gives 0.
  return std::strtoll(text.c_str(), nullptr, 10);
}

std::string VerifyUserBody(const base::WebSessionValues& session) {
  // The braced placeholders stay in the template as they are; SendFriendRequest overwrites Value,
  // VerifyContent and the DeviceID directly rather than replacing that text.
  Json user = Json::object();
  user["Value"] = "{好友标识}";
  user["VerifyUserTicket"] = "";
  Json body = Json::object();
  body["BaseRequest"] = BaseRequest(session, UinForm::kNumber, "e{随机号}");
  body["Opcode"] = 2;
  body["VerifyUserListSize"] = 1;
  body["VerifyUserList"] = Json::array({user});
  body["VerifyContent"] = "{验证消息}";
  body["SceneListCount"] = 1;
  body["SceneList"] = Json::array({33});
  body["skey"] = session.WxSkey;
  return DumpCompact(body);
}

}  // namespace

std::string BuildChatRoomMemberBody(WebClient& client) {
  const base::WebSessionValues session = client.app.state.session.Get();
  Json body = Json::object();
  // The member list and the group name are left as placeholders; UpdateChatRoomMember copies the
  // keys in order and puts the real values in these two.
  body["DelMemberList"] = "{成员标识}";
  body["ChatRoomName"] = "{群标识}";
  body["BaseRequest"] = BaseRequest(session, UinForm::kNumber, "e{随机数}");
  return DumpCompact(body);
}

std::string UpdateChatRoomMember(WebClient& client, const std::string& member_user_name,
                                 const std::string& group_user_name, int mode) {
  try {
    base::AppState& app = client.app;
    const base::WebSessionValues session = app.state.session.Get();
    const bool add = mode == 1;
    // Rebuilt and reparsed on every call, so it carries the session values of this moment.
    // ordered_json keeps the key order in the copy.
    const Json body_template = Json::parse(BuildChatRoomMemberBody(client));
    Json body = Json::object();
    for (const auto& [key, value] : body_template.items()) {
      // For an add the key is renamed, so the body names AddMemberList; a removal keeps
      // DelMemberList. Either way it holds the one member's user name as a string.
      if (key == "DelMemberList")
        body[add ? "AddMemberList" : "DelMemberList"] = member_user_name;
      else if (key == "ChatRoomName")
        body[key] = group_user_name;
      else
        body[key] = value;
    }
    body["BaseRequest"]["DeviceID"] = MakeDeviceId();
    const std::string url =
        UpdateRoomUrl(session, std::string(add ? "fun=addmember" : "fun=delmember") +
                                   "&pass_ticket=" + TokenForAddress(session.WxPassTicket));
    // A reply that does not confirm success leaves the group list and the member details
    // untouched.
    if (!ReplySaysSuccess(PostWithCookieJar(app, url, DumpCompact(body)))) return kFailure;

    // An add fetches the new member's details for that group. A removal only lowers the listed
    // count.
    if (add) {
      FetchGroupMemberDetails(client, member_user_name, "", group_user_name, "");
    } else {
      // Read, lower and write back in one table step: two removals at once lower it twice.
      (void)app.tables.超级列表框_群列表.UpdateCellWhere(
          base::group_list::kUserName, group_user_name, base::group_list::kMemberCount,
          [](const std::string& count) { return std::to_string(LeadingInteger(count) - 1); });
    }
    return kSuccess;
  } catch (...) {
    return kFailure;
  }
}

std::string ModifyChatRoomTopic(WebClient& client, const std::string& new_name,
                                const std::string& group_user_name, GroupRuleFiles rule_files) {
  try {
    base::AppState& app = client.app;
    const base::WebSessionValues session = app.state.session.Get();
    Json body = Json::object();
    body["NewTopic"] = new_name;
    body["ChatRoomName"] = group_user_name;
    body["BaseRequest"] = BaseRequest(session);
    const std::string reply =
        PostWithCookieJar(app, UpdateRoomUrl(session, "fun=modtopic"), DumpCompact(body));
    // The window thread is among the callers; its window stays alive across the request.
    if (app.port.IsWindowThread()) app.port.ProcessEvents(0);
    // Neither the rule files nor the group list change unless the service confirmed the rename.
    if (!ReplySaysSuccess(reply)) return kFailure;
    // The rule files look the old name up in the group list, so they go first; then the list
    // shows the name the service now has, which the next rule and the next rename start from.
    if (rule_files == GroupRuleFiles::kFollowNow)
      client.rules.RenameGroupInRuleFiles(group_user_name, new_name);
    (void)app.tables.超级列表框_群列表.SetCellsWhere(base::group_list::kUserName, group_user_name,
                                                     {{base::group_list::kName, new_name}});
    return kSuccess;
  } catch (...) {
    return kFailure;
  }
}

int SetContactRemark(WebClient& client, const std::string& user_name, const std::string& remark) {
  try {
    base::AppState& app = client.app;
    const base::WebSessionValues session = app.state.session.Get();
    Json body = Json::object();
    body["UserName"] = user_name;
    body["CmdId"] = 2;
    body["RemarkName"] = remark;
    body["BaseRequest"] = BaseRequest(session);
    // The pass ticket travels in the address, in the form TokenForAddress gives it.
    const std::string url =
        HttpsUrl(session.WxHost, "/cgi-bin/mmwebwx-bin/webwxoplog?lang=zh_CN&pass_ticket=" +
                                     TokenForAddress(session.WxPassTicket));
    // Any reply names "Ret"; only Ret 0 means the remark was set.
    return ReplySaysSuccess(PostWithCookieJar(app, url, DumpCompact(body))) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

void PrepareVerifyUserTemplate(WebClient& client) {
  client.app.state.WxVerifyUserBodyTemplate.Set(VerifyUserBody(client.app.state.session.Get()));
}

void PrepareVerifyUserTemplate(WebClient& client, const SessionTicket& session) {
  std::string body = VerifyUserBody(client.app.state.session.Get());
  // The body is built outside the template's lock; only the session check and the swap run under
  // it.
  client.app.state.WxVerifyUserBodyTemplate.Update([&](std::string& kept) {
    if (!session.Ended()) kept = std::move(body);
  });
}

std::string SendFriendRequest(WebClient& client, const std::string& user_name,
                              const std::string& message) {
  try {
    base::AppState& app = client.app;
    const base::WebSessionValues session = app.state.session.Get();
    // Parsed with exceptions off. A template that is not valid JSON, or that lacks a non-empty
    // VerifyUserList, fails below before any request is sent.
    Json body = Json::parse(app.state.WxVerifyUserBodyTemplate.Get(), nullptr, false);
    if (body.is_discarded() || !body.is_object() || !body.contains("VerifyUserList") ||
        !body["VerifyUserList"].is_array() || body["VerifyUserList"].empty())
      return kFailure;
    body["BaseRequest"]["DeviceID"] = MakeDeviceId();
    body["VerifyUserList"][0]["Value"] = user_name;
    body["VerifyContent"] = message;
    const std::string url = HttpsUrl(
        session.WxHost, "/cgi-bin/mmwebwx-bin/webwxverifyuser?r=" + base::GetUnixTimestamp());
    return ReplySaysSuccess(PostWithCookieJar(app, url, DumpCompact(body))) ? kSuccess : kFailure;
  } catch (...) {
    return kFailure;
  }
}

std::string AcceptFriendRequest(WebClient& client, const std::string& user_name,
                                const std::string& ticket) {
  try {
    base::AppState& app = client.app;
    const std::string& url_template = app.settings.accept_friend_url;
    const std::string& body_template = app.settings.accept_friend_body;
    // Both templates come from the settings. If either is missing, or the user name is empty, the
    // call fails without a request.
    if (url_template.empty() || body_template.empty()) return kFailure;
    if (user_name.empty()) return kFailure;
    const std::string url =
        FillPlaceholders(url_template, {{"{时间戳}", base::GetUnixTimestamp()}});
    // The request carries the session's cookies: only the session host may have them.
    const std::string wx_host = app.state.session.Get().WxHost;
    // rfind at position 0 is a prefix test: the filled address must begin with the root address of
    // the session host.
    if (wx_host.empty() || url.rfind(RootAddress(wx_host), 0) != 0) return kFailure;
    // A stored body can carry the session's own tokens only through placeholders.
    const base::WebSessionValues session = app.state.session.Get();
    Json body;
    // If the template cannot be filled, the call fails before anything is sent.
    if (!FillJsonTemplate(body_template,
                          {{"{随机数}", base::MakeRandomDigits(15)},
                           {"{UserName}", user_name},
                           {"{Ticket}", ticket}},
                          {{"{Uin}", NumberOrText(session.WxUin)},
                           {"{Sid}", session.WxSid},
                           {"{Skey}", session.WxSkey},
                           {"{DeviceID}", MakeDeviceId()}},
                          body))
      return kFailure;
    if (!ReplySaysSuccess(PostWithCookieJar(app, url, DumpCompact(body)))) return kFailure;
    (void)LoadFriendListThread(client);
    return kSuccess;
  } catch (...) {
    return kFailure;
  }
}

}  // namespace webclient
