// Prints how long a session start takes against the fake web service, from webwxinit through the
// group read to the last member record file, for G groups of M members: wall time, requests per
// second, peak memory, and the ratio to a bare keep-alive libcurl loop that makes the same number
// of member-details requests to the same server.
// Usage: session_start_bench [groups] [members]
#include <curl/curl.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/first_start.h"
#include "base/http_request.h"
#include "support/fake_wechat_session.h"
#include "support/test_ca.h"
#include "support/web_test_fixture.h"
#include "webclient/member_records.h"
#include "webclient/session_start.h"
#include "webclient/sign_out.h"

namespace {

using Clock = std::chrono::steady_clock;
using testing_support::FakeGroup;
using testing_support::FakeMember;
using testing_support::FakeWeChatSession;

std::size_t Discard(char*, std::size_t size, std::size_t count, void*) { return size * count; }

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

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

// One member-details request body per member of every group, as the group read sends them.
std::vector<std::string> MemberDetailBodies(const std::vector<FakeGroup>& groups) {
  std::vector<std::string> bodies;
  for (const FakeGroup& group : groups)
    for (const FakeMember& member : group.members)
      bodies.push_back(nlohmann::ordered_json{
          {"Count", 1},
          {"List", {{{"UserName", member.user_name}, {"EncryChatRoomId", group.user_name}}}}}
                           .dump());
  return bodies;
}

// The same member-details requests over one kept-alive connection, and nothing else.
double BareSeconds(const std::string& url, const std::vector<FakeGroup>& groups,
                   std::size_t requests) {
  CURL* easy = curl_easy_init();
  const std::string ca = testing_support::TestCa().ca_cert.string();
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_CAINFO, ca.c_str());
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, Discard);
  curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
  curl_slist* headers = curl_slist_append(nullptr, "Expect:");
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
  const std::vector<std::string> bodies = MemberDetailBodies(groups);
  std::string body = bodies.front();
  curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.c_str());
  curl_easy_perform(easy);  // the handshake is not measured
  int failed = 0;
  const auto start = Clock::now();
  for (std::size_t i = 0; i < requests; ++i) {
    body = bodies[i % bodies.size()];
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.c_str());
    failed += curl_easy_perform(easy) == CURLE_OK ? 0 : 1;
  }
  const double seconds = Seconds(start);
  if (failed > 0) std::printf("bare loop: %d requests failed\n", failed);
  curl_easy_cleanup(easy);
  curl_slist_free_all(headers);
  return seconds;
}

// The same member-details requests through the program's own transport alone, with the jar:
// the part of the session start's cost that is the transport's, not the group read's.
double TransportSeconds(base::AppState& app, const std::string& url,
                        const std::vector<FakeGroup>& groups, std::size_t requests) {
  const std::vector<std::string> bodies = MemberDetailBodies(groups);
  int failed = 0;
  const auto start = Clock::now();
  for (std::size_t i = 0; i < requests; ++i) {
    base::HttpRequestArgs args;
    args.url = url;
    args.method = 1;
    args.text_body = bodies[i % bodies.size()];
    args.cookies = &app.http.WxCookies;
    failed += base::SendHttpRequest(app.http, args).empty() ? 1 : 0;
  }
  const double seconds = Seconds(start);
  if (failed > 0) std::printf("transport loop: %d requests failed\n", failed);
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  const int group_count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  const int member_count = argc > 2 ? std::max(1, std::atoi(argv[2])) : 500;
  curl_global_init(CURL_GLOBAL_DEFAULT);
  double ours = 0, bare = 0, transport = 0;
  std::size_t requests = 0;
  std::size_t recorded = 0;
  {
    testing_support::WebTestFixture web;
    web.SignIn();
    (void)base::PrepareProgramFolder(web.app());
    const std::vector<FakeGroup> groups = MakeGroups(group_count, member_count);
    FakeWeChatSession fake(web.server);
    fake.ServeSession(groups);
    webclient::WebClient client{web.app(), web.rules};

    const auto start = Clock::now();
    webclient::InitializeWebSession(client);
    ours = Seconds(start);
    for (const auto& request : web.server.Requests())
      requests += request.path == FakeWeChatSession::kSyncCheckPath ? 0 : 1;
    recorded = webclient::ReadMemberRecord(web.app().paths, groups.back().user_name).size();
    webclient::SignOutWeChat(client);
    web.server.ClearRequests();

    // The faster of two runs, so that the ratio is never flattered by a slow baseline.
    const std::string url = "https://" + web.hosts().main_web + FakeWeChatSession::kBatchPath;
    bare = BareSeconds(url, groups, requests);
    web.server.ClearRequests();
    bare = std::min(bare, BareSeconds(url, groups, requests));
    web.server.ClearRequests();
    transport = TransportSeconds(web.app(), url, groups, requests);
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("session start against the fake service: %d groups x %d members\n", group_count,
              member_count);
  std::printf("members in the last record file:   %zu\n", recorded);
  std::printf("requests:                          %zu\n", requests);
  std::printf("wall time:                         %8.2f s\n", ours);
  std::printf("requests per second:               %8.0f\n", requests / ours);
  std::printf("bare keep-alive loop, same count:  %8.2f s (%8.0f requests/s)\n", bare,
              requests / bare);
  std::printf("SendHttpRequest loop, same count:   %8.2f s (%8.0f requests/s)\n", transport,
              requests / transport);
  std::printf("ratio ours/bare:                   %8.2f (goal: at most 1.5)\n", ours / bare);
  std::printf("peak memory (whole process, fake service included): %.1f MB (goal: under 100)\n",
              usage.ru_maxrss / 1024.0);
  curl_global_cleanup();
  return 0;
}
