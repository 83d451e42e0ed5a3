// Prints the rate of sequential requests through SendHttpRequest against the fake HTTPS
// service, the rate of a bare keep-alive libcurl loop doing the same, and their ratio.
// Usage: http_request_bench [requests]
#include <curl/curl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/http_context.h"
#include "base/http_request.h"
#include "support/fake_https_server.h"
#include "support/test_ca.h"

namespace {

using Clock = std::chrono::steady_clock;

size_t Discard(char*, size_t size, size_t count, void*) { return size * count; }

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

double OursPerSecond(testing_support::FakeHttpsServer& server, int requests) {
  base::HttpContext http;
  http.SetCaFile(testing_support::TestCa().ca_cert.string());
  const std::string url = server.Url("/bench");
  (void)base::SendHttpRequest(http, {.url = url});  // the first handshake is not measured
  const auto start = Clock::now();
  int failed = 0;
  for (int i = 0; i < requests; ++i)
    failed += base::SendHttpRequest(http, {.url = url}).empty() ? 1 : 0;
  const double rate = requests / Seconds(start);
  if (failed > 0) std::printf("SendHttpRequest: %d requests failed\n", failed);
  return rate;
}

double BarePerSecond(testing_support::FakeHttpsServer& server, int requests) {
  CURL* easy = curl_easy_init();
  const std::string url = server.Url("/bench");
  const std::string ca = testing_support::TestCa().ca_cert.string();
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_CAINFO, ca.c_str());
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, Discard);
  curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
  curl_easy_perform(easy);
  const auto start = Clock::now();
  int failed = 0;
  for (int i = 0; i < requests; ++i) failed += curl_easy_perform(easy) == CURLE_OK ? 0 : 1;
  const double rate = requests / Seconds(start);
  if (failed > 0) std::printf("bare loop: %d requests failed\n", failed);
  curl_easy_cleanup(easy);
  return rate;
}

}  // namespace

int main(int argc, char** argv) {
  const int requests = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
  curl_global_init(CURL_GLOBAL_DEFAULT);
  testing_support::FakeHttpsServer server;
  server.Reply("/bench", {.body = std::string(512, 'x')});
  const double bare = BarePerSecond(server, requests);
  const double ours = OursPerSecond(server, requests);
  std::printf("%d sequential requests to the fake HTTPS service\n", requests);
  std::printf("bare keep-alive libcurl loop: %8.0f requests/s\n", bare);
  std::printf("SendHttpRequest:              %8.0f requests/s\n", ours);
  std::printf("ratio bare/ours:              %8.2f (goal: at most 1.30)\n", bare / ours);
  curl_global_cleanup();
  return 0;
}
