/*
 * Scripts the sign-in steps of the fake web service and checks the requests a client sends for
 * them. Free functions build each reply text: the jslogin line carrying a uuid, the poll states
 * 408, 201 and 200, the token XML, and a QR picture body that names its uuid. FakeWeChatSignIn
 * registers these on the server: the home page, the jslogin replies in turn with one picture per
 * uuid, the login polls and the token replies. Its Expect* methods use gtest to assert the method,
 * host, path, query and header lines of a recorded request, and ExpectDefaultLines holds the
 * header rules they share.
 */
#include "support/fake_wechat_sign_in.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <regex>

namespace testing_support {
namespace {

constexpr char kUserAgent[] =
    "Mozilla/5.0 (Windows NT 10.0) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/51.0.2704.63 Safari/537.36";

std::string Base64(const std::string& bytes) {
  // EVP_EncodeBlock writes 4 characters for each started group of 3 bytes, then a NUL, so the
  // buffer is sized for that and cut to the returned length. For example, 5 bytes give 8
  // characters.
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                     reinterpret_cast<const unsigned char*>(bytes.data()),
                                     static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(length));
  return out;
}

// "name:port" without its port, as the fake records the Host line.
std::string HostName(const std::string& host) { return host.substr(0, host.rfind(':')); }

std::string Escaped(const std::string& text) {
  // Backslash-escapes each regex special character, so hosts and uuids match literally:
  // "wx.localhost" becomes "wx\.localhost".
  return std::regex_replace(text, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
}

// The lines WebRequest adds to a block that lacks them, the cookie, and no other line.
void ExpectDefaultLines(const RecordedRequest& request, const std::string& referer,
                        const std::string& jar) {
  EXPECT_EQ(request.Header("Accept"), "*/*");
  EXPECT_EQ(request.Header("Referer"), referer);
  EXPECT_EQ(request.Header("Accept-Language"), "zh-cn");
  EXPECT_EQ(request.Header("User-Agent"), kUserAgent);
  EXPECT_EQ(request.Header("Content-Type"), "application/x-www-form-urlencoded");
  // An empty jar means the request must carry no Cookie line at all.
  if (jar.empty())
    EXPECT_FALSE(request.HasHeader("Cookie")) << request.Header("Cookie");
  else
    EXPECT_EQ(request.Header("Cookie"), jar);
  // Any header outside this list, compared case-insensitively, fails the test. Host and
  // Content-Length are allowed but their values are not checked.
  for (const auto& [name, value] : request.headers) {
    static const std::regex known(
        "Host|Accept|Referer|Accept-Language|User-Agent|Content-Type|Cookie|Content-Length",
        std::regex::icase);
    EXPECT_TRUE(std::regex_match(name, known)) << "unexpected header " << name;
  }
}

std::string OwnAddress(const RecordedRequest& request, const std::string& host) {
  // Rebuilds the request's full address on `host`, adding "?query" only when there is a query. It
  // serves as the expected Referer for jslogin and the QR picture.
  return "https://" + host + request.path + (request.query.empty() ? "" : "?" + request.query);
}

}  // namespace

std::string JsloginReplyText(const std::string& uuid) {
  return "window.QRLogin.code = 200; window.QRLogin.uuid = \"" + uuid + "\";";
}

std::string LoginExpiredText() { return "window.code=408;"; }

std::string LoginScannedText(const std::string& avatar) {
  // An empty avatar gives the scanned state without a userAvatar line.
  if (avatar.empty()) return "window.code=201;";
  return "window.code=201;window.userAvatar = 'data:img/jpg;base64," + Base64(avatar) + "';";
}

std::string LoginConfirmedText(const std::string& redirect_uri) {
  return "window.code=200;\nwindow.redirect_uri=\"" + redirect_uri + "\";";
}

std::string TokenReplyText(const SessionTokens& t) {
  return "<error><ret>" + t.ret + "</ret><message></message><skey>" + t.skey + "</skey><wxsid>" +
         t.wxsid + "</wxsid><wxuin>" + t.wxuin + "</wxuin><pass_ticket>" + t.pass_ticket +
         "</pass_ticket><isgrayscale>1</isgrayscale></error>";
}

std::string QrPictureFor(const std::string& uuid) {
  // The uuid sits between fixed leading and trailing bytes, so a test can tell whose picture the
  // client fetched.
  return std::string("\xFF\xD8\xFF\xE0", 4) + "qr:" + uuid + std::string("\0\xFF\xD9", 3);
}

ScriptedReply FakeWeChatSignIn::HomePage() {
  return ScriptedReply{.body = "<!DOCTYPE html><html><head><title>微信网页版</title></head></html>",
                       .headers = {{"Set-Cookie", "MM_WX_NOTIFY_STATE=1; Path=/"},
                                   {"Set-Cookie", "MM_WX_SOUND_STATE=1; Path=/"}},
                       .content_type = "text/html"};
}

void FakeWeChatSignIn::ServeQrCodes(const std::vector<std::string>& uuids) {
  // jslogin hands out its replies in turn, one per uuid, while each uuid's picture has its own
  // path. A second QR code thus gets the second uuid and can fetch that uuid's picture.
  server_.Reply("/", HomePage());
  std::vector<ScriptedReply> jslogin;
  for (const std::string& uuid : uuids) {
    jslogin.push_back(ScriptedReply{.body = JsloginReplyText(uuid),
                                    .headers = {{"Set-Cookie", "webwxuvid=uv01; Path=/"}},
                                    .content_type = "application/javascript"});
    server_.Reply("/qrcode/" + uuid,
                  ScriptedReply{.body = QrPictureFor(uuid), .content_type = "image/jpeg"});
  }
  server_.ReplyInTurn("/jslogin", std::move(jslogin));
}

void FakeWeChatSignIn::ServeLoginPolls(std::vector<ScriptedReply> replies) {
  server_.ReplyInTurn(kLoginPollPath, std::move(replies));
}

void FakeWeChatSignIn::ServeTokens(const std::vector<SessionTokens>& tokens) {
  std::vector<ScriptedReply> replies;
  for (const SessionTokens& t : tokens) {
    ScriptedReply reply{.body = TokenReplyText(t), .content_type = "text/plain"};
    // Only a reply with ret "0" sets the session cookies, scoped to wx.localhost, which every host
    // of FakeWeChatHosts sits under. Any other ret sends the XML alone.
    if (t.ret == "0") {
      reply.headers = {{"Set-Cookie", "wxuin=" + t.wxuin + "; Domain=wx.localhost; Path=/; Secure"},
                       {"Set-Cookie", "wxsid=" + t.wxsid + "; Domain=wx.localhost; Path=/; Secure"},
                       {"Set-Cookie", "webwx_data_ticket=gSdata01; Domain=wx.localhost; Path=/"}};
    }
    replies.push_back(std::move(reply));
  }
  server_.ReplyInTurn(kTokenPath, std::move(replies));
}

ScriptedReply FakeWeChatSignIn::Poll(std::string text) {
  return ScriptedReply{.body = std::move(text), .content_type = "application/javascript"};
}

std::string FakeWeChatSignIn::RedirectAddress(const std::string& host) {
  return "https://" + host + kTokenPath +
         "?ticket=A8qwapRqaX-0E3b_Ud2cTXXX@qrticket_0&uuid=QeoTvJ1PBQ==&lang=zh_CN&scan=1700000000";
}

void FakeWeChatSignIn::ExpectHomePageRequest(const RecordedRequest& request) const {
  SCOPED_TRACE("home page");
  EXPECT_EQ(request.method, "GET");
  EXPECT_EQ(request.host, HostName(hosts_.main_web));
  EXPECT_EQ(request.path, "/");
  EXPECT_EQ(request.query, "");
  ExpectDefaultLines(request, "https://" + hosts_.main_web + "/", "");
}

void FakeWeChatSignIn::ExpectJsloginRequest(const RecordedRequest& request,
                                            const std::string& jar) const {
  SCOPED_TRACE("jslogin");
  EXPECT_EQ(request.method, "GET");
  EXPECT_EQ(request.host, HostName(hosts_.login));
  EXPECT_EQ(request.path, "/jslogin");
  // The redirect address goes in the query URL-encoded, so the port's ':' must appear as %3A. The
  // `_` value is matched as any 13 digits, because it is not fixed.
  const std::string second = std::regex_replace(hosts_.second_web, std::regex(":"), "%3A");
  const std::regex query(Escaped("appid=bt299y15s6k07yypcv&redirect_uri=https%3A%2F%2F" + second +
                                 "%2Fcgi-bin%2Fmmwebwx-bin%2Fwebwxnewloginpage"
                                 "&fun=new&lang=zh_CN&_=") +
                         "[0-9]{13}");
  EXPECT_TRUE(std::regex_match(request.query, query)) << request.query;
  ExpectDefaultLines(request, OwnAddress(request, hosts_.login), jar);
}

void FakeWeChatSignIn::ExpectQrPictureRequest(const RecordedRequest& request,
                                              const std::string& uuid,
                                              const std::string& jar) const {
  SCOPED_TRACE("QR picture");
  EXPECT_EQ(request.method, "GET");
  EXPECT_EQ(request.host, HostName(hosts_.qr_image));
  EXPECT_EQ(request.path, "/qrcode/" + uuid);
  EXPECT_EQ(request.query, "");
  ExpectDefaultLines(request, OwnAddress(request, hosts_.qr_image), jar);
}

void FakeWeChatSignIn::ExpectLoginPollRequest(const RecordedRequest& request,
                                              const std::string& uuid,
                                              const std::string& jar) const {
  SCOPED_TRACE("login poll");
  EXPECT_EQ(request.method, "GET");
  EXPECT_EQ(request.host, HostName(hosts_.login));
  EXPECT_EQ(request.path, kLoginPollPath);
  // The uuid and the other parameters are matched literally, and only the `_` value is free.
  const std::regex query(Escaped("loginicon=true&uuid=" + uuid + "&tip=0&r=-1722694480&_=") +
                         "[0-9]{13}");
  EXPECT_TRUE(std::regex_match(request.query, query)) << request.query;
  // The poll's Referer is the second web host's root, not the poll's own address.
  ExpectDefaultLines(request, "https://" + hosts_.second_web + "/", jar);
}

void FakeWeChatSignIn::ExpectTokenRequest(const RecordedRequest& request, const std::string& host,
                                          const std::string& jar) const {
  SCOPED_TRACE("token request");
  EXPECT_EQ(request.method, "GET");
  EXPECT_EQ(request.host, HostName(host));
  // The request's address must equal RedirectAddress exactly, query included, and that same
  // address is expected as its Referer.
  EXPECT_EQ(OwnAddress(request, host), RedirectAddress(host));
  ExpectDefaultLines(request, RedirectAddress(host), jar);
}

}  // namespace testing_support
