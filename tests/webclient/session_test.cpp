/*
 * Tests the web client's session helpers: picking the push and file host for a session host,
 * making device ids, building the BaseRequest JSON, turning a SyncKey reply into text and back,
 * the webwxinit header block, and sending session requests. The first group calls these functions
 * directly on hand-built settings and values. The second group uses WebTestFixture, whose scripted
 * server records every request, so the tests can check the headers sent and how the cookie jar
 * changes.
 */
#include "webclient/session.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <regex>

namespace {

// Main and second hosts all differ, so each check can tell which of the two the function picked.
base::Settings HostSettings() {
  base::Settings s;
  s.main_web_host = "wx.qq.com";
  s.second_web_host = "wx2.qq.com";
  s.main_push_host = "webpush.wx.qq.com";
  s.second_push_host = "webpush.wx2.qq.com";
  return s;
}

TEST(SessionTest, PushHostFollowsTheSessionHost) {
  const base::Settings s = HostSettings();
  // Each web host maps to the push host of its own pair.
  EXPECT_EQ(webclient::PushHostFor(s, "wx.qq.com"), "webpush.wx.qq.com");
  EXPECT_EQ(webclient::PushHostFor(s, "wx2.qq.com"), "webpush.wx2.qq.com");
  EXPECT_EQ(webclient::PushHostFor(s, "WX.qq.com"), "webpush.wx2.qq.com");  // exact names only
  EXPECT_EQ(webclient::FileHostFor("wx2.qq.com"), "file.wx2.qq.com");
}

TEST(SessionTest, DeviceIdsAreFreshEachTime) {
  // regex_match must match the whole string, so an id is "e" followed by exactly 15 digits and
  // nothing more.
  const std::regex form("e[0-9]{15}");
  const std::string a = webclient::MakeDeviceId();
  const std::string b = webclient::MakeDeviceId();
  EXPECT_TRUE(std::regex_match(a, form)) << a;
  EXPECT_TRUE(std::regex_match(b, form)) << b;
  // Two calls in a row differ, so an id is not kept between calls.
  EXPECT_NE(a, b);
}

TEST(SessionTest, BaseRequestQuotesUinOnlyWhenAsked) {
  base::WebSessionValues s;
  s.WxUin = "2100123456";
  // The quote in the Sid must come out escaped, or the parse below would fail.
  s.WxSid = "si\"d";
  s.WxSkey = "@crypt_1";
  const auto plain = nlohmann::ordered_json::parse(webclient::BaseRequestJson(s));
  const auto quoted =
      nlohmann::ordered_json::parse(webclient::BaseRequestJson(s, webclient::UinForm::kQuoted));
  // With no form given, the Uin is written as a JSON number; kQuoted writes the same digits as a
  // string.
  EXPECT_TRUE(plain["Uin"].is_number());
  EXPECT_EQ(plain["Uin"].get<std::uint64_t>(), 2100123456u);
  EXPECT_EQ(quoted["Uin"], "2100123456");
  EXPECT_EQ(plain["Sid"], "si\"d");
  std::vector<std::string> order;
  // ordered_json keeps the order the fields were written in, so this reads the builder's field
  // order.
  for (const auto& item : plain.items()) order.push_back(item.key());
  EXPECT_EQ(order, (std::vector<std::string>{"Uin", "Sid", "Skey", "DeviceID"}));
  // Each build draws its own DeviceID, so two builds differ.
  EXPECT_NE(plain["DeviceID"], quoted["DeviceID"]);
  // A template keeps its own placeholder where each request puts a fresh DeviceID.
  EXPECT_EQ(webclient::BaseRequest(s, webclient::UinForm::kNumber, "e{随机数}")["DeviceID"],
            "e{随机数}");
  // A user number the service sent with a leading zero is no number: it goes back as it came.
  s.WxUin = "0655";
  EXPECT_EQ(webclient::BaseRequest(s)["Uin"], "0655");
}

TEST(SessionTest, SyncKeysBothWays) {
  base::JsonObject reply;
  ASSERT_TRUE(
      reply.Parse(R"({"SyncKey":{"Count":4,"List":[{"Key":1,"Val":655},{"Key":2,"Val":656},)"
                  R"({"Key":3,"Val":657},{"Key":1000,"Val":1480}]}})"));
  const std::string text = webclient::SyncKeyText(reply);
  // Each list entry becomes Key_Val, joined by "|" in list order.
  EXPECT_EQ(text, "1_655|2_656|3_657|1000_1480");
  // For the query only "|" is escaped, as %7C; digits and "_" stay as they are.
  EXPECT_EQ(webclient::SyncKeyQueryText(text), "1_655%7C2_656%7C3_657%7C1000_1480");
  // Count comes back as a quoted string, while numeric keys and values stay JSON numbers.
  EXPECT_EQ(webclient::SyncKeyJson(text),
            R"({"Count":"4","List":[{"Key":1,"Val":655},{"Key":2,"Val":656},)"
            R"({"Key":3,"Val":657},{"Key":1000,"Val":1480}]})");
  base::JsonObject empty;
  ASSERT_TRUE(empty.Parse(R"({"SyncKey":{"Count":0,"List":[]}})"));
  // An empty list gives empty text, and empty text gives a Count of "0" and an empty List.
  EXPECT_EQ(webclient::SyncKeyText(empty), "");
  EXPECT_EQ(webclient::SyncKeyJson(""), R"({"Count":"0","List":[]})");
}

// Keys and values go back as the service sent them: a number where the text is one as JSON
// writes it, else the text itself, quoted and escaped. Count is the number of "_" in the text.
TEST(SessionTest, SyncKeyObjectKeepsEveryKeyAsSent) {
  struct Case {
    const char* sync_key;
    const char* json;
  };
  // "0655" stays text because a JSON number has no leading zero; "1_a_b" has two "_", so Count is
  // "2" and the value is "b", after the last one.
  const Case cases[] = {
      {"1_0655|2_656", R"({"Count":"2","List":[{"Key":1,"Val":"0655"},{"Key":2,"Val":656}]})"},
      {"0655_1", R"({"Count":"1","List":[{"Key":"0655","Val":1}]})"},
      {"k\"_v\\", R"({"Count":"1","List":[{"Key":"k\"","Val":"v\\"}]})"},
      {"12345678901234567890_1",
       R"({"Count":"1","List":[{"Key":"12345678901234567890","Val":1}]})"},
      {"1_1e3|2_-1|3_", R"({"Count":"3","List":[{"Key":1,"Val":"1e3"},{"Key":2,"Val":"-1"},)"
                        R"({"Key":3,"Val":""}]})"},
      {"1_a_b", R"({"Count":"2","List":[{"Key":1,"Val":"b"}]})"},
  };
  for (const Case& c : cases) {
    const std::string json = webclient::SyncKeyJson(c.sync_key);
    EXPECT_EQ(json, c.json) << c.sync_key;
    // Parsing with exceptions off marks bad JSON as discarded, so every result must be valid JSON.
    EXPECT_FALSE(nlohmann::ordered_json::parse(json, nullptr, false).is_discarded()) << json;
  }
  // A piece is split at its first "_" for the key and its last for the value.
  EXPECT_EQ(webclient::SplitSyncKeyText("1_a_b|x|2_c"),
            (std::vector<std::pair<std::string, std::string>>{{"1", "b"}, {"2", "c"}}));
}

TEST(SessionTest, WebwxinitBlockNamesTheMainWebHost) {
  // The main web host appears in both Host and Referer; lines are joined by CRLF and the last line
  // has none.
  EXPECT_EQ(webclient::WebwxinitHeaderBlock(HostSettings()),
            "Host: wx.qq.com\r\nConnection: keep-alive\r\n"
            "Accept: application/json, text/plain, */*\r\n"
            "User-Agent: Mozilla/5.0 (Windows NT 10.0) AppleWebKit/537.36 (KHTML, like Gecko) "
            "Chrome/51.0.2704.63 Safari/537.36\r\n"
            "Content-Type: application/json;charset=UTF-8\r\n"
            "Referer: https://wx.qq.com/");
}

}  // namespace

#include "support/web_test_fixture.h"

namespace {

using testing_support::ScriptedReply;

TEST(SendSessionRequestTest, FirstRequestOfASignInSendsNoCookieAndReplacesTheJar) {
  testing_support::WebTestFixture web;
  // Stale cookies in the jar before the request.
  web.app().http.WxCookies.Set("old=1; stale=2");
  web.server.Reply("/", ScriptedReply{200, "home", {{"Set-Cookie", "wxuin=5; Path=/"}}});
  base::WebRequest request(web.app());
  const auto reply = webclient::SendSessionRequest(
      web.app(), request,
      {.url = webclient::RootAddress(web.hosts().main_web), .first_of_sign_in = true});
  EXPECT_TRUE(reply.answered);
  EXPECT_EQ(reply.body, "home");
  ASSERT_EQ(web.server.Requests().size(), 1u);
  // The first request of a sign-in sends no Cookie header at all.
  EXPECT_FALSE(web.server.Requests()[0].HasHeader("Cookie"));
  // The reply's cookie replaces the jar, and its Path attribute is dropped.
  EXPECT_EQ(web.app().http.WxCookies.Get(), "wxuin=5");
}

TEST(SendSessionRequestTest, HeaderWays) {
  testing_support::WebTestFixture web;
  web.app().http.WxCookies.Set("a=1");
  web.server.Reply("/p", ScriptedReply{200, "ok", {{"Set-Cookie", "b=2"}}});
  const std::string url = webclient::HttpsUrl(web.hosts().main_web, "/p");
  base::WebRequest request(web.app());
  webclient::SendSessionRequest(
      web.app(), request,
      {.method = "POST", .url = url, .way = webclient::HeaderWay::kNone, .body = "{}"});
  webclient::SendSessionRequest(
      web.app(), request,
      {.url = url, .way = webclient::HeaderWay::kExact, .headers = "Referer: https://x/"});
  webclient::SendSessionRequest(
      web.app(), request,
      {.method = "POST", .url = url, .body = "{}", .merge_reply_cookies = false});
  const auto requests = web.server.Requests();
  ASSERT_EQ(requests.size(), 3u);
  std::vector<std::string> names;
  for (const auto& [name, value] : requests[0].headers) names.push_back(name);
  // kNone sends only these three headers, in this order.
  EXPECT_EQ(names, (std::vector<std::string>{"Host", "Cookie", "Content-Length"}));
  EXPECT_EQ(requests[0].Header("Cookie"), "a=1");
  EXPECT_EQ(requests[1].Header("Referer"), "https://x/");
  // kExact sends the given headers without the default ones.
  EXPECT_FALSE(requests[1].HasHeader("User-Agent"));
  EXPECT_EQ(requests[1].Header("Cookie"), "b=2; a=1");  // merged after the first reply
  EXPECT_EQ(requests[2].Header("Referer"), url);        // the defaults fill in
  EXPECT_TRUE(requests[2].HasHeader("User-Agent"));
  // After the third reply, whose cookie was not merged, the jar still holds what the first reply
  // left.
  EXPECT_EQ(web.app().http.WxCookies.Get(), "b=2; a=1");
}

}  // namespace
