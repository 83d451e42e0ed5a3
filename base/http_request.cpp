#include "base/http_request.h"

#include <curl/curl.h>

#include "base/http_context_internals.h"
#include "base/http_transfer.h"

namespace base {
namespace {

constexpr std::string_view kUserAgent = "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";
constexpr long kDefaultTimeoutMs = 15000;

const char* MethodText(int method) {
  switch (method) {
    case 1:
      return "POST";
    case 2:
      return "HEAD";
    default:
      return "GET";
  }
}

std::string JoinCookies(const std::vector<std::string>& cookies) {
  std::string joined;
  for (const std::string& cookie : cookies) {
    if (!joined.empty()) joined += "; ";
    joined += cookie;
  }
  return joined;
}

// A transfer handle of the context for the length of one request.
class BorrowedHandle {
 public:
  explicit BorrowedHandle(HttpContext& http)
      : http_(http), easy_(http.internals().TakeTransferHandle()) {}
  BorrowedHandle(const BorrowedHandle&) = delete;
  BorrowedHandle& operator=(const BorrowedHandle&) = delete;
  ~BorrowedHandle() { http_.internals().ReturnTransferHandle(easy_); }
  [[nodiscard]] CURL* get() const { return easy_; }

 private:
  HttpContext& http_;
  CURL* easy_;
};

}  // namespace

std::string SendHttpRequest(HttpContext& http, const HttpRequestArgs& args, HttpReply* reply) {
  // The context is built before any handle, so libcurl's global state is ready here.
  const BorrowedHandle easy(http);
  if (easy.get() == nullptr) return {};  // no handle: nothing sent, nothing changed, no message

  RequestHeaders headers;
  TransferSpec spec;
  spec.method = MethodText(args.method);
  spec.url = &args.url;
  spec.headers = &headers;
  spec.follow_redirects = !args.no_redirects;
  if (args.timeout_seconds >= 0) {
    const long ms = args.timeout_seconds == 0 ? kDefaultTimeoutMs : args.timeout_seconds * 1000L;
    spec.connect_timeout_ms = ms;
    spec.stall_timeout_s = (ms + 999) / 1000;
    if (args.time_out_whole_request) spec.whole_timeout_ms = ms;
  }
  spec.max_body_bytes = args.max_reply_bytes;
  spec.proxy = args.proxy;
  if (!args.proxy.empty()) {
    spec.proxy_user = args.proxy_user;
    spec.proxy_password = args.proxy_password;
    spec.credentials_for_server = args.credentials_target == 0;
  }
  if (args.cookies != nullptr) {
    // The jar as it is when the request starts; the lock is not held on the network.
    const std::string jar = args.cookies->Get();
    if (!jar.empty()) headers.Set("Cookie", jar);
  }
  // A line of the block replaces a header set before it, the Cookie above included.
  headers.SetLines(AddDefaultHeaderLines(args.headers, args.url, kUserAgent));
  spec.body = args.byte_body.empty() ? &args.text_body : &args.byte_body;

  TransferResult result = PerformTransfer(http, easy.get(), spec);

  // Merged even after a failure: the jar comes back tidied (blanks, deleted and repeated pairs).
  std::string new_cookies = JoinCookies(result.set_cookies);
  if (args.cookies != nullptr) {
    args.cookies->Merge(new_cookies);
  } else if (!new_cookies.empty()) {
    std::string no_jar;
    MergeCookies(no_jar, new_cookies);
  }
  if (reply != nullptr) {
    reply->new_cookies = std::move(new_cookies);
    reply->headers = std::move(result.headers);
    reply->status = result.status;
    reply->reach = result.reach;
  }
  return std::move(result.body);
}

}  // namespace base
