/*
 * Scripts the fake HTTPS server to act as the chat service for one sign-in at a time, and sets the
 * app's state as that sign-in leaves it. NthSignIn derives distinct tokens and names from n.
 * ServeSignIn puts handlers on the init, contact-list and send paths that compare each request
 * with that sign-in and answer Ret 1101 otherwise. SignInAs writes the same values into the app.
 * After ServeSignIn for sign-in n+1, requests still carrying sign-in n's tokens get the
 * session-gone answer.
 */
#include "support/fake_wechat_account.h"

#include <cctype>
#include <memory>
#include <set>

#include <nlohmann/json.hpp>

#include "support/fake_wechat_send.h"

namespace testing_support {
namespace {

using Json = nlohmann::ordered_json;

// The answer to a session the service no longer knows.
std::string SessionGoneText() {
  return FakeWeChatSession::Layout(Json{{"BaseResponse", {{"Ret", 1101}, {"ErrMsg", ""}}}});
}

// A text or number member as text ("" when it is neither).
std::string TextOf(const Json& object, const char* key) {
  // Numbers are accepted so that a Uin sent as the JSON number 2100123451 equals the token
  // "2100123451". Unsigned is tested first because is_number_integer is also true for unsigned
  // values.
  if (!object.is_object() || !object.contains(key)) return {};
  const Json& value = object[key];
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number_unsigned()) return std::to_string(value.get<unsigned long long>());
  if (value.is_number_integer()) return std::to_string(value.get<long long>());
  return {};
}

// A query value as the service reads it: every "%XY" decoded.
std::string Decoded(const std::string& value) {
  // Only '%' followed by two hex digits is decoded; any other '%' is kept, and '+' stays '+'.
  // "ticket1%2B" gives "ticket1+". Both sides are decoded before comparing, so escaped and plain
  // forms of a ticket match.
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '%' && i + 2 < value.size() &&
        std::isxdigit(static_cast<unsigned char>(value[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(value[i + 2]))) {
      out += static_cast<char>(std::stoi(value.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += value[i];
    }
  }
  return out;
}

// All three must match. A missing member gives "", which differs from every token NthSignIn makes.
bool CarriesTokens(const Json& base_request, const SessionTokens& tokens) {
  return TextOf(base_request, "Uin") == tokens.wxuin &&
         TextOf(base_request, "Sid") == tokens.wxsid && TextOf(base_request, "Skey") == tokens.skey;
}

}  // namespace

// For n = 3: main web host, skey "@crypt_skey_3", sid "sid_3", uin "2100123453", pass_ticket
// "ticket3%2B", names "@me_3" and "@pal_3". No two sign-ins share a token or a name.
FakeSignIn NthSignIn(const FakeWeChatHosts& hosts, int n) {
  const std::string k = std::to_string(n);
  FakeSignIn sign_in;
  sign_in.host = n % 2 == 1 ? hosts.main_web : hosts.second_web;
  sign_in.tokens.skey = "@crypt_skey_" + k;
  sign_in.tokens.wxsid = "sid_" + k;
  sign_in.tokens.wxuin = std::to_string(2100123450 + n);
  sign_in.tokens.pass_ticket = "ticket" + k + "%2B";
  sign_in.user_name = "@me_" + k;
  sign_in.friend_user_name = "@pal_" + k;
  return sign_in;
}

std::string HostWithoutPort(const std::string& host) { return host.substr(0, host.rfind(':')); }

void ServeSignIn(FakeHttpsServer& server, const FakeSignIn& sign_in,
                 const std::vector<FakeGroup>& groups, bool hold_contact_list) {
  // ServeSession runs first so that the Handle calls below replace its answers on these three
  // paths.
  FakeWeChatSession session(server);
  session.ServeSession(groups);

  const std::string init_reply = FakeWeChatSession::InitReplyText(
      sign_in.user_name, "昵称" + sign_in.user_name, {{"1", "650"}, {"2", "651"}});
  server.Handle(FakeWeChatSession::kInitPath, [sign_in, init_reply](const RecordedRequest& r) {
    const Json body = FakeWeChatSession::BodyJson(r);
    if (Decoded(r.QueryValue("pass_ticket")) != Decoded(sign_in.tokens.pass_ticket) ||
        !body.is_object() || !CarriesTokens(body.value("BaseRequest", Json()), sign_in.tokens))
      return ScriptedReply{.body = SessionGoneText()};
    return ScriptedReply{.body = init_reply, .content_type = "application/json; charset=UTF-8"};
  });

  const std::string contacts =
      FakeWeChatSession::GroupsContactListReplyText(groups, {sign_in.friend_user_name});
  // Also checks the request's host against the sign-in's, without the port. With
  // hold_contact_list, both the good and the session-gone answer hang.
  server.Handle(FakeWeChatSession::kContactPath,
                [sign_in, contacts, hold_contact_list](const RecordedRequest& r) {
                  if (r.host != HostWithoutPort(sign_in.host) ||
                      Decoded(r.QueryValue("skey")) != Decoded(sign_in.tokens.skey) ||
                      Decoded(r.QueryValue("pass_ticket")) != Decoded(sign_in.tokens.pass_ticket))
                    return ScriptedReply{.body = SessionGoneText(), .hang = hold_contact_list};
                  return ScriptedReply{.body = contacts, .hang = hold_contact_list};
                });

  // A send is accepted to the friend or to any served group, and to no one else.
  std::set<std::string> receivers = {sign_in.friend_user_name};
  for (const FakeGroup& group : groups) receivers.insert(group.user_name);
  server.Handle(fake_send::kSendMsgPath, [sign_in, receivers](const RecordedRequest& r) {
    const Json body = FakeWeChatSession::BodyJson(r);
    const bool accepted =
        r.method == "POST" && r.host == HostWithoutPort(sign_in.host) &&
        Decoded(r.QueryValue("pass_ticket")) == Decoded(sign_in.tokens.pass_ticket) &&
        body.is_object() && CarriesTokens(body.value("BaseRequest", Json()), sign_in.tokens) &&
        TextOf(body.value("Msg", Json()), "FromUserName") == sign_in.user_name &&
        receivers.contains(TextOf(body.value("Msg", Json()), "ToUserName"));
    return ScriptedReply{.body = fake_send::SendMsgText(accepted ? 0 : 1101)};
  });
}

void SignInAs(base::AppState& app, const FakeWeChatHosts& hosts, const FakeSignIn& sign_in) {
  app.state.session.Update([&](base::WebSessionValues& s) {
    s.WxHost = sign_in.host;
    // The push host is the one paired with whichever web host the sign-in uses.
    s.WxPushHost = sign_in.host == hosts.main_web ? hosts.main_push : hosts.second_push;
    s.WxSkey = sign_in.tokens.skey;
    s.WxSid = sign_in.tokens.wxsid;
    s.WxUin = sign_in.tokens.wxuin;
    s.WxPassTicket = sign_in.tokens.pass_ticket;
  });
  app.http.WxCookies.Set("wxuin=" + sign_in.tokens.wxuin + "; wxsid=" + sign_in.tokens.wxsid +
                         "; webwx_data_ticket=data_" + sign_in.tokens.wxsid);
  app.state.WxSignedIn = 1;
  app.state.session_phase = base::SessionPhase::kStarting;
}

}  // namespace testing_support
