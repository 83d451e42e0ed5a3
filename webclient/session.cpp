#include "webclient/session.h"

#include <nlohmann/json.hpp>

#include "base/time_util.h"

namespace webclient {
namespace {

// Key and value of the synchronisation keys are numbers; one that is not (a service change)
// goes as text rather than being lost.
nlohmann::ordered_json NumberOrText(const std::string& text) {
  if (!text.empty() && text.size() < 20 &&
      text.find_first_not_of("0123456789") == std::string::npos)
    return std::stoull(text);
  return text;
}

// [{"Key":k,"Val":v},...], written out directly: the loop sends it every pass, and a JSON
// document per pass cost more than the rest of the body. What is no number still goes through
// the JSON writer.
std::string PairListJson(const std::vector<std::pair<std::string, std::string>>& pairs) {
  const auto append = [](std::string& out, const std::string& text) {
    const nlohmann::ordered_json item = NumberOrText(text);
    if (item.is_number())
      out += std::to_string(item.get<std::uint64_t>());
    else
      out += item.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  };
  std::string list = "[";
  for (const auto& [key, value] : pairs) {
    if (list.size() > 1) list += ',';
    list += "{\"Key\":";
    append(list, key);
    list += ",\"Val\":";
    append(list, value);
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

std::string BaseRequestJson(const base::WebSessionValues& session, bool quote_uin) {
  nlohmann::ordered_json base_request;
  if (quote_uin)
    base_request["Uin"] = session.WxUin;
  else
    base_request["Uin"] = NumberOrText(session.WxUin);
  base_request["Sid"] = session.WxSid;
  base_request["Skey"] = session.WxSkey;
  base_request["DeviceID"] = MakeDeviceId();
  return base_request.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string SyncKeyText(const base::JsonObject& reply, std::string_view path) {
  const std::string list = std::string(path) + ".List";
  std::string text;
  const int count = reply.GetCount(list);
  for (int i = 0; i < count; ++i) {
    const std::string item = list + "[" + std::to_string(i) + "]";
    if (!text.empty()) text += "|";
    text += reply.GetText(item + ".Key") + "_" + reply.GetText(item + ".Val");
  }
  return text;
}

std::string SyncKeyQueryText(std::string_view sync_key) { return TokenForAddress(sync_key); }

std::string TokenForAddress(std::string_view token) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(token.size() + 16);
  for (const char c : token) {
    const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '.' || c == '_' || c == '~' || c == '%';
    if (keep) {
      out += c;
    } else {
      const auto byte = static_cast<unsigned char>(c);
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    }
  }
  return out;
}

std::vector<std::pair<std::string, std::string>> SplitSyncKeyText(std::string_view sync_key) {
  std::vector<std::pair<std::string, std::string>> pairs;
  std::size_t start = 0;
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

std::string SyncKeyListJson(std::string_view sync_key) {
  return PairListJson(SplitSyncKeyText(sync_key));
}

std::string SyncKeyJson(std::string_view sync_key) {
  const std::vector<std::pair<std::string, std::string>> pairs = SplitSyncKeyText(sync_key);
  return "{\"Count\":" + std::to_string(pairs.size()) + ",\"List\":" + PairListJson(pairs) + "}";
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
  if (!request.IsCreated()) {
    // No request, no reply cookies: a new sign-in still starts from an empty jar.
    if (what.first_of_sign_in) app.http.WxCookies.Set({});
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
  if (!what.first_of_sign_in) request.SetCookie(app.http.WxCookies.Get());
  reply.answered = request.SendText(what.body);
  reply.status = request.GetStatus();
  reply.body = request.GetResponseBody();
  if (what.first_of_sign_in)
    app.http.WxCookies.Set(request.GetResponseCookies());
  else if (what.merge_reply_cookies) {
    std::string cookies = request.GetResponseCookies();
    app.http.WxCookies.Merge(cookies);
  }
  return reply;
}

}  // namespace webclient
