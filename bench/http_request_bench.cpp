// Sequential requests through SendHttpRequest against the fake HTTPS service, beside a bare
// keep-alive libcurl loop that sends the same request (the same header lines) on one handle.
// The two alternate run by run; prints the median ratio of their times with its spread, and
// each side's time, CPU time and page faults per request on the requesting thread.
// Usage: http_request_bench [requests per run] [pairs of runs]
// For a small machine: taskset -c 0 http_request_bench, taskset -c 0,1 http_request_bench.
#include <curl/curl.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/http_context.h"
#include "base/http_request.h"
#include "bench/bench_support.h"
#include "support/fake_https_server.h"
#include "support/test_ca.h"

namespace {

constexpr char kUserAgent[] = "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";

size_t Discard(char*, size_t size, size_t count, void*) { return size * count; }

class Bare {
 public:
  explicit Bare(const std::string& url) : easy_(curl_easy_init()) {
    ca_ = testing_support::TestCa().ca_cert.string();
    for (const std::string& line :
         {std::string("Accept: */*"), "Referer: " + url, std::string("Accept-Language: zh-cn"),
          std::string("User-Agent: ") + kUserAgent,
          std::string("Content-Type: application/x-www-form-urlencoded")})
      headers_ = curl_slist_append(headers_, line.c_str());
    curl_easy_setopt(easy_, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy_, CURLOPT_CAINFO, ca_.c_str());
    curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headers_);
    curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, Discard);
    curl_easy_setopt(easy_, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    curl_easy_perform(easy_);  // the handshake is not measured
  }
  ~Bare() {
    curl_easy_cleanup(easy_);
    curl_slist_free_all(headers_);
  }
  [[gnu::noinline]] int Batch(int requests) {
    int failed = 0;
    for (int i = 0; i < requests; ++i) failed += curl_easy_perform(easy_) == CURLE_OK ? 0 : 1;
    return failed;
  }

 private:
  CURL* easy_;
  curl_slist* headers_ = nullptr;
  std::string ca_;
};

class Ours {
 public:
  explicit Ours(std::string url) : url_(std::move(url)) {
    http_.SetCaFile(testing_support::TestCa().ca_cert.string());
    (void)base::SendHttpRequest(http_, {.url = url_});  // the handshake is not measured
  }
  [[gnu::noinline]] int Batch(int requests) {
    int failed = 0;
    for (int i = 0; i < requests; ++i)
      failed += base::SendHttpRequest(http_, {.url = url_}).empty() ? 1 : 0;
    return failed;
  }

 private:
  base::HttpContext http_;
  std::string url_;
};

}  // namespace

int main(int argc, char** argv) {
  const int requests = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
  const int pairs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 11;
  curl_global_init(CURL_GLOBAL_DEFAULT);
  bench::PrintSetting();
  testing_support::FakeHttpsServer server;
  server.Reply("/bench", {.body = std::string(512, 'x')});
  const std::string url = server.Url("/bench");
  {
    Bare bare(url);
    Ours ours(url);
    int failed = 0;
    bench::PairedRuns runs;
    runs.Collect(
        pairs,
        [&] {
          server.ClearRequests();
          return bench::Measure([&] { failed += bare.Batch(requests); });
        },
        [&] {
          server.ClearRequests();
          return bench::Measure([&] { failed += ours.Batch(requests); });
        });
    if (failed > 0) std::printf("%d requests failed\n", failed);
    std::printf("%d pairs of %d sequential requests to the fake HTTPS service (medians)\n", pairs,
                requests);
    const auto side = [&](const char* name, const std::vector<bench::Run>& r) {
      std::printf("%-32s %8.0f requests/s, %6.1f us CPU and %5.2f page faults per request\n", name,
                  requests / runs.MedianSeconds(r), runs.MedianCpu(r) / requests * 1e6,
                  runs.MedianFaults(r) / requests);
    };
    side("bare keep-alive libcurl loop:", runs.bare);
    side("SendHttpRequest:", runs.measured);
    runs.PrintRatio("time SendHttpRequest/bare", 1.10);
  }
  curl_global_cleanup();
  return 0;
}
