#include "base/http_request.h"

#include <curl/curl.h>

#include <memory>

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

struct EasyCleanup {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};

}  // namespace

std::string SendHttpRequest(HttpContext& http, const HttpRequestArgs& args, HttpReply* reply) {
  // The context is built before any handle, so libcurl's global state is ready here.
  std::unique_ptr<CURL, EasyCleanup> easy(curl_easy_init());
  if (!easy) return {};  // no handle: nothing sent, nothing changed, no message

  TransferSpec spec;
  spec.method = MethodText(args.method);
  spec.url = args.url;
  spec.follow_redirects = !args.no_redirects;
  if (args.timeout_seconds >= 0) {
    const long ms = args.timeout_seconds == 0 ? kDefaultTimeoutMs : args.timeout_seconds * 1000L;
    spec.connect_timeout_ms = ms;
    spec.stall_timeout_s = (ms + 999) / 1000;
  }
  spec.proxy = args.proxy;
  if (!args.proxy.empty()) {
    spec.proxy_user = args.proxy_user;
    spec.proxy_password = args.proxy_password;
    spec.credentials_for_server = args.credentials_target == 0;
  }
  if (args.cookies != nullptr) {
    // The jar as it is when the request starts; the lock is not held on the network.
    const std::string jar = args.cookies->Get();
    if (!jar.empty()) spec.headers.Set("Cookie", jar);
  }
  // A line of the block replaces a header set before it, the Cookie above included.
  spec.headers.SetLines(AddDefaultHeaderLines(args.headers, args.url, kUserAgent));
  spec.body = args.byte_body.empty() ? &args.text_body : &args.byte_body;

  TransferResult result = PerformTransfer(http, easy.get(), spec);

  // Merged even after a failure: the jar comes back tidied (blanks, deleted and repeated pairs).
  std::string new_cookies = JoinCookies(result.set_cookies);
  if (args.cookies != nullptr) {
    args.cookies->Merge(new_cookies);
  } else {
    std::string no_jar;
    MergeCookies(no_jar, new_cookies);
  }
  if (reply != nullptr) {
    reply->new_cookies = std::move(new_cookies);
    reply->headers = std::move(result.headers);
    reply->status = result.status;
  }
  return std::move(result.body);
}

}  // namespace base
