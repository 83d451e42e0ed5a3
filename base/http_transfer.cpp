#include "base/http_transfer.h"

#include <curl/curl.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <charconv>
#include <optional>
#include <stop_token>

#include "base/cookie_jar.h"
#include "base/http_context_internals.h"
#include "base/thread_host.h"

namespace base {
namespace {

constexpr long kMaxRedirects = 10;
constexpr int kPollMilliseconds = 1000;

std::string_view Trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

bool HasLineBreakOrNul(std::string_view text) {
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
}

// "https://host:port" of an address: requests to one origin prefer the cache that holds a
// connection to it.
std::string OriginOf(std::string_view url) {
  const std::size_t scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos) return std::string(url);
  return std::string(url.substr(0, url.find_first_of("/?#", scheme_end + 3)));
}

// A reply body announced as larger than this gets this much room at first and grows from there:
// the announcement is the peer's word, not memory the program owes it.
constexpr std::size_t kMaxBodyReserve = std::size_t{8} << 20;

struct Collector {
  std::size_t max_body = kServiceReplyCeiling;
  std::string body;
  std::string headers;
  std::vector<std::string> set_cookies;
};

// The body's room, taken once from the reply's Content-Length instead of growing the buffer by
// copies as the bytes come. (A compressed reply is decoded, so the length is only a hint.)
void ReserveBody(Collector& collector, std::string_view value) {
  std::size_t length = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), length);
  if (error != std::errc() || end != value.data() + value.size()) return;
  if (collector.body.empty())
    collector.body.reserve(std::min({length, kMaxBodyReserve, collector.max_body}));
}

size_t OnBody(char* data, size_t size, size_t count, void* collector_ptr) {
  auto& collector = *static_cast<Collector*>(collector_ptr);
  const std::size_t length = size * count;
  std::string& body = collector.body;
  // Counted here, after libcurl decoded the reply: the wire size says nothing of what a
  // compressed body becomes. Anything short of the whole chunk ends the transfer as failed.
  if (length > collector.max_body - body.size()) return 0;
  // Grown by doubling as usual, but never past the ceiling, so a reply just under it does not
  // get twice its room.
  if (body.size() + length > body.capacity())
    body.reserve(std::min(std::max(body.capacity() * 2, body.size() + length), collector.max_body));
  body.append(data, length);
  return length;
}

size_t OnHeader(char* data, size_t size, size_t count, void* collector_ptr) {
  auto& collector = *static_cast<Collector*>(collector_ptr);
  std::string_view line(data, size * count);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (line.starts_with("HTTP/")) {
    // A new response begins (an interim one or the target of a redirect): only the last
    // response's headers are reported.
    collector.headers.clear();
  } else if (!line.empty()) {
    const std::size_t colon = line.find(':');
    const std::string_view name = colon != std::string_view::npos ? line.substr(0, colon) : "";
    if (HeaderNamesEqual(name, "Content-Length"))
      ReserveBody(collector, Trim(line.substr(colon + 1)));
    if (colon != std::string_view::npos && HeaderNamesEqual(name, "Set-Cookie")) {
      std::string cookie = CookieOfSetCookie(line.substr(colon + 1));
      if (!cookie.empty()) collector.set_cookies.push_back(std::move(cookie));
      collector.headers += "Set-Cookie";
      collector.headers += line.substr(colon);
    } else {
      collector.headers += line;
    }
    collector.headers += "\r\n";
  }
  return size * count;
}

int OnProgress(void* token, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const std::stop_token*>(token)->stop_requested() ? 1 : 0;
}

// Gives every new TLS connection the context's shared store of trusted CAs.
CURLcode UseTrustStore(CURL*, void* ssl_ctx, void* trust) {
  X509_STORE* store = static_cast<const TrustStore*>(trust)->store();
  if (store == nullptr) return CURLE_SSL_CACERT_BADFILE;
  SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(ssl_ctx), store);
  return CURLE_OK;
}

struct SlistFree {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Slist = std::unique_ptr<curl_slist, SlistFree>;

bool Append(Slist& list, const char* line) {
  curl_slist* grown = curl_slist_append(list.get(), line);
  if (grown == nullptr) return false;
  list.release();
  list.reset(grown);
  return true;
}

// The caller's lines and nothing else: libcurl's own Accept, Expect, Content-Type and
// Accept-Encoding lines are switched off unless the caller gave them.
std::optional<Slist> BuildHeaderList(const RequestHeaders& headers) {
  Slist list;
  // libcurl writes a Host line the caller gives first of all, out of the caller's order; an
  // empty "Host:" ahead of it switches libcurl's own Host off, and the caller's line is then
  // sent where the caller put it.
  if (headers.Has("Host") && !Append(list, "Host:")) return std::nullopt;
  std::string line;  // one buffer for every line: libcurl keeps a copy of each
  for (const auto& [name, value] : headers.lines()) {
    line.assign(name);
    line += ": ";
    line += value;
    if (!Append(list, line.c_str())) return std::nullopt;
  }
  constexpr std::pair<std::string_view, const char*> kOwn[] = {
      {"Accept", "Accept:"},
      {"Expect", "Expect:"},
      {"Content-Type", "Content-Type:"},
      {"Accept-Encoding", "Accept-Encoding:"}};
  for (const auto& [name, off] : kOwn)
    if (!headers.Has(name) && !Append(list, off)) return std::nullopt;
  return list;
}

// Wakes the transfer's poll when a stop is requested from another thread.
struct Waker {
  CURLM* multi;
  void operator()() const { curl_multi_wakeup(multi); }
};

void SetMethodAndBody(CURL* easy, const TransferSpec& spec) {
  const bool has_body = spec.body != nullptr && !spec.body->empty();
  // The body lives as long as the transfer: libcurl reads it in place.
  const auto set_body = [&] {
    const char* data = spec.body != nullptr ? spec.body->data() : "";
    const auto size = static_cast<curl_off_t>(spec.body != nullptr ? spec.body->size() : 0);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, size);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, data);
  };
  if (spec.method == "HEAD") {
    curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
  } else if (spec.method == "GET" && !has_body) {
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  } else if (spec.method == "POST") {
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    set_body();
  } else {
    const std::string method(spec.method);  // libcurl keeps its own copy
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
    if (has_body) set_body();
  }
}

// Runs the transfer on the cache until it ends or the stop token fires.
CURLcode Run(CURLM* multi, CURL* easy, const std::stop_token& token) {
  if (curl_multi_add_handle(multi, easy) != CURLM_OK) return CURLE_FAILED_INIT;
  CURLcode result = CURLE_ABORTED_BY_CALLBACK;
  {
    std::optional<std::stop_callback<Waker>> wake;
    if (token.stop_possible()) wake.emplace(token, Waker{multi});
    while (!token.stop_requested()) {
      int running = 0;
      if (curl_multi_perform(multi, &running) != CURLM_OK) {
        result = CURLE_FAILED_INIT;
        break;
      }
      bool done = false;
      int queued = 0;
      while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == easy) {
          result = message->data.result;
          done = true;
        }
      }
      if (done) break;
      if (running == 0) {
        result = CURLE_FAILED_INIT;  // ended without a word: count it as a failure
        break;
      }
      curl_multi_poll(multi, nullptr, 0, kPollMilliseconds, nullptr);
    }
  }
  curl_multi_remove_handle(multi, easy);
  return token.stop_requested() ? CURLE_ABORTED_BY_CALLBACK : result;
}

}  // namespace

void RequestHeaders::Set(std::string_view name, std::string_view value) {
  if (value.empty()) {
    std::erase_if(lines_, [&](const Line& line) { return HeaderNamesEqual(line.first, name); });
    return;
  }
  for (Line& line : lines_) {
    if (HeaderNamesEqual(line.first, name)) {
      line.first.assign(name);
      line.second.assign(value);
      return;
    }
  }
  if (lines_.empty()) lines_.reserve(8);  // a request's usual lines without growing
  lines_.emplace_back(name, value);
}

void RequestHeaders::SetLines(std::string_view block) {
  std::size_t start = 0;
  while (start <= block.size()) {
    std::size_t end = block.find("\r\n", start);
    if (end == std::string_view::npos) end = block.size();
    const std::string_view line = block.substr(start, end - start);
    start = end + 2;
    // Name and value as GetHeaderLineName and GetHeaderLineValue cut them.
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string_view name = Trim(line.substr(0, colon));
    const std::string_view value = Trim(line.substr(colon + 1));
    // A lone line break inside a line would start a header the caller never wrote.
    if (name.empty() || HasLineBreakOrNul(name) || HasLineBreakOrNul(value)) continue;
    Set(name, value);
  }
}

bool RequestHeaders::Has(std::string_view name) const {
  return std::any_of(lines_.begin(), lines_.end(),
                     [&](const Line& line) { return HeaderNamesEqual(line.first, name); });
}

std::string AddDefaultHeaderLines(std::string block, std::string_view referer,
                                  std::string_view user_agent) {
  const std::pair<std::string_view, std::string> defaults[] = {
      {"Accept:", "Accept: */*"},
      {"Referer:", "Referer: " + std::string(referer)},
      {"Accept-Language:", "Accept-Language: zh-cn"},
      {"User-Agent:", "User-Agent: " + std::string(user_agent)},
      {"Content-Type:", "Content-Type: application/x-www-form-urlencoded"},
  };
  for (const auto& [name, line] : defaults) {
    if (block.find(name) != std::string::npos) continue;
    if (!block.empty()) block += "\r\n";
    block += line;
  }
  return block;
}

bool HeaderNamesEqual(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return lower(x) == lower(y);
  });
}

std::string CookieOfSetCookie(std::string_view value) {
  return std::string(Trim(value.substr(0, value.find(';'))));
}

TransferResult PerformTransfer(HttpContext& http, void* easy_handle, const TransferSpec& spec) {
  TransferResult result;
  CURL* easy = easy_handle;
  if (easy == nullptr) return result;
  curl_easy_reset(easy);
  static const RequestHeaders kNoHeaders;
  std::optional<Slist> header_list =
      BuildHeaderList(spec.headers != nullptr ? *spec.headers : kNoHeaders);
  if (!header_list) return result;

  HttpContext::Internals& internals = http.internals();
  const TrustSnapshot trust = internals.Trust();
  const std::stop_token token = CurrentStopToken();
  Collector collector;
  collector.max_body = spec.max_body_bytes;

  curl_easy_setopt(easy, CURLOPT_URL, spec.url != nullptr ? spec.url->c_str() : "");
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  // A redirect never leaves https: a 307 would send the body again, Sid and Skey with it, in
  // clear to whatever address the reply names.
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
  // An empty proxy also keeps libcurl from reading the proxy variables of the environment.
  curl_easy_setopt(easy, CURLOPT_PROXY, spec.proxy.c_str());
  if (!spec.proxy.empty() && !spec.proxy_user.empty()) {
    const CURLoption user = spec.credentials_for_server ? CURLOPT_USERNAME : CURLOPT_PROXYUSERNAME;
    const CURLoption password =
        spec.credentials_for_server ? CURLOPT_PASSWORD : CURLOPT_PROXYPASSWORD;
    curl_easy_setopt(easy, user, spec.proxy_user.c_str());
    curl_easy_setopt(easy, password, spec.proxy_password.c_str());
  }
  curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, spec.follow_redirects ? 1L : 0L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
  // Decode a compressed reply; the Accept-Encoding line this would add is switched off above.
  curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, header_list->get());
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  // A TLS session lives in the connection that made it and goes with it. Handles serve one
  // thread after another (HttpContext), and a session handed to a second connection may be
  // updated by one thread while another thread's handshake reads it.
  curl_easy_setopt(easy, CURLOPT_SSL_SESSIONID_CACHE, 0L);
  // libcurl loads no CA file of its own; the context's store holds the system's CAs and ours.
  curl_easy_setopt(easy, CURLOPT_CAINFO, nullptr);
  curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
  curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, UseTrustStore);
  curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, trust.trust.get());
  if (trust.sessions->handle() != nullptr)
    curl_easy_setopt(easy, CURLOPT_SHARE, trust.sessions->handle());
  if (spec.connect_timeout_ms > 0)
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, spec.connect_timeout_ms);
  if (spec.stall_timeout_s > 0) {
    // No overall limit unless asked: a long poll that the server holds within these limits is
    // not cut.
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, spec.stall_timeout_s);
  }
  if (spec.whole_timeout_ms > 0) curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, spec.whole_timeout_ms);
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, OnProgress);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &token);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &collector);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &collector);
  SetMethodAndBody(easy, spec);

  std::string origin = OriginOf(spec.url != nullptr ? std::string_view(*spec.url) : "");
  CURLM* multi = internals.TakeConnectionCache(origin);
  const CURLcode code = multi != nullptr ? Run(multi, easy, token) : CURLE_OUT_OF_MEMORY;
  long status = 0;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  // The bytes of the requests written to the connection, this transfer's only (the reset above
  // cleared them): none means the service cannot have seen it.
  long request_bytes = 0;
  curl_easy_getinfo(easy, CURLINFO_REQUEST_SIZE, &request_bytes);
  // Let go of everything that lives only as long as this call.
  curl_easy_setopt(easy, CURLOPT_SHARE, nullptr);
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, nullptr);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, nullptr);
  internals.ReturnConnectionCache(multi, std::move(origin), trust.generation);

  if (code != CURLE_OK) {
    result.reach = request_bytes > 0 ? RequestReach::kSent : RequestReach::kNotSent;
    return result;
  }
  result.ok = true;
  result.reach = RequestReach::kAnswered;
  result.status = static_cast<int>(status);
  result.body = std::move(collector.body);
  result.headers = std::move(collector.headers);
  result.set_cookies = std::move(collector.set_cookies);
  return result;
}

}  // namespace base
