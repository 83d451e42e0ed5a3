#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/app_state.h"
#include "base/http_request.h"
#include "base/json_object.h"
#include "base/web_request.h"

namespace webclient {

// The push host that answers synccheck for a session host: the main push host when the session
// host is the main web host itself, the second push host for any other.
[[nodiscard]] std::string PushHostFor(const base::Settings& settings, std::string_view wx_host);
// The host that takes picture uploads.
[[nodiscard]] std::string FileHostFor(std::string_view wx_host);
// "https://" + host + "/".
[[nodiscard]] std::string RootAddress(std::string_view host);

// "e" followed by 15 random digits, made afresh for every body and every synccheck.
[[nodiscard]] std::string MakeDeviceId();

// How a BaseRequest carries the user number: a quoted text in webwxinit, a bare number in every
// other body.
enum class UinForm { kNumber, kQuoted };

// The BaseRequest object of every JSON body sent to the session host: Uin, Sid, Skey, DeviceID
// in this order. The DeviceID is a fresh one unless a template keeps its placeholder there
// ("e{随机数}") to fill per request.
[[nodiscard]] nlohmann::ordered_json BaseRequest(const base::WebSessionValues& session,
                                                 UinForm uin = UinForm::kNumber,
                                                 std::string device_id = MakeDeviceId());
// The same object as compact JSON text, for bodies joined from pieces of text.
[[nodiscard]] std::string BaseRequestJson(const base::WebSessionValues& session,
                                          UinForm uin = UinForm::kNumber,
                                          std::string_view device_id = MakeDeviceId());

// The synchronisation keys as the program keeps them: Key "_" Val per element of SyncKey.List,
// joined by "|". Empty for an empty or missing list.
[[nodiscard]] std::string SyncKeyText(const base::JsonObject& reply,
                                      std::string_view path = "SyncKey");
// For the synccheck query: every "|" as "%7C" (and as TokenForAddress below).
[[nodiscard]] std::string SyncKeyQueryText(std::string_view sync_key);
// A value the service handed out (a key, a ticket, an id) as it goes into an address: letters,
// digits, "-", ".", "_", "~" kept, every other byte percent-encoded, so no value can add a query
// key, change the path or end the request line. "%" is kept: the service sends some tickets
// percent-encoded already, and encoding them again would change them.
[[nodiscard]] std::string TokenForAddress(std::string_view token);
// For the webwxsync body: each piece split at its first "_" (the key) and its last "_" (the
// value). Pieces without "_" are left out.
[[nodiscard]] std::vector<std::pair<std::string, std::string>> SplitSyncKeyText(
    std::string_view sync_key);
// The SyncKey object of the loop's webwxsync body: Count, the number of "_" in the keys, as
// quoted text, and List, {"Key":k,"Val":v} per piece, each a number where it is one.
[[nodiscard]] std::string SyncKeyJson(std::string_view sync_key);

// One header line, "Name: value".
[[nodiscard]] std::string HeaderLine(std::string_view name, std::string_view value);
// Joins header lines by CR LF.
[[nodiscard]] std::string HeaderBlock(const std::vector<std::string>& lines);
// The six exact lines of the webwxinit request.
[[nodiscard]] std::string WebwxinitHeaderBlock(const base::Settings& settings);

// How a request's header lines are chosen.
enum class HeaderWay {
  kDefaults,  // the given lines plus the default lines WebRequest adds when missing
  kExact,     // exactly the given lines
  kNone,      // only the Cookie header
};

// One request of the session side through a WebRequest.
struct SessionRequest {
  std::string method = "GET";
  std::string url;
  HeaderWay way = HeaderWay::kDefaults;
  std::string headers;  // the given lines
  std::string body;
  // The first request of a sign-in sends no cookie and replaces the jar with the reply's.
  bool first_of_sign_in = false;
  // False keeps the reply's cookies out of the jar: the logout, and the QR fetch, which writes
  // them itself only while the sign-in still wants its code.
  bool merge_reply_cookies = true;
};

struct SessionReply {
  bool answered = false;  // a reply of any status came
  int status = 0;
  std::string body;     // the reply's bytes (the service speaks UTF-8)
  std::string cookies;  // the reply's cookies, "name=value; …"
};

// Opens, sets the header lines the chosen way and the cookie jar, sends, reads the reply and
// merges its cookies into the jar, as every session request does. A request object that could
// not be made gives an empty reply.
SessionReply SendSessionRequest(base::AppState& app, base::WebRequest& request,
                                const SessionRequest& what);

// POSTs a text body through SendHttpRequest with the default header lines, the cookie jar sent
// and then merged with the reply's cookies; the reply's text (empty when the request failed).
// `reply`, when given, gets what the reply gave besides its body.
std::string PostWithCookieJar(base::AppState& app, const std::string& url, std::string body,
                              base::HttpReply* reply = nullptr);

// Whether the work running now gives up: its thread was stopped or the session signed out. The
// long reads of a session (its start, a group refresh) ask it before each request.
[[nodiscard]] bool SessionEnding(const base::AppState& app);

// The https address of a path on a host.
[[nodiscard]] std::string HttpsUrl(std::string_view host, std::string_view path_and_query);

}  // namespace webclient
