#pragma once

// The transfer under SendHttpRequest and WebRequest: one request on a libcurl handle, with the
// context's shared caches and trust, the calling thread's stop token, and nothing added to the
// request that the caller did not ask for.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/http_context.h"
#include "base/reply_ceiling.h"

namespace base {

// Request header lines in the order they were set. Setting a name that is already there, in
// any letter case, replaces that line's value where it stands; an empty value removes it.
class RequestHeaders {
 public:
  using Line = std::pair<std::string, std::string>;

  void Set(std::string_view name, std::string_view value);
  // Sets every line of a block (lines joined by CR LF; a block without CR LF is one line);
  // lines without a name are skipped.
  void SetLines(std::string_view block);
  [[nodiscard]] bool Has(std::string_view name) const;
  [[nodiscard]] const std::vector<Line>& lines() const { return lines_; }
  void Clear() { lines_.clear(); }

 private:
  std::vector<Line> lines_;
};

// The block with every default line whose "Name:" it does not hold (searched with case)
// appended on a line of its own: Accept, Referer, Accept-Language, User-Agent, Content-Type.
[[nodiscard]] std::string AddDefaultHeaderLines(std::string block, std::string_view referer,
                                                std::string_view user_agent);

// What one transfer sends. The texts it points to live as long as the transfer.
struct TransferSpec {
  std::string_view method = "GET";
  const std::string* url = nullptr;
  const std::string* body = nullptr;        // null: no body
  const RequestHeaders* headers = nullptr;  // null: none of the caller's
  bool follow_redirects = false;  // to https addresses only
  long connect_timeout_ms = 0;  // name resolution, connecting and the TLS handshake; 0: libcurl's
  long stall_timeout_s = 0;     // a transfer that moves no byte for this long fails; 0: never
  long whole_timeout_ms = 0;    // the whole transfer, redirects included, ends by then; 0: never
  // A reply whose decoded body grows past this fails the transfer, and what came is dropped.
  std::size_t max_body_bytes = kServiceReplyCeiling;
  std::string proxy;            // host:port; empty: none (the proxy variables are never read)
  std::string proxy_user, proxy_password;
  bool credentials_for_server = false;  // the user and password go to the server, not the proxy
};

// How far a request got. A caller that must not do a thing twice (a code's sale) tells a request
// the service cannot have seen from one that it may have acted on although no reply came.
enum class RequestReach {
  kNotSent,   // no byte of it left: no connection, a refused certificate, a stop before it went
  kSent,      // it went out (all or part of it) and no whole reply came: a stop, a time-out, a
              // lost connection, a reply past its ceiling
  kAnswered,  // a whole reply came, of any status
};

struct TransferResult {
  bool ok = false;  // a reply arrived; on failure everything below is empty
  RequestReach reach = RequestReach::kNotSent;
  int status = 0;
  std::string body;
  // The final response's header lines, each ending in CR LF, the name Set-Cookie so spelled.
  std::string headers;
  // name=value of every Set-Cookie of every response on the way (redirects included).
  std::vector<std::string> set_cookies;
};

// Performs the request on `easy` (reset first, so one handle may serve many requests). A stop
// request of the calling thread's stop token aborts it at once and counts as a failure.
[[nodiscard]] TransferResult PerformTransfer(HttpContext& http, void* easy,
                                             const TransferSpec& spec);

// Header names compare without regard to the case of ASCII letters.
[[nodiscard]] bool HeaderNamesEqual(std::string_view a, std::string_view b);

// The cookie of a Set-Cookie value: the text before its first ";", trimmed.
[[nodiscard]] std::string CookieOfSetCookie(std::string_view value);

}  // namespace base
