#pragma once

#include <cstddef>
#include <string>

#include "base/cookie_jar.h"
#include "base/http_context.h"
#include "base/http_transfer.h"
#include "base/reply_ceiling.h"

namespace base {

// What one SendHttpRequest sends. Every member but the url may be left as it is.
struct HttpRequestArgs {
  std::string url;
  int method = 0;  // 0 GET, 1 POST, 2 HEAD; any other value counts as 0
  std::string text_body;
  // Sent as the Cookie header when not empty, then replaced by its merge with the reply's
  // cookies. Null: no jar.
  CookieJar* cookies = nullptr;
  // Extra header lines ("Name: value" joined by CR LF); the default lines it lacks are added.
  std::string headers;
  bool no_redirects = false;
  std::string byte_body;  // when not empty, sent instead of the text body
  std::string proxy;      // host:port; empty: no proxy
  // -1: libcurl's own limits; 0: 15 s; n: n seconds. For connecting (name resolution and TLS
  // included) and for a transfer that moves no byte; a slow reply that keeps coming is not cut,
  // unless the whole request is to end within the time-out too.
  int timeout_seconds = 0;
  // For a request that someone waits on and whose reply is short (the outside text services,
  // the forum): a service that trickles its reply must not hold the caller past the time-out.
  bool time_out_whole_request = false;
  // The most body bytes kept, counted after decoding; a reply past it fails the request.
  // Replies of the outside services and the forum are short: they pass kOutsideReplyCeiling.
  std::size_t max_reply_bytes = kServiceReplyCeiling;
  std::string proxy_user, proxy_password;  // with a proxy only
  int credentials_target = 1;              // 1: the proxy; 0: the server
};

// What the reply gave besides its body.
struct HttpReply {
  std::string new_cookies;  // the cookies the reply set, name=value joined by ";" without blanks
  std::string headers;      // the final response's header lines, Set-Cookie so spelled
  int status = 0;           // 0 when there was no reply
  // Whether the service may have seen the request although no reply came.
  RequestReach reach = RequestReach::kNotSent;
};

// One HTTP request; returns the reply body, empty on failure (no connection, a time-out, a
// certificate that does not verify, a reply past its ceiling, a stop of the calling thread).
// Redirects to https addresses are followed unless asked otherwise (one to any other address
// fails the request), and the cookies of every response on the way reach the jar. The request
// carries the default lines Accept, Referer (the url), Accept-Language, User-Agent and
// Content-Type unless the header block holds them, and nothing else but Host and, with a body,
// Content-Length.
[[nodiscard]] std::string SendHttpRequest(HttpContext& http, const HttpRequestArgs& args,
                                          HttpReply* reply = nullptr);

}  // namespace base
