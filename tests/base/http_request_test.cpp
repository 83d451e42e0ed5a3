/*
 * Drives base::SendHttpRequest, and once base::WebRequest, against a local fake HTTPS server whose
 * certificate the test CA vouches for, then checks what the server recorded. The checks cover the
 * exact header lines, method and body, and cookies merged from replies and redirects. They also
 * cover refusal on failed TLS trust, the proxy, time limits, reply-size ceilings, stops from a
 * ThreadHost, and that one request leaves nothing in the HttpContext for the next. Most tests
 * share the fixture's server and context. Each reply's reach field tells whether the request was
 * not sent, sent, or answered.
 */
#include "base/http_request.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "base/thread_host.h"
#include "base/web_request.h"
#include "support/fake_https_server.h"
#include "support/fake_wechat_sync.h"
#include "support/gzip.h"
#include "support/recording_window_port.h"
#include "support/test_ca.h"

namespace {

using testing_support::FakeHttpsServer;
using testing_support::HeaderLines;
using testing_support::ScriptedReply;

// Every request carries this User-Agent unless the caller's block names the header in that exact
// case.
constexpr const char* kAgent = "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";
// Expected as Content-Type on every request, GET and HEAD included, as the body cases check.
constexpr const char* kForm = "application/x-www-form-urlencoded";
// A small ceiling stands for the real ones, so that the test holds kilobytes.
constexpr std::size_t kTestCeiling = std::size_t{64} << 10;

class HttpRequestTest : public testing::Test {
 protected:
  // Trusting the test CA lets the fixture's server pass certificate checks; a context without it
  // fails, as in the CaNotTrusted case.
  HttpRequestTest() { http.SetCaFile(testing_support::TestCa().ca_cert.string()); }

  // The only request the server has seen.
  testing_support::RecordedRequest OnlyRequest() {
    const auto requests = server.Requests();
    EXPECT_EQ(requests.size(), 1u);
    // With no request recorded it gives an empty record, so the test goes on to report the
    // mismatches instead of reading an empty vector.
    return requests.empty() ? testing_support::RecordedRequest{} : requests.front();
  }

  FakeHttpsServer server;
  base::HttpContext http;
};

struct HeaderCase {
  const char* name;
  // The caller's header lines, split at CRLF; jar is the cookie text set into the jar before
  // sending.
  std::string block;
  std::string jar;
  // "{url}" stands for the request's address.
  HeaderLines after_host;
};

class HttpRequestHeaderTest : public HttpRequestTest,
                              public testing::WithParamInterface<HeaderCase> {};

TEST_P(HttpRequestHeaderTest, SendsTheseLinesAndNothingElse) {
  const HeaderCase& c = GetParam();
  const std::string url = server.Url("/h?x=1");
  base::CookieJar jar;
  jar.Set(c.jar);
  EXPECT_EQ(base::SendHttpRequest(http, {.url = url, .cookies = &jar, .headers = c.block}), "");

  // Host always leads, with the fake server's host name and port. Since the whole list is
  // compared, any extra or missing line fails.
  HeaderLines expected = {{"Host", "wx.localhost:" + std::to_string(server.Port())}};
  for (auto [name, value] : c.after_host)
    expected.emplace_back(name, value == "{url}" ? url : value);
  EXPECT_EQ(OnlyRequest().headers, expected);
}

// The cases fix the order: the caller's lines come first, in their own order. Then come those the
// caller lacks, in the order Cookie from the jar, Accept, Referer, Accept-Language, User-Agent,
// Content-Type. A Cookie line in the block wins over the jar, and in the lower-case case the
// default takes the caller's line's place.
INSTANTIATE_TEST_SUITE_P(
    Cases, HttpRequestHeaderTest,
    testing::Values(HeaderCase{"NoBlockGivesTheFiveDefaults",
                               "",
                               "",
                               {{"Accept", "*/*"},
                                {"Referer", "{url}"},
                                {"Accept-Language", "zh-cn"},
                                {"User-Agent", kAgent},
                                {"Content-Type", kForm}}},
                    HeaderCase{"JarGoesAsCookie",
                               "",
                               "a=1; b=2",
                               {{"Cookie", "a=1; b=2"},
                                {"Accept", "*/*"},
                                {"Referer", "{url}"},
                                {"Accept-Language", "zh-cn"},
                                {"User-Agent", kAgent},
                                {"Content-Type", kForm}}},
                    HeaderCase{"OwnAgentIsKept",
                               "User-Agent: mine/1.0",
                               "",
                               {{"User-Agent", "mine/1.0"},
                                {"Accept", "*/*"},
                                {"Referer", "{url}"},
                                {"Accept-Language", "zh-cn"},
                                {"Content-Type", kForm}}},
                    // The search for a default is case-sensitive, so the default line is added too
                    // and, set later, replaces the caller's.
                    HeaderCase{"LowerCaseNameGetsTheDefaultAsWell",
                               "user-agent: mine/1.0",
                               "",
                               {{"User-Agent", kAgent},
                                {"Accept", "*/*"},
                                {"Referer", "{url}"},
                                {"Accept-Language", "zh-cn"},
                                {"Content-Type", kForm}}},
                    HeaderCase{"BlockCookieReplacesTheJar",
                               "Cookie: mine=1",
                               "a=1",
                               {{"Cookie", "mine=1"},
                                {"Accept", "*/*"},
                                {"Referer", "{url}"},
                                {"Accept-Language", "zh-cn"},
                                {"User-Agent", kAgent},
                                {"Content-Type", kForm}}},
                    // A line break inside a line would let a value start a header of its own.
                    HeaderCase{"LineWithALoneLineBreakIsDropped",
                               "X-Bad: 1\nInjected: 2\r\nX-Good: 3",
                               "",
                               {{"X-Good", "3"},
                                {"Accept", "*/*"},
                                {"Referer", "{url}"},
                                {"Accept-Language", "zh-cn"},
                                {"User-Agent", kAgent},
                                {"Content-Type", kForm}}},
                    HeaderCase{"ExtraLinesFirstAndBlankLinesSkipped",
                               "X-Extra: 1\r\n\r\nAccept-Language: en\r\nAccept: text/html",
                               "",
                               {{"X-Extra", "1"},
                                {"Accept-Language", "en"},
                                {"Accept", "text/html"},
                                {"Referer", "{url}"},
                                {"User-Agent", kAgent},
                                {"Content-Type", kForm}}}),
    [](const testing::TestParamInfo<HeaderCase>& info) { return info.param.name; });

struct BodyCase {
  const char* name;
  // The cases show 0 as GET, 1 as POST, 2 as HEAD and any other number as GET.
  int method;
  std::string text_body, byte_body;
  std::string sent_method, sent_body;
  std::string content_length;  // empty: no Content-Length line
};

class HttpRequestBodyTest : public HttpRequestTest, public testing::WithParamInterface<BodyCase> {};

TEST_P(HttpRequestBodyTest, BodyArrivesUnchanged) {
  const BodyCase& c = GetParam();
  server.Reply("/b", {.body = "reply"});
  const std::string body = base::SendHttpRequest(http, {.url = server.Url("/b"),
                                                        .method = c.method,
                                                        .text_body = c.text_body,
                                                        .byte_body = c.byte_body});
  // A HEAD reply carries no body, so only there is the returned text empty.
  EXPECT_EQ(body, c.sent_method == "HEAD" ? "" : "reply");
  const auto request = OnlyRequest();
  EXPECT_EQ(request.method, c.sent_method);
  // Compared with == so that a mismatch in the 300000-byte case prints a size, not both bodies.
  EXPECT_TRUE(request.body == c.sent_body) << request.body.size() << " bytes arrived";
  EXPECT_EQ(request.Header("Content-Length"), c.content_length);
  EXPECT_EQ(request.HasHeader("Content-Length"), !c.content_length.empty());
  // No Expect line may go out, not even with the 300000-byte body.
  EXPECT_FALSE(request.HasHeader("Expect"));
  EXPECT_EQ(request.Header("Content-Type"), kForm);
}

// Seven bytes with a zero, a CR LF and bytes above 0x7F. The length is given because the literal's
// zero would otherwise end the string early.
const std::string kBinary("\0\x01\xFF\r\n\x80z", 7);

// PostText counts 12 bytes: six ASCII bytes and two Chinese characters of three UTF-8 bytes each,
// sent unconverted. When byte_body is set it is sent and text_body is ignored.
INSTANTIATE_TEST_SUITE_P(
    Cases, HttpRequestBodyTest,
    testing::Values(BodyCase{"PostText", 1, "a=1&b=汉字", "", "POST", "a=1&b=汉字", "12"},
                    BodyCase{"BytesWinOverText", 1, "ignored", kBinary, "POST", kBinary, "7"},
                    BodyCase{"PostWithoutBody", 1, "", "", "POST", "", "0"},
                    BodyCase{"GetSendsNoBody", 0, "", "", "GET", "", ""},
                    BodyCase{"HeadIsHead", 2, "", "", "HEAD", "", ""},
                    BodyCase{"UnknownMethodIsGet", 7, "", "", "GET", "", ""},
                    BodyCase{"LargeBodyGetsNoExpect", 1, std::string(300000, 'x'), "", "POST",
                             std::string(300000, 'x'), "300000"}),
    [](const testing::TestParamInfo<BodyCase>& info) { return info.param.name; });

TEST_F(HttpRequestTest, ReplyCookiesInAnyCaseAreMergedIntoTheJar) {
  server.Reply("/c",
               {.status = 201,
                .body = "made",
                .headers = {{"set-cookie", "s=1; Path=/; HttpOnly"},
                            {"Set-Cookie", "t=2"},
                            {"SET-COOKIE", " u=deleted ; Expires=Thu, 01 Jan 1970 00:00:00 GMT"}}});
  base::CookieJar jar;
  jar.Set("u=0; v=9");
  base::HttpReply reply;
  EXPECT_EQ(base::SendHttpRequest(http, {.url = server.Url("/c"), .cookies = &jar}, &reply),
            "made");
  EXPECT_EQ(reply.status, 201);
  // new_cookies gathers the name=value part of each Set-Cookie in arrival order, whatever the
  // header name's case, trimmed of blanks and joined by bare semicolons.
  EXPECT_EQ(reply.new_cookies, "s=1;t=2;u=deleted");
  // Merged as MergeCookies would: s and t lead, u=deleted removes the jar's u=0, and v=9 stays.
  EXPECT_EQ(jar.Get(), "s=1; t=2; v=9");
  // The kept lines spell the name Set-Cookie and end in CRLF, and there is no status line.
  EXPECT_NE(reply.headers.find("Set-Cookie: s=1; Path=/; HttpOnly\r\n"), std::string::npos);
  EXPECT_NE(reply.headers.find("Set-Cookie: t=2\r\n"), std::string::npos);
  EXPECT_EQ(reply.headers.find("set-cookie"), std::string::npos);
  EXPECT_EQ(reply.headers.find("HTTP/"), std::string::npos);
}

TEST_F(HttpRequestTest, RedirectIsFollowedAndItsCookieMerged) {
  server.Reply("/start",
               {.status = 302,
                .body = "moved",
                .headers = {{"Location", server.Url("/final")}, {"Set-Cookie", "r=1; Path=/"}}});
  server.Reply("/final", {.body = "final body", .headers = {{"Set-Cookie", "f=2"}}});
  base::CookieJar jar;
  jar.Set("old=0");
  base::HttpReply reply;
  EXPECT_EQ(base::SendHttpRequest(http, {.url = server.Url("/start"), .cookies = &jar}, &reply),
            "final body");
  EXPECT_EQ(reply.status, 200);
  // The order shows both hops' cookies, r=1 then f=2, merged together after the last reply.
  // Merging f=2 into a jar already holding r=1 would have put f=2 first.
  EXPECT_EQ(jar.Get(), "r=1; f=2; old=0");
  // The headers are the final response's only.
  EXPECT_EQ(reply.headers.find("r=1"), std::string::npos);
  EXPECT_NE(reply.headers.find("Set-Cookie: f=2"), std::string::npos);
  ASSERT_EQ(server.RequestsTo("/final").size(), 1u);
  // The followed request carried the jar as it was before, without the redirect's r=1.
  EXPECT_EQ(server.RequestsTo("/final")[0].Header("Cookie"), "old=0");

  jar.Set("");
  EXPECT_EQ(base::SendHttpRequest(
                http, {.url = server.Url("/start"), .cookies = &jar, .no_redirects = true}, &reply),
            "moved");
  EXPECT_EQ(reply.status, 302);
  // With no_redirects the 302 body comes back, its cookie is still merged, and /final gets no
  // second request.
  EXPECT_EQ(jar.Get(), "r=1");
  EXPECT_EQ(server.RequestsTo("/final").size(), 1u);
}

// A 307 would send the POST body again, tokens and all, in clear: a redirect leaves no https.
TEST_F(HttpRequestTest, RedirectToPlainHttpIsNotFollowed) {
  // A plain-HTTP listener whose accepted connections are recorded; none may arrive.
  testing_support::fake_sync::ClosingListener plain;
  server.Reply("/start",
               {.status = 307,
                .headers = {{"Location",
                             "http://127.0.0.1:" + std::to_string(plain.Port()) + "/final"}}});
  base::CookieJar jar;
  jar.Set("wxsid=sid123");
  const std::string body = R"({"BaseRequest":{"Sid":"sid123","Skey":"@crypt_skey"}})";
  EXPECT_EQ(base::SendHttpRequest(
                http, {.url = server.Url("/start"), .method = 1, .text_body = body, .cookies = &jar}),
            "");
  // The request did reach /start once, body included, so only the redirect was refused.
  ASSERT_EQ(server.RequestsTo("/start").size(), 1u);
  EXPECT_EQ(server.RequestsTo("/start")[0].body, body);
  EXPECT_TRUE(plain.Accepted().empty());
}

TEST_F(HttpRequestTest, CompressedReplyArrivesDecoded) {
  std::string text;
  for (int i = 0; i < 200; ++i) text += "line " + std::to_string(i) + " 文字\n";
  server.Reply("/z", {.body = text});
  base::HttpReply reply;
  EXPECT_EQ(base::SendHttpRequest(
                http, {.url = server.Url("/z"), .headers = "Accept-Encoding: gzip"}, &reply),
            text);
  // The kept Content-Encoding: gzip header shows the reply came compressed, while the returned
  // body is the decoded text.
  EXPECT_NE(reply.headers.find("Content-Encoding: gzip"), std::string::npos) << reply.headers;
  EXPECT_EQ(reply.reach, base::RequestReach::kAnswered);
}

struct FailureCase {
  const char* name;
  // The server presents a certificate that fails even with the test CA. trust_test_ca decides
  // whether the context gets the CA file, and host is the name the request uses.
  bool untrusted_server;
  bool trust_test_ca;
  std::string host;
};

class HttpRequestFailureTest : public testing::TestWithParam<FailureCase> {};

TEST_P(HttpRequestFailureTest, GivesTheEmptyReplyAndTidiesTheJar) {
  const FailureCase& c = GetParam();
  FakeHttpsServer server({.untrusted_certificate = c.untrusted_server});
  server.Reply("/x", {.body = "secret", .headers = {{"Set-Cookie", "n=1"}}});
  base::HttpContext http;
  if (c.trust_test_ca) http.SetCaFile(testing_support::TestCa().ca_cert.string());
  base::CookieJar jar;
  jar.Set("a = 1; b=deleted; a=1");
  // Filled with stale values so the checks show every field is reset on failure.
  base::HttpReply reply{.new_cookies = "stale", .headers = "stale", .status = 7};
  EXPECT_EQ(base::SendHttpRequest(http, {.url = server.Url(c.host, "/x"), .cookies = &jar}, &reply),
            "");
  EXPECT_EQ(reply.status, 0);
  EXPECT_EQ(reply.headers, "");
  EXPECT_EQ(reply.new_cookies, "");
  // The request never left: the service cannot have acted on it.
  EXPECT_EQ(reply.reach, base::RequestReach::kNotSent);
  // The jar is tidied even so, from "a = 1; b=deleted; a=1" to "a=1", and the reply's n=1 never
  // joins it.
  EXPECT_EQ(jar.Get(), "a=1");
  EXPECT_TRUE(server.Requests().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HttpRequestFailureTest,
    testing::Values(FailureCase{"UntrustedCertificate", true, true, "wx.localhost"},
                    FailureCase{"CaNotTrusted", false, false, "wx.localhost"},
                    FailureCase{"NameNotInCertificate", false, true, "127.0.0.1"}),
    [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

TEST_F(HttpRequestTest, TrustFollowsTheCaFileSetting) {
  server.Reply("/x", {.body = "ok"});
  EXPECT_EQ(base::SendHttpRequest(http, {.url = server.Url("/x")}), "ok");
  // Neither the open connection nor the TLS session outlives the trust they were made under.
  http.SetCaFile("");
  EXPECT_EQ(base::SendHttpRequest(http, {.url = server.Url("/x")}), "");
  http.SetCaFile(testing_support::TestCa().ca_cert.string());
  // With trust restored, a request to another name the certificate covers succeeds.
  EXPECT_EQ(base::SendHttpRequest(http, {.url = server.Url("file.wx.localhost", "/x")}), "ok");
}

TEST_F(HttpRequestTest, RequestsGoThroughTheGivenProxy) {
  server.Reply("/x", {.body = "ok"});
  base::HttpReply reply;
  // The proxy is used in place of a direct connection, which would have reached the server and
  // returned "ok".
  EXPECT_EQ(base::SendHttpRequest(http, {.url = server.Url("/x"), .proxy = "127.0.0.1:1"}, &reply),
            "");
  EXPECT_EQ(reply.reach, base::RequestReach::kNotSent);  // no connection was made
  EXPECT_TRUE(server.Requests().empty());
}

struct TimeOutCase {
  const char* name;
  ScriptedReply reply;
  // Selects a limit on the whole request rather than only on a stalled transfer.
  bool whole_request;
  // Defaults to the real service ceiling; the ceiling cases lower it to kTestCeiling.
  std::size_t max_reply_bytes = base::kServiceReplyCeiling;
};

class HttpRequestTimeOutTest : public HttpRequestTest,
                               public testing::WithParamInterface<TimeOutCase> {};

// The request reached the service, which may have acted on it: no reply is not "not sent". The
// connection is made first, so that the one-second limit falls on the request alone however
// slowly a loaded machine shakes hands.
TEST_P(HttpRequestTimeOutTest, GivesTheEmptyReply) {
  server.Reply("/open", {.body = "ok"});
  ASSERT_EQ(base::SendHttpRequest(http, {.url = server.Url("/open")}), "ok");
  server.Reply("/slow", GetParam().reply);
  base::HttpReply reply;
  EXPECT_EQ(base::SendHttpRequest(http,
                                  {.url = server.Url("/slow"),
                                   .method = 1,
                                   .text_body = "x=1",
                                   .timeout_seconds = 1,
                                   .time_out_whole_request = GetParam().whole_request,
                                   .max_reply_bytes = GetParam().max_reply_bytes},
                                  &reply),
            "");
  EXPECT_EQ(reply.reach, base::RequestReach::kSent);
  const auto slow = server.RequestsTo("/slow");
  ASSERT_EQ(slow.size(), 1u);
  // The body arrived whole, so the failure lay in the reply alone.
  EXPECT_EQ(slow.front().body, "x=1");
}

// PlainReplyPastTheCeiling sends kTestCeiling + 1 bytes, so a single byte over the ceiling already
// fails the request.
INSTANTIATE_TEST_SUITE_P(
    Cases, HttpRequestTimeOutTest,
    testing::Values(TimeOutCase{"SilentServer", {.body = "late", .hang = true}, false},
                    // Two bytes every 400 ms keep a stall limit of 1 s from firing for 4 s.
                    TimeOutCase{
                        "TricklingReplyWithTheWholeRequestLimited",
                        {.body = "twenty bytes, slowly", .trickle = std::chrono::milliseconds(400)},
                        true},
                    TimeOutCase{"PlainReplyPastTheCeiling",
                                {.body = std::string(kTestCeiling + 1, 'x')},
                                false,
                                kTestCeiling},
                    // The ceiling counts what the body inflates to, not what crossed the wire.
                    TimeOutCase{"GzipReplyInflatingPastTheCeiling",
                                {.body = testing_support::Gzip(std::string(16 * kTestCeiling, 'x')),
                                 .headers = {{"Content-Encoding", "gzip"}}},
                                false,
                                kTestCeiling}),
    [](const testing::TestParamInfo<TimeOutCase>& info) { return info.param.name; });

// The ceiling's own size is still a whole reply: only a byte past it fails.
struct AtCeilingCase {
  const char* name;
  ScriptedReply reply;
};

class HttpRequestAtCeilingTest : public HttpRequestTest,
                                 public testing::WithParamInterface<AtCeilingCase> {};

TEST_P(HttpRequestAtCeilingTest, KeepsTheWholeReply) {
  server.Reply("/full", GetParam().reply);
  // Exactly kTestCeiling bytes come back in full, whether sent plain or inflated from gzip.
  EXPECT_EQ(
      base::SendHttpRequest(http, {.url = server.Url("/full"), .max_reply_bytes = kTestCeiling}),
      std::string(kTestCeiling, 'x'));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HttpRequestAtCeilingTest,
    testing::Values(AtCeilingCase{"PlainReply", {.body = std::string(kTestCeiling, 'x')}},
                    AtCeilingCase{"GzipReplyInflatingToIt",
                                  {.body = testing_support::Gzip(std::string(kTestCeiling, 'x')),
                                   .headers = {{"Content-Encoding", "gzip"}}}}),
    [](const testing::TestParamInfo<AtCeilingCase>& info) { return info.param.name; });

TEST_F(HttpRequestTest, StopRequestAbortsTheTransfer) {
  server.Reply("/hang", {.body = "late", .hang = true});
  base::ThreadHost host;
  std::atomic<bool> returned{false};
  std::string body = "unset";
  base::HttpReply reply;
  // Start runs the function on a named thread with a stop token; Release gives the id that
  // StopAndJoin takes.
  const base::ThreadId id =
      host.Start("hang",
                 [&](std::stop_token) {
                   body = base::SendHttpRequest(http, {.url = server.Url("/hang")}, &reply);
                   returned = true;
                 })
          .Release();
  // Waiting until the server holds the request makes the stop land mid-transfer rather than before
  // sending.
  ASSERT_TRUE(server.WaitForRequests(1));
  // The hang lasts far beyond this deadline: only the stop can end the request in time.
  EXPECT_TRUE(host.StopAndJoin(id, std::chrono::seconds(5)));
  EXPECT_TRUE(returned);
  EXPECT_EQ(body, "");
  EXPECT_EQ(reply.reach, base::RequestReach::kSent);  // the service holds it: not "not sent"

  // Stopped before it starts, a request never leaves.
  const base::ThreadId early =
      host.Start("stopped",
                 [&](std::stop_token stop) {
                   while (!stop.stop_requested()) std::this_thread::yield();
                   // The thread spins until its own stop is requested, so this call begins with
                   // the stop already set.
                   body = base::SendHttpRequest(http, {.url = server.Url("/hang")}, &reply);
                 })
          .Release();
  EXPECT_TRUE(host.StopAndJoin(early, std::chrono::seconds(5)));
  EXPECT_EQ(body, "");
  EXPECT_EQ(reply.reach, base::RequestReach::kNotSent);
  // Still one request: the stopped one never reached the server.
  EXPECT_EQ(server.Requests().size(), 1u);
}

// Requests of one context share their transfer handles one after another. Whatever one
// request set (method, body, header lines, redirect switch) must not reach the next.
TEST_F(HttpRequestTest, NothingOfOneRequestReachesTheNext) {
  server.Reply("/a", {.body = "a body"});
  server.Reply("/moved", {.status = 302, .body = "moved", .headers = {{"Location", "/a"}}});
  testing_support::RecordingWindowPort port;
  const std::string post_body = "x=1";

  // A POST with a body and an X-One line, the first to use the context's handles.
  EXPECT_EQ(
      base::SendHttpRequest(
          http,
          {.url = server.Url("/a"), .method = 1, .text_body = post_body, .headers = "X-One: 1"}),
      "a body");
  {
    // A WebRequest on the same context, sending its own X-Two line to the redirecting path.
    base::WebRequest request(http, port);
    std::string url = server.Url("/moved");
    request.Open("GET", url);
    request.SetHeaderLines("X-Two: 2");
    ASSERT_TRUE(request.SendText());
    EXPECT_EQ(request.GetStatus(), 302);  // a WebRequest never follows, whoever had the handle
  }
  // A HEAD right after must carry neither the POST body nor either extra line, and it returns no
  // body.
  EXPECT_EQ(base::SendHttpRequest(http, {.url = server.Url("/a"), .method = 2}), "");
  // This request follows the 302 again, so the WebRequest left no redirect switch set; it adds the
  // fifth record, GET /a.
  EXPECT_EQ(base::SendHttpRequest(http, {.url = server.Url("/moved")}), "a body");

  const auto requests = server.Requests();
  struct Seen {
    std::string method, path, body;
    bool one, two;
  };
  const std::vector<Seen> expected = {{"POST", "/a", "x=1", true, false},
                                      {"GET", "/moved", "", false, true},
                                      {"HEAD", "/a", "", false, false},
                                      {"GET", "/moved", "", false, false},
                                      {"GET", "/a", "", false, false}};
  ASSERT_EQ(requests.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(requests[i].method, expected[i].method);
    EXPECT_EQ(requests[i].path, expected[i].path);
    EXPECT_EQ(requests[i].body, expected[i].body);
    EXPECT_EQ(requests[i].HasHeader("X-One"), expected[i].one);
    EXPECT_EQ(requests[i].HasHeader("X-Two"), expected[i].two);
  }
}

// Each request sets its own thread's cookie; a jar replaced from a stale copy would lose the
// cookies other threads merged meanwhile.
TEST_F(HttpRequestTest, ConcurrentRequestsLoseNoCookie) {
  // The reply sets a cookie named and valued from the query: /set?name=t3&value=7 sets t3=7, and
  // only t3=7 enters the jar.
  server.Handle("/set", [](const testing_support::RecordedRequest& request) {
    return ScriptedReply{.body = "ok",
                         .headers = {{"Set-Cookie", request.QueryValue("name") + "=" +
                                                        request.QueryValue("value") + "; Path=/"}}};
  });
  constexpr int kThreads = 16, kRequests = 50;
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kRequests; ++i) {
        const std::string url =
            server.Url("/set?name=t" + std::to_string(t) + "&value=" + std::to_string(i));
        // Every thread shares the context's own WxCookies jar.
        if (base::SendHttpRequest(http, {.url = url, .cookies = &http.WxCookies}) != "ok")
          ++failures;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(server.Requests().size(), std::size_t{kThreads * kRequests});
  const std::string jar = http.WxCookies.Get();
  for (int t = 0; t < kThreads; ++t) {
    const std::string cookie = "t" + std::to_string(t) + "=" + std::to_string(kRequests - 1);
    // Wrapping the jar in "; " and ";" matches whole items only, so t1=49 is not found inside
    // t11=49.
    EXPECT_NE(("; " + jar + ";").find("; " + cookie + ";"), std::string::npos) << jar;
  }
  // Sixteen '=' means each thread's earlier cookies were all replaced, none left beside its
  // newest.
  EXPECT_EQ(std::count(jar.begin(), jar.end(), '='), kThreads);
}

}  // namespace
