#pragma once

#include <string>
#include <vector>

#include "support/fake_https_server.h"
#include "support/fake_wechat_hosts.h"

namespace testing_support {

// The QR sign-in of the fake web service: the main web host's home page, jslogin, the QR
// pictures, the login status poll and the redirect address that hands out the tokens, each
// answered in the service's own text form, and a check per request of what the client sent.

inline constexpr char kLoginPollPath[] = "/cgi-bin/mmwebwx-bin/login";
inline constexpr char kTokenPath[] = "/cgi-bin/mmwebwx-bin/webwxnewloginpage";

// `window.QRLogin.code = 200; window.QRLogin.uuid = "<uuid>";`
[[nodiscard]] std::string JsloginReplyText(const std::string& uuid);
// `window.code=408;`
[[nodiscard]] std::string LoginExpiredText();
// `window.code=201;` with the avatar as a base64 data address; without one when empty.
[[nodiscard]] std::string LoginScannedText(const std::string& avatar);
// `window.code=200;` and the redirect address.
[[nodiscard]] std::string LoginConfirmedText(const std::string& redirect_uri);

struct SessionTokens {
  std::string ret = "0";
  std::string skey = "@crypt_3f2a_skey";
  std::string wxsid = "QwErTy12sid";
  std::string wxuin = "2100123456";
  std::string pass_ticket = "AbC%2Bdef";
};
// The XML of the redirect address's reply.
[[nodiscard]] std::string TokenReplyText(const SessionTokens& tokens);

// The picture the fake serves for a uuid (stands for the service's JPEG).
[[nodiscard]] std::string QrPictureFor(const std::string& uuid);

class FakeWeChatSignIn {
 public:
  FakeWeChatSignIn(FakeHttpsServer& server, const FakeWeChatHosts& hosts)
      : server_(server), hosts_(hosts) {}

  // The cookies each step sets, as the client's jar holds them afterwards.
  static constexpr char kHomeCookies[] = "MM_WX_NOTIFY_STATE=1; MM_WX_SOUND_STATE=1";
  static constexpr char kJsloginCookies[] = "webwxuvid=uv01";
  static constexpr char kTokenCookies[] =
      "wxuin=2100123456; wxsid=QwErTy12sid; webwx_data_ticket=gSdata01";

  // The home page, jslogin with these uuids in turn (the last one again after them) and a
  // picture for each.
  void ServeQrCodes(const std::vector<std::string>& uuids);
  // The main web host's home page, with its cookies (kHomeCookies).
  [[nodiscard]] static ScriptedReply HomePage();
  // The login status replies in turn (the last one again after them).
  void ServeLoginPolls(std::vector<ScriptedReply> replies);
  // The token replies in turn.
  void ServeTokens(const std::vector<SessionTokens>& tokens);

  // A login poll reply with text only (status 200, the script's content type).
  [[nodiscard]] static ScriptedReply Poll(std::string text);
  // The address the confirmed poll sends the client to, on the given session host.
  [[nodiscard]] static std::string RedirectAddress(const std::string& host);

  // The checks of each request: method, host, path, query, header lines and cookie.
  void ExpectHomePageRequest(const RecordedRequest& request) const;
  void ExpectJsloginRequest(const RecordedRequest& request, const std::string& jar) const;
  void ExpectQrPictureRequest(const RecordedRequest& request, const std::string& uuid,
                              const std::string& jar) const;
  void ExpectLoginPollRequest(const RecordedRequest& request, const std::string& uuid,
                              const std::string& jar) const;
  void ExpectTokenRequest(const RecordedRequest& request, const std::string& host,
                          const std::string& jar) const;

 private:
  FakeHttpsServer& server_;
  const FakeWeChatHosts& hosts_;
};

}  // namespace testing_support
