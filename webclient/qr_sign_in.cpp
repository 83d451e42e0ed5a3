#include "webclient/qr_sign_in.h"

#include <curl/curl.h>

#include <cctype>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "base/text.h"
#include "base/time_util.h"
#include "base/web_request.h"
#include "webclient/session.h"
#include "webclient/session_start.h"
#include "webclient/sign_out.h"

namespace webclient {
namespace {

constexpr std::string_view kAppId = "bt299y15s6k07yypcv";
constexpr base::ButtonColours kLampWorking{{0, 224, 128}, {0, 224, 128}, {0, 224, 128}};

bool StopRequested() { return base::CurrentStopToken().stop_requested(); }

// The status code of a login poll reply: the digits after "code=" up to ";", 0 when absent.
int LoginStatusCode(const std::string& reply) {
  std::string text = base::GetTextBetween(reply, "code=", ";");
  const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
  while (!text.empty() && blank(text.front())) text.erase(text.begin());
  while (!text.empty() && blank(text.back())) text.pop_back();
  int code = 0;
  for (char c : text) {
    if (c < '0' || c > '9' || code > 100000) break;
    code = code * 10 + (c - '0');
  }
  return code;
}

std::string JsloginAddress(const base::Settings& settings) {
  const std::string login_page =
      HttpsUrl(settings.second_web_host, "/cgi-bin/mmwebwx-bin/webwxnewloginpage");
  return HttpsUrl(settings.login_host, "/jslogin?appid=" + std::string(kAppId) +
                                           "&redirect_uri=" + base::UrlEncodeText(login_page) +
                                           "&fun=new&lang=zh_CN&_=" + base::GetUnixTimestamp());
}

std::string AsciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

struct UrlFree {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlFree>;

// Where a connection to an address goes, as libcurl's own parser reads the address.
struct ConnectTarget {
  std::string scheme;      // lower case
  std::string host;        // lower case
  std::string port;        // the scheme's own port when the address gives none
  bool extra_parts = false;  // a user, password, login option or zone id: none in a web host
};

std::optional<std::string> UrlPart(CURLU* url, CURLUPart part, unsigned flags) {
  char* text = nullptr;
  if (curl_url_get(url, part, &text, flags) != CURLUE_OK || text == nullptr) return std::nullopt;
  std::string value(text);
  curl_free(text);
  return value;
}

// The address read with the flags and parts that libcurl's transfer itself uses for its URL, so
// that the host checked is the host connected to: no backslash, "@" or escape can make the two
// differ.
std::optional<ConnectTarget> ReadAsConnected(std::string_view address) {
  if (address.find('\0') != std::string_view::npos) return std::nullopt;
  const UrlHandle url(curl_url());
  if (!url) return std::nullopt;
  const std::string text(address);
  if (curl_url_set(url.get(), CURLUPART_URL, text.c_str(),
                   CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
    return std::nullopt;
  std::optional<std::string> scheme = UrlPart(url.get(), CURLUPART_SCHEME, 0);
  std::optional<std::string> host = UrlPart(url.get(), CURLUPART_HOST, 0);
  std::optional<std::string> port = UrlPart(url.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
  if (!scheme || !host || !port) return std::nullopt;
  ConnectTarget target{AsciiLower(*scheme), AsciiLower(*host), std::move(*port)};
  target.extra_parts = UrlPart(url.get(), CURLUPART_USER, 0) ||
                     UrlPart(url.get(), CURLUPART_PASSWORD, 0) ||
                     UrlPart(url.get(), CURLUPART_OPTIONS, 0) ||
                     UrlPart(url.get(), CURLUPART_ZONEID, 0);
  return target;
}

}  // namespace

std::string RedirectSessionHost(const base::Settings& settings, std::string_view address) {
  // The redirect receives the whole cookie jar and hands out every session token: only the
  // service's own web hosts, over https, may have it. A user part is nothing the service writes;
  // it is how another host hides behind a web host's name.
  const std::optional<ConnectTarget> target = ReadAsConnected(address);
  if (!target || target->scheme != "https" || target->extra_parts || target->host.empty())
    return {};
  for (const std::string* web_host : {&settings.main_web_host, &settings.second_web_host}) {
    if (web_host->empty()) continue;
    const std::optional<ConnectTarget> own = ReadAsConnected(RootAddress(*web_host));
    if (own && !own->extra_parts && own->host == target->host && own->port == target->port)
      return *web_host;
  }
  return {};
}

bool RedirectAllowed(const base::Settings& settings, std::string_view address) {
  return !RedirectSessionHost(settings, address).empty();
}

SignInClick DecideSignInClick(const base::ProgramState& state) {
  switch (state.session_phase.load()) {
    case base::SessionPhase::kSignedOut:
      return SignInClick::kOpenQrWindow;
    case base::SessionPhase::kSignedIn:
      return SignInClick::kSignOut;
    case base::SessionPhase::kStarting:
    case base::SessionPhase::kSigningOut:
      break;
  }
  return SignInClick::kNothing;
}

std::string UuidForAddress(std::string_view uuid) { return base::PercentEncode(uuid, "-._~=+"); }

QrFetch FetchQrCode(WebClient& client, QrSignInView& view) {
  base::AppState& app = client.app;
  const base::Settings& settings = app.settings;
  // A fetch may run beside the sign-in's polls (the refresh button). Once the code shown is
  // confirmed, the jar holds that sign-in's cookies and the session is made from them: a fetch
  // still under way then, or one that was stopped (its window closed), leaves the jar and QrUuid
  // alone; its request cut short would otherwise empty the jar. Each step writes what it got
  // under the lock the confirmation is taken under, so no confirmation comes between the look
  // and the write.
  const std::uint64_t confirmations = app.state.qr.Get().confirmations;
  const auto write_if_wanted = [&](const auto& write) {
    return app.state.qr.Update([&](base::QrSignInValues& qr) {
      if (StopRequested() || qr.confirmed || qr.confirmations != confirmations) return false;
      write(qr);
      return true;
    });
  };
  const auto merge = [&app](std::string cookies) { app.http.WxCookies.Merge(cookies); };
  const QrFetch refused{QrFetchOutcome::kRefused, {}};
  base::WebRequest request(app);

  // A new sign-in starts from the home page's cookies alone: nothing of an earlier session goes.
  const SessionReply home = SendSessionRequest(app, request,
                                               {.url = RootAddress(settings.main_web_host),
                                                .first_of_sign_in = true,
                                                .merge_reply_cookies = false});
  if (!write_if_wanted([&](base::QrSignInValues&) { app.http.WxCookies.Set(home.cookies); }))
    return refused;

  const SessionReply jslogin = SendSessionRequest(
      app, request, {.url = JsloginAddress(settings), .merge_reply_cookies = false});
  const std::string uuid = base::GetTextBetween(jslogin.body, "window.QRLogin.uuid = \"", "\"");
  if (!write_if_wanted([&](base::QrSignInValues& qr) {
        merge(jslogin.cookies);
        qr.QrUuid = uuid;
      }))
    return refused;

  std::string picture;
  if (!uuid.empty()) {
    const SessionReply image = SendSessionRequest(
        app, request,
        {.url = HttpsUrl(settings.qr_image_host, "/qrcode/" + UuidForAddress(uuid)),
         .merge_reply_cookies = false});
    if (!write_if_wanted([&](base::QrSignInValues&) { merge(image.cookies); })) return refused;
    picture = image.body;
  }
  view.SetCaption(std::string(kQrCaptionScan));
  if (picture.empty()) return {QrFetchOutcome::kFailed, {}};
  return {QrFetchOutcome::kFetched, std::move(picture)};
}

void ShowNewQrCode(WebClient& client, QrSignInView& view) {
  const QrFetch fetch = FetchQrCode(client, view);
  // A refused fetch got no code of its own: the picture shown belongs to the code the sign-in
  // polls (one shown since the fetch began, after a confirmation whose tokens were refused), and
  // the stand-in over it would leave nothing to scan.
  if (fetch.outcome == QrFetchOutcome::kRefused || StopRequested()) return;
  view.ShowQrCode(fetch.picture);
}

int PollQrSignInStatus(WebClient& client) {
  base::AppState& app = client.app;
  const base::Settings& settings = app.settings;
  const std::string uuid = app.state.qr.Get().QrUuid;
  base::WebRequest request(app);
  const SessionReply reply = SendSessionRequest(
      app, request,
      {.url = HttpsUrl(settings.login_host,
                       "/cgi-bin/mmwebwx-bin/login?loginicon=true&uuid=" + UuidForAddress(uuid) +
                           "&tip=0&r=-1722694480&_=" + base::GetUnixTimestamp()),
       .headers = HeaderLine("Referer", RootAddress(settings.second_web_host)),
       .merge_reply_cookies = false});
  // The reply as text ends at its first zero byte, as the service's script text does.
  const std::string text = reply.body.substr(0, reply.body.find('\0'));
  const int code = LoginStatusCode(text);
  // The reply's cookies and a confirmation in one step: a QR fetch beside the poll either wrote
  // the jar before them or writes nothing after them.
  app.state.qr.Update([&](base::QrSignInValues& qr) {
    std::string cookies = reply.cookies;
    app.http.WxCookies.Merge(cookies);
    if (code != kLoginConfirmed) return;
    qr.confirmed = true;
    ++qr.confirmations;
  });

  switch (code) {
    case kLoginExpired:
      return kLoginExpired;
    case kLoginScanned: {
      std::string avatar = base::DecodeBase64(base::GetTextBetween(text, "base64,", "'"));
      app.state.qr.Update(
          [&](base::QrSignInValues& qr) { qr.QrScannerAvatar = std::move(avatar); });
      return kLoginScanned;
    }
    case kLoginConfirmed: {
      const std::string redirect = base::GetTextBetween(text, "redirect_uri=\"", "\"");
      app.state.qr.Update([&](base::QrSignInValues& qr) { qr.WxRedirectUri = redirect; });
      // A foreign address names no session host: the token request refuses it.
      const std::string host = RedirectSessionHost(settings, redirect);
      if (host.empty()) return kLoginConfirmed;
      app.state.session.Update([&](base::WebSessionValues& session) {
        session.WxHost = host;
        session.WxPushHost = PushHostFor(settings, host);
      });
      return kLoginConfirmed;
    }
    default:
      return 0;
  }
}

bool FetchSessionTokens(WebClient& client) {
  base::AppState& app = client.app;
  const std::string redirect = app.state.qr.Get().WxRedirectUri;
  if (!RedirectAllowed(app.settings, redirect)) {
    SignOutWeChat(client);
    return false;
  }
  base::WebRequest request(app);
  const SessionReply reply = SendSessionRequest(app, request, {.url = redirect});
  // A reply cut short by the window's close says nothing about the sign-in: leave the session
  // as it is rather than signing out of it.
  if (StopRequested()) return false;
  const std::string text = reply.body.substr(0, reply.body.find('\0'));
  if (base::GetTextBetween(text, "<ret>", "</ret>") != "0") {
    SignOutWeChat(client);
    return false;
  }
  app.state.session.Update([&](base::WebSessionValues& session) {
    session.WxSkey = base::GetTextBetween(text, "<skey>", "</skey>");
    session.WxSid = base::GetTextBetween(text, "<wxsid>", "</wxsid>");
    session.WxUin = base::GetTextBetween(text, "<wxuin>", "</wxuin>");
    session.WxPassTicket = base::GetTextBetween(text, "<pass_ticket>", "</pass_ticket>");
  });
  app.port.SetButtonColours(base::Controls::超级按钮_灯_状态, kLampWorking);
  app.port.SetHint(base::Controls::超级按钮_灯_状态, "工作正常");
  return true;
}

void RunQrSignIn(WebClient& client, QrSignInView& view, const QrSignInOptions& options) {
  base::AppState& app = client.app;
  // No code of this sign-in is confirmed yet: its fetches write the jar and QrUuid.
  const auto start_over = [&app] {
    app.state.qr.Update([](base::QrSignInValues& qr) { qr.confirmed = false; });
  };
  start_over();
  ShowNewQrCode(client, view);
  for (;;) {
    if (StopRequested()) return;
    const int code = PollQrSignInStatus(client);
    if (StopRequested()) return;
    if (code == kLoginConfirmed) {
      if (FetchSessionTokens(client)) break;
      if (StopRequested()) return;
      start_over();
      ShowNewQrCode(client, view);
      view.SetCaption(std::string(kQrCaptionTokensFailed));
    } else if (code == kLoginScanned) {
      view.SetCaption(std::string(kQrCaptionScanned));
      view.ShowScannerAvatar(app.state.qr.Get().QrScannerAvatar);
    } else if (code == kLoginExpired) {
      view.SetCaption(std::string(kQrCaptionExpired));
      ShowNewQrCode(client, view);
    }
    app.state.WxSignedIn = 0;
    if (!base::WaitWithMessagePump(app.port, options.poll_pause.count(), 0)) return;
  }
  // Closed in the last moment: the window is gone, so no session starts behind the user's back.
  if (StopRequested()) return;
  app.state.WxSignedIn = 1;
  app.state.session_phase = base::SessionPhase::kStarting;
  if (options.start_session)
    options.start_session(client);
  else
    (void)InitializeWebSessionThread(client);
  view.Close();
}

base::Worker RunQrSignInThread(WebClient client, std::shared_ptr<QrSignInView> view,
                               QrSignInOptions options) {
  base::Worker worker = client.app.threads.Start(
      "QrSignIn", [client, view = std::move(view), options = std::move(options)](
                      std::stop_token) mutable { RunQrSignIn(client, *view, options); });
  client.app.state.QrPollThreadHandle = worker.Id();
  return worker;
}

}  // namespace webclient
