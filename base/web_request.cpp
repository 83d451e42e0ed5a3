/*
 * Runs one HTTP request at a time on a transfer handle borrowed from the HTTP context and handed
 * back in the destructor. Open records the method and url and clears the previous headers and
 * reply. The header setters fill headers_. Send packs that state and the limits into a
 * TransferSpec, runs PerformTransfer, and keeps the result in reply_, which the reply readers then
 * read. Most calls return at once when no handle was obtained.
 */
#include "base/web_request.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>

#include "base/cookie_jar.h"
#include "base/http_context_internals.h"

namespace base {
namespace {

// The User-Agent that SetHeaders passes to AddDefaultHeaderLines for a block that lacks one.
constexpr std::string_view kUserAgent =
    "Mozilla/5.0 (Windows NT 10.0) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/51.0.2704.63 Safari/537.36";
constexpr int kDefaultTimeoutMs = 30000;

// With no zero byte, find gives npos and substr keeps the whole string.
std::string UpToFirstZero(const std::string& bytes) { return bytes.substr(0, bytes.find('\0')); }

}  // namespace

WebRequest::WebRequest(AppState& app) : WebRequest(app.http, app.port) {}

WebRequest::WebRequest(HttpContext& http, WindowPort& port)
    : http_(http), easy_(http.internals().TakeTransferHandle()) {
  if (easy_ == nullptr) {
    port.ShowMessageBox("友情提示", "WinHttp对象创建失败！");
    return;
  }
  SetTimeouts(kDefaultTimeoutMs, kDefaultTimeoutMs, kDefaultTimeoutMs, kDefaultTimeoutMs);
}

WebRequest::~WebRequest() { http_.internals().ReturnTransferHandle(static_cast<CURL*>(easy_)); }

void WebRequest::Open(std::string_view method, std::string& url) {
  if (easy_ == nullptr) return;
  std::string lower = url.substr(0, 4);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (lower != "http") url = "http://" + url;
  // An empty method is sent as GET.
  method_ = method.empty() ? "GET" : std::string(method);
  url_ = url;
  opened_ = true;
  headers_.Clear();
  reply_ = {};
}

void WebRequest::SetHeaders(std::string& header_block) {
  if (easy_ == nullptr) return;
  header_block = AddDefaultHeaderLines(std::move(header_block), url_, kUserAgent);
  headers_.SetLines(header_block);
}

void WebRequest::SetHeaderLines(std::string_view header_block) {
  if (easy_ == nullptr) return;
  headers_.SetLines(header_block);
}

bool WebRequest::SetCookie(std::string_view cookie_jar) { return SetHeader("Cookie", cookie_jar); }

bool WebRequest::SetHeader(std::string_view name, std::string_view value) {
  // The explicit length keeps the NUL in the set; built from the bare literal, the view would stop
  // before it.
  constexpr std::string_view kLineBreaking("\r\n\0", 3);
  if (easy_ == nullptr || name.empty() || name.find(':') != std::string_view::npos ||
      name.find_first_of(kLineBreaking) != std::string_view::npos ||
      value.find_first_of(kLineBreaking) != std::string_view::npos) {
    return false;
  }
  std::string line(name);
  line += ": ";
  line += value;
  headers_.SetLines(line);  // the same checks as every other line
  return true;
}

void WebRequest::SetTimeouts(int resolve_ms, int connect_ms, int send_ms, int receive_ms) {
  // The larger limit wins and negatives count as 0; for example, resolve 5000 and connect 10000
  // give 10000 ms.
  connect_timeout_ms_ = std::max(std::max(resolve_ms, connect_ms), 0);
  const int stall_ms = std::max(std::max(send_ms, receive_ms), 0);
  // Rounds up to whole seconds so a small limit does not become 0, which means no limit: 1500 ms
  // gives 2 s and 1 ms gives 1 s.
  stall_timeout_s_ = (stall_ms + 999) / 1000;
}

bool WebRequest::SendText(const std::string& body) { return Send(body); }

bool WebRequest::SendBytes(const std::string& bytes) { return Send(bytes); }

bool WebRequest::Send(const std::string& body) {
  if (easy_ == nullptr || !opened_) return false;
  TransferSpec spec;
  spec.method = method_;
  // The spec points at url_ and the caller's body; both outlive the PerformTransfer call below.
  spec.url = &url_;
  spec.body = &body;
  spec.headers = &headers_;
  spec.follow_redirects = false;
  spec.connect_timeout_ms = connect_timeout_ms_;
  spec.stall_timeout_s = stall_timeout_s_;
  spec.max_body_bytes = max_reply_bytes_;
  // Each send replaces the whole previous reply, including on failure.
  reply_ = PerformTransfer(http_, easy_, spec);
  return reply_.ok;
}

std::string WebRequest::TakeResponseBody() { return std::move(reply_.body); }

std::string WebRequest::GetResponseBodyText() const { return UpToFirstZero(reply_.body); }

std::string WebRequest::GetResponseText() const { return UpToFirstZero(reply_.body); }

std::string WebRequest::GetResponseHeader(std::string_view name) const {
  std::string_view headers = reply_.headers;
  // Walks the CRLF-separated lines; the last line may lack a CRLF, and npos then ends the loop
  // after that line is checked.
  while (!headers.empty()) {
    const std::size_t end = headers.find("\r\n");
    const std::string_view line = headers.substr(0, end);
    if (HeaderNamesEqual(GetHeaderLineName(line), name)) return GetHeaderLineValue(line);
    if (end == std::string_view::npos) break;
    headers.remove_prefix(end + 2);
  }
  return {};
}

std::string WebRequest::GetResponseCookies() const {
  std::string cookies;
  for (const std::string& cookie : reply_.set_cookies) {
    if (!cookies.empty()) cookies += "; ";
    cookies += cookie;
  }
  return cookies;
}

std::string WebRequest::GetTextBetween(std::string_view text, std::string_view left,
                                       std::string_view right, int start, int* found_length,
                                       std::optional<int> max_length, int* found_position,
                                       bool empty_when_longer) {
  if (found_length != nullptr) *found_length = 0;
  if (found_position != nullptr) *found_position = 0;
  // The start is 1-based, and any start of 1 or less searches from the beginning.
  const std::size_t from = start > 1 ? static_cast<std::size_t>(start - 1) : 0;
  if (from > text.size()) return {};
  const std::size_t left_at = text.find(left, from);
  if (left_at == std::string_view::npos) return {};
  const std::size_t inner = left_at + left.size();
  // Stored 1-based and set even when the right marker is then missing: with left "a=" found at
  // index 3, it becomes 6.
  if (found_position != nullptr) *found_position = static_cast<int>(inner) + 1;
  const std::size_t right_at = text.find(right, inner);
  if (right_at == std::string_view::npos) return {};
  const std::size_t length = right_at - inner;
  if (found_length != nullptr) *found_length = static_cast<int>(length);
  // The comparison is made in long long so that a negative maximum cannot wrap; a negative maximum
  // cuts the result to empty.
  if (max_length && static_cast<long long>(length) > *max_length) {
    if (empty_when_longer) return {};
    return std::string(text.substr(inner, static_cast<std::size_t>(std::max(*max_length, 0))));
  }
  return std::string(text.substr(inner, length));
}

}  // namespace base
