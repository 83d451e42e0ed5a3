// The session start against the fake web service, from webwxinit through the group read to the
// last member record file, for G groups of M members, beside a bare keep-alive libcurl loop that
// replays the session start's own member-details requests (the same address, header lines,
// cookies and body, as the fake received them) on one handle. The two alternate run by run;
// prints the median ratio of their times with its spread, the session start's rate, the
// transport alone (SendHttpRequest over the same requests) and the peak memory of the first
// start.
// Usage: session_start_bench [groups] [members] [pairs of runs]
// For a small machine: taskset -c 0 session_start_bench, taskset -c 0,1 session_start_bench.
//
// A heavy account: session_start_bench account [groups] [members] [friends] [round trip ms]
// (defaults 200 x 500, 3000 friends, 5 ms) runs one session start against the fake service with
// a fixed delay on every answer, as a service some way off has, and prints the time until the
// synchronisation loop starts, the requests it took and the peak memory.
#include <curl/curl.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "base/first_start.h"
#include "base/http_request.h"
#include "bench/bench_support.h"
#include "support/fake_wechat_session.h"
#include "support/test_ca.h"
#include "support/web_test_fixture.h"
#include "webclient/member_records.h"
#include "webclient/session_start.h"
#include "webclient/sign_out.h"

namespace {

using testing_support::FakeGroup;
using testing_support::FakeWeChatSession;
using testing_support::RecordedRequest;

std::size_t Discard(char*, std::size_t size, std::size_t count, void*) { return size * count; }

std::vector<FakeGroup> MakeGroups(int groups, int members) {
  std::vector<FakeGroup> out;
  for (int g = 0; g < groups; ++g) {
    FakeGroup group{"@@bench" + std::to_string(g), "测试群" + std::to_string(g), {}};
    for (int m = 0; m < members; ++m) {
      const std::string id = std::to_string(g) + "x" + std::to_string(m);
      group.members.push_back({.uin = std::to_string(100000 + g * members + m),
                               .user_name = "@member" + id,
                               .nick_name = "成员" + id,
                               .display_name = "群名片" + id,
                               .alias = "alias" + id,
                               .province = "广东",
                               .city = "深圳",
                               .signature = "签名" + id,
                               .sex = std::to_string(m % 3)});
    }
    out.push_back(std::move(group));
  }
  return out;
}

// One request as the fake received it, ready to be sent again by libcurl.
struct Replay {
  std::string url;
  curl_slist* headers = nullptr;
  std::string body;
};

std::vector<Replay> ReplaysOf(const std::vector<RecordedRequest>& requests,
                              const std::string& host) {
  std::vector<Replay> replays;
  for (const RecordedRequest& request : requests) {
    if (request.path != FakeWeChatSession::kBatchPath) continue;
    Replay replay{"https://" + host + request.path + "?" + request.query, nullptr, request.body};
    for (const auto& [name, value] : request.headers)
      if (name != "Host" && name != "Content-Length")
        replay.headers = curl_slist_append(replay.headers, (name + ": " + value).c_str());
    // libcurl adds nothing of its own that the session's request did not carry.
    for (const char* own : {"Expect:", "Accept-Encoding:"})
      replay.headers = curl_slist_append(replay.headers, own);
    replays.push_back(std::move(replay));
  }
  return replays;
}

class Bare {
 public:
  explicit Bare(std::vector<Replay> replays) : replays_(std::move(replays)) {
    ca_ = testing_support::TestCa().ca_cert.string();
    curl_easy_setopt(easy_, CURLOPT_CAINFO, ca_.c_str());
    curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, Discard);
    curl_easy_setopt(easy_, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    (void)Send(replays_.front());  // the handshake is not measured
  }
  ~Bare() {
    curl_easy_cleanup(easy_);
    for (Replay& replay : replays_) curl_slist_free_all(replay.headers);
  }
  [[nodiscard]] std::size_t size() const { return replays_.size(); }
  [[gnu::noinline]] int Batch() {
    int failed = 0;
    for (const Replay& replay : replays_) failed += Send(replay) ? 0 : 1;
    return failed;
  }

 private:
  bool Send(const Replay& replay) {
    curl_easy_setopt(easy_, CURLOPT_URL, replay.url.c_str());
    curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, replay.headers);
    curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, replay.body.c_str());
    curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE, static_cast<long>(replay.body.size()));
    return curl_easy_perform(easy_) == CURLE_OK;
  }

  std::vector<Replay> replays_;
  CURL* easy_ = curl_easy_init();
  std::string ca_;
};

double PeakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// One session start of a heavy account, with `round_trip` on every answer of the fake.
int RunAccount(int group_count, int member_count, int friend_count,
               std::chrono::milliseconds round_trip) {
  testing_support::WebTestFixture web;
  (void)base::PrepareProgramFolder(web.app());
  const std::vector<FakeGroup> groups = MakeGroups(group_count, member_count);
  // Friends among the members, spread over the groups, so that the friend look-up of the
  // member details finds some.
  std::vector<std::string> friends;
  for (int i = 0; i < friend_count; ++i) {
    const FakeGroup& group = groups[static_cast<std::size_t>(i % group_count)];
    const std::size_t member = static_cast<std::size_t>(i / group_count) % group.members.size();
    friends.push_back(i / group_count < member_count ? group.members[member].user_name
                                                     : "@friend" + std::to_string(i));
  }
  FakeWeChatSession fake(web.server);
  fake.ServeSession(groups);
  fake.ServeContacts(groups, friends);
  webclient::WebClient client{web.app(), web.rules};
  const double peak_before_mb = PeakMegabytes();

  std::atomic<double> ready_at{0};
  web.port.OnText([&](base::Control, const std::string& text) {
    if (text == "准备就绪！感谢您使用青岚群助软件,祝您工作愉快！") ready_at = bench::WallSeconds();
  });
  web.server.SetRoundTripDelay(round_trip);
  web.SignIn();
  const double start = bench::WallSeconds();
  const double cpu_start = bench::ThreadCpuSeconds();
  webclient::InitializeWebSession(client);
  const double end = bench::WallSeconds();
  const double cpu = bench::ThreadCpuSeconds() - cpu_start;
  const double peak_after_mb = PeakMegabytes();

  std::map<std::string, std::size_t> requests;
  for (const RecordedRequest& request : web.server.Requests())
    ++requests[request.path.substr(request.path.rfind('/') + 1)];
  std::size_t recorded = 0;
  for (const FakeGroup& group : groups)
    recorded += webclient::ReadMemberRecord(web.app().paths, group.user_name).size();
  webclient::SignOutWeChat(client);

  std::printf(
      "session start of a heavy account: %d groups x %d members, %d friends, %lld ms "
      "round trip\n",
      group_count, member_count, friend_count, static_cast<long long>(round_trip.count()));
  std::printf("members recorded:                     %zu\n", recorded);
  for (const auto& [name, count] : requests) std::printf("  %-28s %zu\n", name.c_str(), count);
  std::printf("until the synchronisation loop starts: %8.2f s\n",
              ready_at.load() > 0 ? ready_at.load() - start : -1.0);
  std::printf("whole session start (unpinning too):  %8.2f s, %.2f s CPU of its thread\n",
              end - start, cpu);
  std::printf("peak memory before the start (fake service and its replies): %.1f MB\n",
              peak_before_mb);
  std::printf("peak memory after the start (fake service included):          %.1f MB\n",
              peak_after_mb);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "account") == 0) {
    const auto arg = [&](int i, int fallback) {
      return argc > i ? std::max(1, std::atoi(argv[i])) : fallback;
    };
    curl_global_init(CURL_GLOBAL_DEFAULT);
    bench::PrintSetting();
    const int rc =
        RunAccount(arg(2, 200), arg(3, 500), arg(4, 3000), std::chrono::milliseconds(arg(5, 5)));
    curl_global_cleanup();
    return rc;
  }
  const int group_count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  const int member_count = argc > 2 ? std::max(1, std::atoi(argv[2])) : 500;
  const int pairs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
  curl_global_init(CURL_GLOBAL_DEFAULT);
  bench::PrintSetting();
  {
    testing_support::WebTestFixture web;
    (void)base::PrepareProgramFolder(web.app());
    const std::vector<FakeGroup> groups = MakeGroups(group_count, member_count);
    FakeWeChatSession fake(web.server);
    fake.ServeSession(groups);
    webclient::WebClient client{web.app(), web.rules};

    std::size_t requests = 0, recorded = 0;
    const auto start_session = [&] {
      web.server.ClearRequests();
      web.SignIn();
      webclient::InitializeWebSession(client);
      requests = 0;
      for (const auto& request : web.server.Requests())
        requests += request.path == FakeWeChatSession::kSyncCheckPath ? 0 : 1;
      recorded = webclient::ReadMemberRecord(web.app().paths, groups.back().user_name).size();
    };
    (void)bench::Measure(start_session);  // connections, files and the database made once
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double first_start_peak_mb = static_cast<double>(usage.ru_maxrss) / 1024.0;
    Bare bare(ReplaysOf(web.server.Requests(), web.hosts().main_web));
    webclient::SignOutWeChat(client);

    int failed = 0;
    bench::PairedRuns runs;
    runs.Collect(
        pairs,
        [&] {
          web.server.ClearRequests();
          return bench::Measure([&] { failed += bare.Batch(); });
        },
        [&] {
          const bench::Run run = bench::Measure(start_session);
          webclient::SignOutWeChat(client);
          return run;
        });
    if (failed > 0) std::printf("bare loop: %d requests failed\n", failed);

    // The transport alone over the same member-details requests, with the jar: the part of the
    // session start's cost that is SendHttpRequest's, not the group read's.
    web.SignIn();
    const std::vector<RecordedRequest> recorded_requests = web.server.Requests();
    const bench::Run transport = bench::Measure([&] {
      for (const RecordedRequest& request : recorded_requests) {
        if (request.path != FakeWeChatSession::kBatchPath) continue;
        base::HttpRequestArgs args;
        args.url = "https://" + web.hosts().main_web + request.path + "?" + request.query;
        args.method = 1;
        args.text_body = request.body;
        args.cookies = &web.app().http.WxCookies;
        args.headers = "Referer: " + request.Header("Referer");
        failed += base::SendHttpRequest(web.app().http, args).empty() ? 1 : 0;
      }
    });

    std::printf(
        "session start against the fake service: %d groups x %d members, %d pairs (medians)\n",
        group_count, member_count, pairs);
    std::printf("members in the last record file:    %zu\n", recorded);
    std::printf("requests of a start:                %zu (%zu member details)\n", requests,
                bare.size());
    const double start_s = runs.MedianSeconds(runs.measured);
    const double bare_s = runs.MedianSeconds(runs.bare);
    std::printf(
        "session start:                      %8.2f s, %6.0f requests/s, %5.1f us CPU "
        "of its thread per request\n",
        start_s, requests / start_s, runs.MedianCpu(runs.measured) / requests * 1e6);
    std::printf(
        "bare keep-alive loop, its requests: %8.2f s, %6.0f requests/s, %5.1f us CPU "
        "per request\n",
        bare_s, bare.size() / bare_s, runs.MedianCpu(runs.bare) / bare.size() * 1e6);
    std::printf(
        "SendHttpRequest alone, the same:    %8.2f s, %6.0f requests/s, %5.1f us CPU "
        "per request\n",
        transport.seconds, bare.size() / transport.seconds,
        transport.cpu_seconds / bare.size() * 1e6);
    runs.PrintRatio("time session start/bare", 1.25);
    std::printf(
        "peak memory after the first start (fake service included): %.1f MB (goal: under "
        "100)\n",
        first_start_peak_mb);
  }
  curl_global_cleanup();
  return 0;
}
