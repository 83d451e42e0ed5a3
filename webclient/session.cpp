/*
 * Builds the pieces of the session's requests (hosts, addresses, the BaseRequest object, header
 * blocks) and sends them with the shared cookie jar app.http.WxCookies. The sync keys move through
 * three forms: SyncKeyText flattens a reply's SyncKey.List into "Key_Val|Key_Val" text,
 * SyncKeyQueryText percent-encodes that text for the synccheck address, and SplitSyncKeyText with
 * SyncKeyJson turns it back into the webwxsync body's object. SendSessionRequest and
 * PostWithCookieJar are the two ways a request goes out, both reading and feeding the same jar, so
 * a sign-in's first request must reset it before any later merge.
 */
#include "webclient/session.h"

#include <algorithm>
#include <utility>

#include "base/http_request.h"
#include "base/json_text.h"
#include "base/text.h"
#include "base/thread_host.h"
#include "base/time_util.h"
#include "webclient/json_template.h"

namespace webclient {
namespace {

// [{"Key":k,"Val":v},...], written out directly: the loop sends it every pass, and a JSON
// document per pass cost more than the rest of the body.
std::string PairListJson(const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::string list = "[";
  for (const auto& [key, value] : pairs) {
    // "[" alone has size 1, so a larger list already holds an element and needs a comma; pairs
    // ("1","100"),("2","200") give [{"Key":1,"Val":100},{"Key":2,"Val":200}] when both values read
    // as numbers.
    if (list.size() > 1) list += ',';
    list += "{\"Key\":";
    list += NumberOrTextJson(key);
    list += ",\"Val\":";
    list += NumberOrTextJson(value);
    list += '}';
  }
  return list + "]";
}

}  // namespace

std::string PushHostFor(const base::Settings& settings, std::string_view wx_host) {
  return wx_host == settings.main_web_host ? settings.main_push_host : settings.second_push_host;
}

std::string FileHostFor(std::string_view wx_host) { return "file." + std::string(wx_host); }

std::string RootAddress(std::string_view host) { return "https://" + std::string(host) + "/"; }

std::string HttpsUrl(std::string_view host, std::string_view path_and_query) {
  return "https://" + std::string(host) + std::string(path_and_query);
}

std::string MakeDeviceId() { return "e" + base::MakeRandomDigits(15); }

std::string BaseRequestJson(const base::WebSessionValues& session, UinForm uin,
                            std::string_view device_id) {
  // Written out directly: every member-details request of the group read carries one, and a
  // document per request cost more than the request's own preparation.
  std::string json = "{\"Uin\":";
  // Only webwxinit asks for the quoted form; every other body lets NumberOrTextJson decide how the
  // user number is written.
  if (uin == UinForm::kQuoted)
    base::AppendJsonString(json, session.WxUin);
  else
    json += NumberOrTextJson(session.WxUin);
  json += ",\"Sid\":";
  base::AppendJsonString(json, session.WxSid);
  json += ",\"Skey\":";
  base::AppendJsonString(json, session.WxSkey);
  json += ",\"DeviceID\":";
  base::AppendJsonString(json, device_id);
  json += '}';
  return json;
}

nlohmann::ordered_json BaseRequest(const base::WebSessionValues& session, UinForm uin,
                                   std::string device_id) {
  return nlohmann::ordered_json::parse(BaseRequestJson(session, uin, device_id));
}

std::string SyncKeyText(const base::JsonObject& reply, std::string_view path) {
  const std::string list = std::string(path) + ".List";
  std::string text;
  // A missing list counts as zero items, so the loop never runs and the text stays empty.
  const int count = reply.GetCount(list);
  for (int i = 0; i < count; ++i) {
    const std::string item = list + "[" + std::to_string(i) + "]";
    if (!text.empty()) text += "|";
    // Reply keys 1 and 2 with values 100 and 200 become "1_100|2_200".
    text += reply.GetText(item + ".Key") + "_" + reply.GetText(item + ".Val");
  }
  return text;
}

std::string SyncKeyQueryText(std::string_view sync_key) { return TokenForAddress(sync_key); }

std::string TokenForAddress(std::string_view token) { return base::PercentEncode(token, "-._~%"); }

std::vector<std::pair<std::string, std::string>> SplitSyncKeyText(std::string_view sync_key) {
  std::vector<std::pair<std::string, std::string>> pairs;
  std::size_t start = 0;
  // An empty text yields no pairs. For "1_100|2_200" the first pass takes "1_100" and sets start
  // to 6; the second reaches the end, and start becomes size + 1, which ends the loop. A trailing
  // "|" leaves an empty last piece, which has no "_" and is skipped.
  while (start <= sync_key.size() && !sync_key.empty()) {
    std::size_t end = sync_key.find('|', start);
    if (end == std::string_view::npos) end = sync_key.size();
    const std::string_view piece = sync_key.substr(start, end - start);
    const std::size_t first = piece.find('_');
    const std::size_t last = piece.rfind('_');
    if (first != std::string_view::npos)
      pairs.emplace_back(std::string(piece.substr(0, first)), std::string(piece.substr(last + 1)));
    start = end + 1;
  }
  return pairs;
}

std::string SyncKeyJson(std::string_view sync_key) {
  // Count is the number of "_" in the whole text, not the number of pieces, so a piece with two
  // underscores adds two.
  const auto underscores = std::count(sync_key.begin(), sync_key.end(), '_');
  return "{\"Count\":\"" + std::to_string(underscores) +
         "\",\"List\":" + PairListJson(SplitSyncKeyText(sync_key)) + "}";
}

std::string HeaderLine(std::string_view name, std::string_view value) {
  return std::string(name) + ": " + std::string(value);
}

std::string HeaderBlock(const std::vector<std::string>& lines) {
  std::string block;
  for (const std::string& line : lines) {
    if (!block.empty()) block += "\r\n";
    block += line;
  }
  return block;
}

std::string WebwxinitHeaderBlock(const base::Settings& settings) {
  return HeaderBlock({
      HeaderLine("Host", settings.main_web_host),
      "Connection: keep-alive",
      "Accept: application/json, text/plain, */*",
      "User-Agent: Mozilla/5.0 (Windows NT 10.0) AppleWebKit/537.36 (KHTML, like Gecko) "
      "Chrome/51.0.2704.63 Safari/537.36",
      "Content-Type: application/json;charset=UTF-8",
      HeaderLine("Referer", RootAddress(settings.main_web_host)),
  });
}

SessionReply SendSessionRequest(base::AppState& app, base::WebRequest& request,
                                const SessionRequest& what) {
  SessionReply reply;
  // No request was made, so the reply stays unanswered, with status 0 and an empty body.
  if (!request.IsCreated()) {
    // No request, no reply cookies: a new sign-in still starts from an empty jar.
    if (what.first_of_sign_in && what.merge_reply_cookies) app.http.WxCookies.Set({});
    return reply;
  }
  std::string url = what.url;
  request.Open(what.method, url);
  switch (what.way) {
    case HeaderWay::kDefaults: {
      std::string block = what.headers;
      request.SetHeaders(block);
      break;
    }
    case HeaderWay::kExact:
      request.SetHeaderLines(what.headers);
      break;
    case HeaderWay::kNone:
      request.SetHeaderLines("");
      break;
  }
  // A sign-in's first request must reach the service with no cookie from an earlier session.
  if (!what.first_of_sign_in) request.SetCookie(app.http.WxCookies.Get());
  reply.answered = request.SendText(what.body);
  reply.status = request.GetStatus();
  reply.body = request.TakeResponseBody();
  reply.cookies = request.GetResponseCookies();
  if (!what.merge_reply_cookies) return reply;
  // The first reply of a sign-in replaces the jar wholesale; later replies only merge into it,
  // keeping cookies they do not name.
  if (what.first_of_sign_in) {
    app.http.WxCookies.Set(reply.cookies);
  } else {
    std::string cookies = reply.cookies;
    app.http.WxCookies.Merge(cookies);
  }
  return reply;
}

std::string PostWithCookieJar(base::AppState& app, const std::string& url, std::string body,
                              base::HttpReply* reply) {
  base::HttpRequestArgs args;
  args.url = url;
  args.method = 1;
  args.text_body = std::move(body);
  args.cookies = &app.http.WxCookies;
  return base::SendHttpRequest(app.http, args, reply);
}

bool SessionEnding(const base::AppState& app) {
  // Either signal is enough: a stopped worker thread, or a signed-out flag that the sign-out
  // clears before it ends the session.
  return base::CurrentStopRequested() || app.state.WxSignedIn == 0;
}

}  // namespace webclient
