/*
 * Drives WebRequest against a local fake HTTPS server whose certificate comes from a test CA, then
 * compares what the server recorded with what the request reports. Each request follows the same
 * steps: construct it over an HttpContext and a window port, Open it with a method and a URL, set
 * a header block, single headers or a cookie, send text or bytes, then read the status, body,
 * headers and cookies. The cases cover scheme completion, default headers versus exact header
 * blocks, redirects that are not followed, a reset on each Open, header injection being refused,
 * failed sends and over-large replies leaving an empty reply, and a stop request aborting a
 * hanging send. A parameterized table also checks the static GetTextBetween marker cutter.
 */
#include "base/web_request.h"

#include <gtest/gtest.h>

#include <atomic>

#include "base/thread_host.h"
#include "support/fake_https_server.h"
#include "support/gzip.h"
#include "support/recording_window_port.h"
#include "support/test_ca.h"

namespace {

using testing_support::FakeHttpsServer;
using testing_support::HeaderLines;

constexpr const char* kAgent =
    "Mozilla/5.0 (Windows NT 10.0) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/51.0.2704.63 Safari/537.36";
constexpr const char* kForm = "application/x-www-form-urlencoded";

class WebRequestTest : public testing::Test {
 protected:
  // Trusting the test CA lets the fake server's certificate verify, which every send in this
  // fixture relies on.
  WebRequestTest() { http.SetCaFile(testing_support::TestCa().ca_cert.string()); }

  // The server records Host first, with the port it listens on; tests that send their own Host
  // line build the expected list without this helper.
  HeaderLines WithHost(HeaderLines lines) {
    lines.insert(lines.begin(), {"Host", "wx.localhost:" + std::to_string(server.Port())});
    return lines;
  }

  FakeHttpsServer server;
  base::HttpContext http;
  testing_support::RecordingWindowPort port;
};

TEST_F(WebRequestTest, OpenPutsTheSchemeWhereItIsMissing) {
  base::WebRequest request(http, port);
  ASSERT_TRUE(request.IsCreated());
  const std::pair<std::string, std::string> cases[] = {
      {"wx.localhost/x?a=1", "http://wx.localhost/x?a=1"},
      {"HTTPS://wx.localhost/x", "HTTPS://wx.localhost/x"},
      {"https://wx.localhost/", "https://wx.localhost/"},
  };
  for (const auto& [given, opened] : cases) {
    std::string url = given;
    request.Open("GET", url);
    EXPECT_EQ(url, opened);
  }
  // Opening alone never calls the window port.
  EXPECT_TRUE(port.Calls().empty());
}

TEST_F(WebRequestTest, EmptyBlockSendsExactlyTheDefaults) {
  base::WebRequest request(http, port);
  std::string url = server.Url("/d?r=1");
  request.Open("GET", url);
  std::string block;
  request.SetHeaders(block);
  // An empty block is filled with five defaults joined by CRLF, with no trailing CRLF, and the
  // Referer is the URL as opened.
  EXPECT_EQ(block, "Accept: */*\r\nReferer: " + url + "\r\nAccept-Language: zh-cn\r\nUser-Agent: " +
                       kAgent + "\r\nContent-Type: " + kForm);
  EXPECT_TRUE(request.SendText());
  ASSERT_EQ(server.Requests().size(), 1u);
  // A GET without a body carries no Content-Length.
  EXPECT_EQ(server.Requests()[0].headers, WithHost({{"Accept", "*/*"},
                                                    {"Referer", url},
                                                    {"Accept-Language", "zh-cn"},
                                                    {"User-Agent", kAgent},
                                                    {"Content-Type", kForm}}));
}

// A header named in the block keeps its given value and its first place, the remaining defaults
// follow, and Cookie and Content-Length are appended after them.
TEST_F(WebRequestTest, BlockThatNamesADefaultKeepsItsValue) {
  base::WebRequest request(http, port);
  std::string url = server.Url("/d");
  request.Open("POST", url);
  std::string block = "Content-Type: application/json;charset=UTF-8";
  request.SetHeaders(block);
  request.SetCookie("a=1; b=2");
  const std::string body = "{\"BaseRequest\":{\"Uin\":1}}";
  EXPECT_TRUE(request.SendText(body));
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(server.Requests()[0].headers,
            WithHost({{"Content-Type", "application/json;charset=UTF-8"},
                      {"Accept", "*/*"},
                      {"Referer", url},
                      {"Accept-Language", "zh-cn"},
                      {"User-Agent", kAgent},
                      {"Cookie", "a=1; b=2"},
                      {"Content-Length", std::to_string(body.size())}}));
  EXPECT_EQ(server.Requests()[0].body, body);
}

TEST_F(WebRequestTest, ExactBlockArrivesWithNothingAdded) {
  const std::string block =
      "Host: wx.localhost\r\nConnection: keep-alive\r\nAccept: application/json, text/plain, "
      "*/*\r\nUser-Agent: " +
      std::string(kAgent) +
      "\r\nContent-Type: application/json;charset=UTF-8\r\nReferer: https://wx.localhost/";
  // A double backslash in the literal gives a backslash followed by u0000 rather than a NUL;
  // Content-Length counts the UTF-8 bytes.
  const std::string body = "{\"k\":\"汉字\\u0000\"}";
  base::WebRequest request(http, port);
  std::string url = server.Url("/cgi-bin/mmwebwx-bin/webwxinit?r=-1747024806&lang=zh_CN");
  request.Open("POST", url);
  // The block is sent exactly as written: its portless Host takes the place of the usual one, and
  // only Content-Length is added.
  request.SetHeaderLines(block);
  EXPECT_TRUE(request.SendText(body));
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  const auto& received = requests[0];
  EXPECT_EQ(received.headers, (HeaderLines{{"Host", "wx.localhost"},
                                           {"Connection", "keep-alive"},
                                           {"Accept", "application/json, text/plain, */*"},
                                           {"User-Agent", kAgent},
                                           {"Content-Type", "application/json;charset=UTF-8"},
                                           {"Referer", "https://wx.localhost/"},
                                           {"Content-Length", std::to_string(body.size())}}));
  EXPECT_EQ(received.body, body);
  // The query reaches the server untouched, negative value included.
  EXPECT_EQ(received.query, "r=-1747024806&lang=zh_CN");
}

TEST_F(WebRequestTest, NoBlockSendsOnlyTheCookie) {
  base::WebRequest request(http, port);
  std::string url = server.Url("/pin");
  request.Open("POST", url);
  request.SetCookie("a=1");
  // Built with an explicit length so the NUL and the 0xFF byte are part of the six bytes sent.
  const std::string bytes("\x89PNG\0\xFF", 6);
  EXPECT_TRUE(request.SendBytes(bytes));
  ASSERT_EQ(server.Requests().size(), 1u);
  // With no header block set, no defaults are added, so only the cookie and the length go out.
  EXPECT_EQ(server.Requests()[0].headers, WithHost({{"Cookie", "a=1"}, {"Content-Length", "6"}}));
  EXPECT_EQ(server.Requests()[0].body, bytes);
}

TEST_F(WebRequestTest, RedirectIsReturnedAsItIs) {
  // Two Set-Cookie headers differing only in case both count as cookies, and Path attributes are
  // dropped from the joined cookie string.
  server.Reply("/r", {.status = 302,
                      .body = "moved",
                      .headers = {{"Location", server.Url("/elsewhere")},
                                  {"Set-Cookie", "a=1; Path=/"},
                                  {"set-cookie", "b=2"}}});
  base::WebRequest request(http, port);
  std::string url = server.Url("/r");
  request.Open("GET", url);
  // A 302 still counts as a successful send, and the Location is not followed.
  EXPECT_TRUE(request.SendText());
  EXPECT_EQ(request.GetStatus(), 302);
  EXPECT_EQ(request.GetResponseBody(), "moved");
  // The header name lookup ignores case.
  EXPECT_EQ(request.GetResponseHeader("location"), server.Url("/elsewhere"));
  EXPECT_EQ(request.GetResponseCookies(), "a=1; b=2");
  // Raw header lines end in CRLF, and this cookie is expected in the "Set-Cookie" spelling even
  // though the server sent it in lowercase.
  EXPECT_NE(request.GetAllResponseHeaders().find("Set-Cookie: b=2\r\n"), std::string::npos);
  EXPECT_TRUE(server.RequestsTo("/elsewhere").empty());
}

TEST_F(WebRequestTest, OpenAgainStartsAFreshRequest) {
  // The first body contains a NUL.
  server.Reply("/one",
               {.body = std::string("first\0tail", 10), .headers = {{"Set-Cookie", "o=1"}}});
  server.Reply("/two", {.body = "second"});
  base::WebRequest request(http, port);
  std::string url = server.Url("/one");
  request.Open("GET", url);
  request.SetHeader("X-Only-First", "1");
  EXPECT_TRUE(request.SendText());
  EXPECT_EQ(request.GetResponseBody(), std::string("first\0tail", 10));
  // The byte body keeps all ten bytes, while the text body stops at the NUL.
  EXPECT_EQ(request.GetResponseBodyText(), "first");

  url = server.Url("/two");
  // Opening again clears the previous reply's body and cookies before anything is sent.
  request.Open("GET", url);
  EXPECT_EQ(request.GetResponseBody(), "");
  EXPECT_EQ(request.GetResponseCookies(), "");
  EXPECT_TRUE(request.SendText());
  EXPECT_EQ(request.GetResponseText(), "second");
  ASSERT_EQ(server.RequestsTo("/two").size(), 1u);
  // Headers set for the first request are not carried into the next one.
  EXPECT_FALSE(server.RequestsTo("/two")[0].HasHeader("X-Only-First"));
}

// Text that would end the header line early is refused whole, so it can never arrive as a
// header of its own or cut the request short.
TEST_F(WebRequestTest, HeaderOrCookieThatWouldBreakTheLineIsRefused) {
  using namespace std::string_literals;
  struct Refused {
    std::string name;
    std::string value;
  };
  // The cases are values containing CRLF, LF, CR or NUL, names containing a line break or a colon,
  // and an empty name; the s suffix keeps the NUL inside the string.
  const Refused cases[] = {
      {"X-A", "1\r\nX-Injected: 1"},
      {"X-A", "1\nX-Injected: 1"},
      {"X-A", "1\rX-Injected: 1"},
      {"X-A", "1\0X-Injected: 1"s},
      {"X-Injected: 1\r\nX-A", "1"},
      {"X-Injected: 1", "1"},
      {"", "1"},
  };
  base::WebRequest request(http, port);
  std::string url = server.Url("/h");
  request.Open("GET", url);
  // Each refusal returns false and adds nothing, so the request goes out with only Host and
  // X-Kept.
  for (const Refused& c : cases) EXPECT_FALSE(request.SetHeader(c.name, c.value)) << c.name;
  EXPECT_FALSE(request.SetCookie("a=1\r\nX-Injected: 1"));
  // A colon, a semicolon and an equals sign inside a value are accepted.
  EXPECT_TRUE(request.SetHeader("X-Kept", "plain: value; with=signs"));
  EXPECT_TRUE(request.SendText());
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(server.Requests()[0].headers, WithHost({{"X-Kept", "plain: value; with=signs"}}));
}

TEST(WebRequestFailureTest, FailedSendLeavesAnEmptyReply) {
  // The certificate does not chain to the trusted test CA, so the TLS handshake fails before any
  // reply is read.
  FakeHttpsServer server({.untrusted_certificate = true});
  server.Reply("/x", {.body = "secret", .headers = {{"Set-Cookie", "n=1"}}});
  base::HttpContext http;
  http.SetCaFile(testing_support::TestCa().ca_cert.string());
  testing_support::RecordingWindowPort port;
  base::WebRequest request(http, port);
  std::string url = server.Url("/x");
  request.Open("GET", url);
  EXPECT_FALSE(request.SendText());
  // Status 0 and empty headers and cookies, even though the server had a cookie scripted for this
  // path.
  EXPECT_EQ(request.GetStatus(), 0);
  EXPECT_EQ(request.GetResponseBody(), "");
  EXPECT_EQ(request.GetAllResponseHeaders(), "");
  EXPECT_EQ(request.GetResponseCookies(), "");
  EXPECT_TRUE(port.Calls().empty());  // no message for a failed send
}

// A small ceiling stands for the real one, so that the test holds kilobytes.
constexpr std::size_t kTestCeiling = std::size_t{64} << 10;

struct CeilingCase {
  const char* name;
  // The body's size after decoding, not its size on the wire.
  std::size_t reply_size;  // the body's size once decoded
  bool gzip;
  bool kept;  // a reply of exactly the ceiling is whole, one byte more is not
};

class WebRequestCeilingTest : public WebRequestTest,
                              public testing::WithParamInterface<CeilingCase> {};

// The ceiling counts what the body inflates to, not what crossed the wire.
TEST_P(WebRequestCeilingTest, KeepsAReplyUpToItAndFailsOnePastIt) {
  const CeilingCase& c = GetParam();
  const std::string text(c.reply_size, 'x');
  // The gzip cases send a compressed body with Content-Encoding set, so the request must inflate
  // it.
  server.Reply("/init",
               c.gzip ? testing_support::ScriptedReply{.body = testing_support::Gzip(text),
                                                       .headers = {{"Content-Encoding", "gzip"}}}
                      : testing_support::ScriptedReply{.body = text});
  base::WebRequest request(http, port);
  request.SetReplyCeiling(kTestCeiling);
  std::string url = server.Url("/init");
  request.Open("POST", url);
  // A kept reply is decoded in full and reports status 200.
  if (c.kept) {
    EXPECT_TRUE(request.SendText("{}"));
    EXPECT_EQ(request.GetResponseBody(), text);
    EXPECT_EQ(request.GetStatus(), 200);
    return;
  }
  // An over-ceiling reply fails the send and leaves status 0 with an empty body, as a failed send
  // does.
  EXPECT_FALSE(request.SendText("{}"));
  EXPECT_EQ(request.GetResponseBody(), "");
  EXPECT_EQ(request.GetStatus(), 0);
}

// 16 × 65536 = 1048576 bytes of one letter compress to a tiny wire size, so only a limit on
// inflated bytes catches that case.
INSTANTIATE_TEST_SUITE_P(
    Cases, WebRequestCeilingTest,
    testing::Values(CeilingCase{"PlainAtIt", kTestCeiling, false, true},
                    CeilingCase{"PlainPastIt", kTestCeiling + 1, false, false},
                    CeilingCase{"GzipInflatingToIt", kTestCeiling, true, true},
                    CeilingCase{"GzipInflatingPastIt", 16 * kTestCeiling, true, false}),
    [](const testing::TestParamInfo<CeilingCase>& info) { return info.param.name; });

TEST_F(WebRequestTest, StopRequestAbortsTheSend) {
  // The server holds this reply open instead of answering.
  server.Reply("/synccheck", {.body = "late", .hang = true});
  base::ThreadHost host;
  std::atomic<bool> sent{true};
  // Starts out non-empty, so an empty value afterwards shows the worker reached the read after the
  // aborted send.
  std::string body = "unset";
  const base::ThreadId id = host.Start("sync",
                                       [&](std::stop_token) {
                                         base::WebRequest request(http, port);
                                         std::string url = server.Url("/synccheck");
                                         request.Open("GET", url);
                                         sent = request.SendText();
                                         body = request.GetResponseBody();
                                       })
                                .Release();
  // Waiting until the server has the request makes the stop land during the send, not before Open.
  ASSERT_TRUE(server.WaitForRequests(1));
  // The hang lasts far beyond this deadline: only the stop can end the request in time.
  EXPECT_TRUE(host.StopAndJoin(id, std::chrono::seconds(5)));
  // The aborted send returns false and leaves no body.
  EXPECT_FALSE(sent);
  EXPECT_EQ(body, "");
}

struct BetweenCase {
  const char* name;
  std::string text, left, right;
  // One-based position from which the left marker is searched.
  int start;
  // Upper limit on the returned length; when absent the text is not cut.
  std::optional<int> max_length;
  // When set, text longer than the limit gives an empty result instead of a cut one.
  bool empty_when_longer;
  std::string result;
  // found_length is the full length between the markers before any cut, and found_position is the
  // one-based position where that text begins.
  int found_length, found_position;
};

class WebRequestTextBetweenTest : public testing::TestWithParam<BetweenCase> {};

TEST_P(WebRequestTextBetweenTest, CutsBetweenMarkers) {
  const BetweenCase& c = GetParam();
  int length = -1, position = -1;
  // For "x[abc]y" from position 1, "[" sits at position 2, so the text starts at 3 with length 3,
  // and a limit of 2 cuts it to "ab". For "[a][bc]" from 2, the search skips the first "[" and
  // finds "bc" at 5. A missing right marker still reports position 3 but length 0, and markers of
  // the wrong case or a start past the end report 0 and 0.
  EXPECT_EQ(base::WebRequest::GetTextBetween(c.text, c.left, c.right, c.start, &length,
                                             c.max_length, &position, c.empty_when_longer),
            c.result);
  EXPECT_EQ(length, c.found_length);
  EXPECT_EQ(position, c.found_position);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WebRequestTextBetweenTest,
    testing::Values(
        BetweenCase{"CutToMaximum", "x[abc]y", "[", "]", 1, 2, false, "ab", 3, 3},
        BetweenCase{"EmptyWhenLonger", "x[abc]y", "[", "]", 1, 2, true, "", 3, 3},
        BetweenCase{"NoMaximum", "x[abc]y", "[", "]", 1, std::nullopt, true, "abc", 3, 3},
        BetweenCase{"FromStartPosition", "[a][bc]", "[", "]", 2, std::nullopt, false, "bc", 2, 5},
        BetweenCase{"MarkersAreCaseSensitive", "<A>x</A>", "<a>", "</a>", 1, std::nullopt, false,
                    "", 0, 0},
        BetweenCase{"RightMissing", "x[abc", "[", "]", 1, std::nullopt, false, "", 0, 3},
        BetweenCase{"StartBeyondText", "x[a]", "[", "]", 9, std::nullopt, false, "", 0, 0}),
    [](const testing::TestParamInfo<BetweenCase>& info) { return info.param.name; });

}  // namespace
