/*
 * Drives the synchronisation loop against a scripted fake service: synccheck long polls on the
 * push host, webwxsync fetches on the web host, dispatch of the fetched messages to a recording
 * rule engine, and the status lamp. Before each test the fixture signs in and sets the sync key
 * 1_655|2_656. Most tests then run the loop on its own thread until the scripted answers end the
 * session. A sign-out is believed only after eleven session-ended answers in a row, and
 * ThenSignedOut appends such an answer so the loop reaches its end. Timing tests check that quiet
 * or failing rounds come about a second apart, rounds with news are not delayed, and a stop ends a
 * pause or a pending poll at once.
 */
#include "webclient/sync_loop.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "support/fake_wechat_sync.h"
#include "support/web_test_fixture.h"

namespace {

namespace fake = testing_support::fake_sync;
using testing_support::RecordedRequest;

// The prompt label shows this text only when a check ends in a sign-out.
constexpr char kSignedOutText[] = "您已经掉线啦，重新登录！";
constexpr base::Control kLamp = base::Controls::超级按钮_灯_状态;
// Upper bound for joining the loop thread and for waiting on connections, so a loop that hangs
// fails the test instead of blocking it.
constexpr auto kDeadline = std::chrono::seconds(10);

// Ten times "session ended" after the first: the loop believes it and signs out.
std::vector<std::pair<int, int>> ThenSignedOut(std::vector<std::pair<int, int>> states) {
  // The fake keeps serving its last scripted state, so this one entry answers every later check
  // and gives eleven session-ended answers in a row. For example, {{0,0},{0,0}} leads to 2 + 11
  // synccheck requests.
  states.emplace_back(1101, 0);
  return states;
}

class SyncLoopTest : public ::testing::Test, public testing_support::WebTestFixture {
 protected:
  SyncLoopTest() {
    SignIn();
    // Key pairs are joined by |. They appear URL-encoded in synccheck and as a List in the
    // webwxsync body.
    app().state.session.Update([](base::WebSessionValues& s) { s.WxSyncKey = "1_655|2_656"; });
  }

  // Runs the loop on the synchronisation thread and waits until it has ended.
  void RunLoopToItsEnd() {
    // A zero id means the thread was not started. SyncThreadHandle must hold the same id the call
    // returned.
    const base::ThreadId id = webclient::RunSyncLoopThread(client);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(app().state.SyncThreadHandle.load(), id);
    // Join returns false if the thread is still running after kDeadline.
    ASSERT_TRUE(app().threads.Join(id, kDeadline));
  }

  fake::FakeWeChatSync sync{server};
  webclient::WebClient client{app(), rules};
};

TEST_F(SyncLoopTest, SynccheckAsksThePushHostWithTheSessionKeys) {
  // One answer with retcode 0 and selector 2, which CheckSync reports as 1: news to fetch.
  sync.ServeSynccheck({{0, 2}});
  EXPECT_EQ(webclient::CheckSync(client), 1);

  const std::vector<RecordedRequest> asked = server.RequestsTo(fake::kSynccheckPath);
  ASSERT_EQ(asked.size(), 1u);
  const RecordedRequest& r = asked[0];
  EXPECT_EQ(r.method, "GET");
  EXPECT_EQ(r.host + ":" + std::to_string(server.Port()), hosts().main_push);
  // r and _ are 13-digit stamps, deviceid is e followed by 15 digits, and the | in the sync key is
  // sent as %7C.
  EXPECT_TRUE(std::regex_match(
      r.query, std::regex("r=[0-9]{13}&skey=%40crypt_skey&sid=sid123&uin=2100123456"
                          "&deviceid=e[0-9]{15}&synckey=1_655%7C2_656&_=[0-9]{13}")))
      << r.query;
  EXPECT_EQ(r.Header("Referer"), "https://" + hosts().main_web + "/");
}

struct SynccheckCase {
  std::string name;
  std::vector<std::pair<int, int>> states;
  int result;
  // How many synccheck requests the check must have sent.
  std::size_t requests;
};

class CheckSyncTest : public SyncLoopTest, public ::testing::WithParamInterface<SynccheckCase> {};

TEST_P(CheckSyncTest, ReadsSelectorAndBelievesTheSignOutOnlyAfterTenRepeats) {
  const SynccheckCase& c = GetParam();
  // Results are 0 for nothing new, 1 for news and 2 for signed out. Retcodes 1100 and 1101 both
  // count as session ended, and the run of them must reach eleven. Any other answer before that
  // ends the check with that answer's own result.
  sync.ServeSynccheck(c.states);
  EXPECT_EQ(webclient::CheckSync(client), c.result);

  const std::vector<RecordedRequest> asked = server.RequestsTo(fake::kSynccheckPath);
  ASSERT_EQ(asked.size(), c.requests);
  // The repeats are the same device asking again.
  for (const RecordedRequest& r : asked)
    EXPECT_EQ(r.QueryValue("deviceid"), asked[0].QueryValue("deviceid"));
  // The signed-out text is shown only for result 2, so every other case expects an empty label.
  EXPECT_EQ(port.Text(base::Controls::标签_提示), c.result == 2 ? kSignedOutText : "");
}

// In TenthRepeatAnswers, one 1100 and nine 1101 answers are followed by a quiet answer, making
// eleven requests. The run stops at ten, so the result is 0 and nothing is shown.
INSTANTIATE_TEST_SUITE_P(Table, CheckSyncTest,
                         ::testing::Values(SynccheckCase{"SomethingNew", {{0, 2}}, 1, 1},
                                           SynccheckCase{"NothingNew", {{0, 0}}, 0, 1},
                                           SynccheckCase{"SessionEndedThreeTimesThenNew",
                                                         {{1101, 0}, {1101, 0}, {1101, 0}, {0, 2}},
                                                         1,
                                                         4},
                                           SynccheckCase{
                                               "SessionEndedElevenTimes", {{1101, 0}}, 2, 11},
                                           SynccheckCase{"Code1100ElevenTimes", {{1100, 0}}, 2, 11},
                                           SynccheckCase{"TenthRepeatAnswers",
                                                         {{1100, 0},
                                                          {1101, 0},
                                                          {1101, 0},
                                                          {1101, 0},
                                                          {1101, 0},
                                                          {1101, 0},
                                                          {1101, 0},
                                                          {1101, 0},
                                                          {1101, 0},
                                                          {1101, 0},
                                                          {0, 0}},
                                                         0,
                                                         11}),
                         [](const auto& info) { return info.param.name; });

// The numbers of a synccheck reply as the service writes them: one too large for an int is the
// largest one, so a selector past the range still says there is news (read as 0, it said none).
TEST_F(SyncLoopTest, SynccheckNumbersPastTheRangeSaturate) {
  struct Case {
    const char* name;
    std::string retcode, selector;
    int result;
  } const cases[] = {
      {"selector past the range", "0", "99999999999", 1},
      {"selector of forty digits", "0", std::string(40, '9'), 1},
      {"retcode past the range", "99999999999", "0", 0},
      {"both plain", "0", "2", 1},
  };
  // Each case replaces the synccheck answer and makes one check. A retcode past the range is held
  // as the largest int, which is neither 0 nor a session-ended code, so the check gives 0.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The body is the script text the push host sends, with both numbers quoted.
    server.Reply(fake::kSynccheckPath, {.body = "window.synccheck={retcode:\"" + c.retcode +
                                                "\",selector:\"" + c.selector + "\"}",
                                        .content_type = "text/javascript"});
    EXPECT_EQ(webclient::CheckSync(client), c.result);
  }
}

TEST_F(SyncLoopTest, ElevenSignedOutAnswersEndTheSession) {
  // Every answer says the session ended, so the loop stops after eleven checks. It fetches
  // nothing, shows the text, clears WxSignedIn and sends one logout request.
  sync.ServeSynccheck({{1101, 0}});
  RunLoopToItsEnd();

  EXPECT_EQ(server.RequestsTo(fake::kSynccheckPath).size(), 11u);
  EXPECT_TRUE(server.RequestsTo(fake::kWebwxsyncPath).empty());
  EXPECT_EQ(port.Text(base::Controls::标签_提示), kSignedOutText);
  EXPECT_EQ(app().state.WxSignedIn.load(), 0);
  EXPECT_EQ(server.RequestsTo("/cgi-bin/mmwebwx-bin/webwxlogout").size(), 1u);
}

TEST_F(SyncLoopTest, NothingNewSendsNoWebwxsync) {
  sync.ServeSynccheck(ThenSignedOut({{0, 0}, {0, 0}}));
  RunLoopToItsEnd();
  EXPECT_EQ(server.RequestsTo(fake::kSynccheckPath).size(), 2u + 11u);
  EXPECT_TRUE(server.RequestsTo(fake::kWebwxsyncPath).empty());
  EXPECT_TRUE(rules.Calls().empty());
}

TEST_F(SyncLoopTest, APassFetchesDispatchesAndAsksFromTheNewKeys) {
  // One round with news, then the scripted sign-out.
  sync.ServeSynccheck(ThenSignedOut({{0, 2}}));
  sync.ServeWebwxsync({fake::WebwxsyncText(
      std::vector<fake::SyncMessage>{
          {.FromUserName = "@friend", .ToUserName = "@me", .MsgType = 1, .Content = "在吗"}},
      {{1, 700}, {2, 701}, {1000, 1481}})});
  // The reply brings three key pairs, which replace the two the fixture set.
  RunLoopToItsEnd();

  ASSERT_EQ(rules.Names(), std::vector<std::string>{"HandleFriendMessage"});
  EXPECT_EQ(rules.Calls()[0][3], "在吗");

  const std::vector<RecordedRequest> fetched = server.RequestsTo(fake::kWebwxsyncPath);
  ASSERT_EQ(fetched.size(), 1u);
  EXPECT_EQ(fetched[0].method, "POST");
  // The + in the pass ticket is sent percent-encoded as %2B.
  EXPECT_EQ(fetched[0].query, "sid=sid123&skey=%40crypt_skey&pass_ticket=ticket%2B1");
  const auto body = nlohmann::ordered_json::parse(fetched[0].body);
  std::vector<std::string> order;
  for (const auto& item : body.items()) order.push_back(item.key());
  // ordered_json keeps the key order of the body as sent, so BaseRequest, SyncKey, rr is checked
  // in that order.
  EXPECT_EQ(order, (std::vector<std::string>{"BaseRequest", "SyncKey", "rr"}));
  EXPECT_EQ(body["BaseRequest"]["Uin"], 2100123456u);
  EXPECT_EQ(body["BaseRequest"]["Sid"], "sid123");
  // Count is sent as the string "2", not as a number, and List rebuilds the pairs of 1_655|2_656
  // with numeric keys and values.
  EXPECT_EQ(body["SyncKey"]["Count"], "2");
  EXPECT_EQ(body["SyncKey"]["List"],
            nlohmann::ordered_json::parse(R"([{"Key":1,"Val":655},{"Key":2,"Val":656}])"));
  EXPECT_TRUE(std::regex_match(body["rr"].dump(), std::regex("-1728[0-9]{6}")));

  const std::vector<RecordedRequest> asked = server.RequestsTo(fake::kSynccheckPath);
  ASSERT_GE(asked.size(), 2u);
  // The second check asks with the keys that the fetch brought back.
  EXPECT_EQ(asked[1].QueryValue("synckey"), "1_700%7C2_701%7C1000_1481");
}

// The service delivers a message again in a later reply: the engine hears of it once.
TEST_F(SyncLoopTest, AMessageInTwoRepliesReachesTheEngineOnce) {
  const auto text = [](std::string content, std::string id) {
    return fake::SyncMessage{.FromUserName = "@friend", .ToUserName = "@me", .MsgType = 1,
                             .Content = std::move(content), .MsgId = std::move(id)};
  };
  // Two rounds with news. Message 102 is in both replies but reaches the engine once, because the
  // loop keeps one id memory across its replies.
  sync.ServeSynccheck(ThenSignedOut({{0, 2}, {0, 2}}));
  sync.ServeWebwxsync(
      {fake::WebwxsyncText(std::vector<fake::SyncMessage>{text("一", "101"), text("二", "102")},
                           {{1, 700}}),
       fake::WebwxsyncText(std::vector<fake::SyncMessage>{text("二", "102"), text("三", "103")},
                           {{1, 701}})});
  RunLoopToItsEnd();

  ASSERT_EQ(server.RequestsTo(fake::kWebwxsyncPath).size(), 2u);
  std::vector<std::string> texts;
  for (const auto& call : rules.Calls()) texts.push_back(call.at(3));
  EXPECT_EQ(texts, (std::vector<std::string>{"一", "二", "三"}));
}

// A key the service sent as text (a leading zero) goes back as that text: the body stays JSON and
// the service gets its own key again.
TEST_F(SyncLoopTest, AKeySentAsTextGoesBackAsText) {
  // 0655 has a leading zero, so it is sent back as the JSON string "0655" while 1 and 2 go as
  // numbers. Written as a bare number, it would not be valid JSON.
  app().state.session.Update([](base::WebSessionValues& s) { s.WxSyncKey = "1_0655|0655_2"; });
  sync.ServeWebwxsync({fake::WebwxsyncText(std::vector<fake::SyncMessage>{}, {{1, 700}})});
  std::vector<webclient::ReceivedMessage> messages;
  // A non-empty return means the service answered with a message list.
  EXPECT_FALSE(webclient::FetchNewMessages(client, messages).empty());

  const std::vector<RecordedRequest> fetched = server.RequestsTo(fake::kWebwxsyncPath);
  ASSERT_EQ(fetched.size(), 1u);
  const auto body = nlohmann::ordered_json::parse(fetched[0].body, nullptr, false);
  ASSERT_FALSE(body.is_discarded()) << fetched[0].body;
  EXPECT_EQ(body["SyncKey"],
            nlohmann::ordered_json::parse(
                R"({"Count":"2","List":[{"Key":1,"Val":"0655"},{"Key":"0655","Val":2}]})"));
}

TEST_F(SyncLoopTest, EmptyWebwxsyncReplySignsOutWithoutAText) {
  sync.ServeSynccheck({{0, 2}});
  // An empty webwxsync answer ends the loop after its first check and signs out, leaving the
  // prompt label empty.
  sync.ServeWebwxsync({""});
  RunLoopToItsEnd();
  EXPECT_EQ(server.RequestsTo(fake::kSynccheckPath).size(), 1u);
  EXPECT_EQ(app().state.WxSignedIn.load(), 0);
  EXPECT_EQ(port.Text(base::Controls::标签_提示), "");
}

TEST_F(SyncLoopTest, FriendRequestElementReachesItsIntakeByteForByte) {
  // Written as the service writes it: spacing of its own, escaped XML, an escaped character.
  const std::string request =
      "{\n\"MsgId\": \"5090718342154389810\",\n\"FromUserName\": \"fmessage\",\n"
      "\"ToUserName\": \"@me\",\n\"MsgType\": 37,\n\"Content\": \"&lt;msg fromusername=\\\"wxid_ab"
      "\\\" fromnickname=\\\"小\\u2005明 }]\\\" content=\\\"我是{小明}\\\" sex=\\\"1\\\"/&gt;\",\n"
      "\"CreateTime\":  1480918989 ,\n\"RecommendInfo\": {\n\"UserName\": \"@stranger\",\n"
      "\"Ticket\": \"v2_ticket\\/x==\"\n}\n}";
  // A plain text message ahead of the request makes the request the second element and its intake
  // the second call.
  const std::string text = fake::MessageElementText(
      {.FromUserName = "@friend", .ToUserName = "@me", .MsgType = 1, .Content = "前一条"});
  const std::string reply = fake::WebwxsyncText(std::vector<std::string>{text, request}, {{1, 2}});
  sync.ServeSynccheck(ThenSignedOut({{0, 2}}));
  sync.ServeWebwxsync({reply});
  RunLoopToItsEnd();

  ASSERT_EQ(rules.Names(),
            (std::vector<std::string>{"HandleFriendMessage", "HandleFriendRequestMessage"}));
  // Argument 1 is the request element exactly as it stood in the reply, with its spacing, escapes
  // and the braces inside its strings.
  EXPECT_EQ(rules.Calls()[1][1], request);
}

TEST_F(SyncLoopTest, SystemMessageGetsTheWholeReply) {
  const std::string reply = fake::WebwxsyncText(
      std::vector<fake::SyncMessage>{
          {.FromUserName = "@@g1", .ToUserName = "@me", .MsgType = 10000, .Content = "改名"}},
      {{1, 2}});
  sync.ServeSynccheck(ThenSignedOut({{0, 2}}));
  sync.ServeWebwxsync({reply});
  // @@g1 is already in the group table before the loop starts.
  app().tables.超级列表框_群列表.AppendRow({"1", "群", "2", "@@g1", "1"});
  RunLoopToItsEnd();
  ASSERT_EQ(rules.Names(), std::vector<std::string>{"HandleSystemMessage"});
  // Argument 5 of the system intake is the whole webwxsync reply text, not only the message's own
  // element.
  EXPECT_EQ(rules.Calls()[0][5], reply);
}

TEST_F(SyncLoopTest, UnreachablePushHostIsAskedAboutOnceASecond) {
  // Accepts each connection and then closes it, so every synccheck fails at once.
  fake::ClosingListener push;
  app().state.session.Update([&](base::WebSessionValues& s) {
    s.WxPushHost = "webpush.wx.localhost:" + std::to_string(push.Port());
  });
  const base::ThreadId id = webclient::RunSyncLoopThread(client);
  // Three connections mean that at least two pauses have passed.
  ASSERT_TRUE(push.WaitForConnections(3, kDeadline));
  // A stop ends the pause at once.
  EXPECT_TRUE(app().threads.StopAndJoin(id, std::chrono::seconds(5)));

  // The rounds start a second apart; the connections they open land up to a connect's time
  // (a name lookup and a handshake, slower under a sanitizer) either side of that. A loop that
  // does not pause asks again within milliseconds.
  const auto accepted = push.Accepted();
  // The 800 ms bound, not a full second, leaves room for connect time on either side of each
  // round.
  for (std::size_t i = 1; i < accepted.size(); ++i)
    EXPECT_GE(accepted[i] - accepted[i - 1], std::chrono::milliseconds(800)) << i;
  // Stopped from outside: whoever stopped it signs out, not the loop.
  EXPECT_EQ(app().state.WxSignedIn.load(), 1);
}

struct QuickAnswerCase {
  std::string name;
  std::string body;  // what the push host answers at once, every time
};

class QuickSynccheckTest : public SyncLoopTest,
                           public ::testing::WithParamInterface<QuickAnswerCase> {};

// A push host that answers at once with nothing new, whatever it says, gets about one request a
// second, not hundreds.
TEST_P(QuickSynccheckTest, QuietRoundsAreASecondApart) {
  // When each synccheck arrived. The server counts a request before its handler runs, so the
  // test waits for the handler's own record.
  struct Arrivals {
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<std::chrono::steady_clock::time_point> times;
  };
  // Shared so that both the test and the handler copy held by the server keep the record alive.
  const auto arrivals = std::make_shared<Arrivals>();
  server.Handle(fake::kSynccheckPath, [arrivals, body = GetParam().body](const RecordedRequest&) {
    {
      // The time is pushed under the lock, and waiters are woken after the lock is released.
      std::lock_guard lock(arrivals->mutex);
      arrivals->times.push_back(std::chrono::steady_clock::now());
    }
    arrivals->arrived.notify_all();
    return testing_support::ScriptedReply{.body = body};
  });
  constexpr std::size_t kRounds = 8;
  const base::ThreadId id = webclient::RunSyncLoopThread(client);
  std::vector<std::chrono::steady_clock::time_point> times;
  {
    std::unique_lock lock(arrivals->mutex);
    // Waits up to a minute for eight arrivals. The predicate also covers arrivals that came before
    // the wait started and spurious wakeups.
    arrivals->arrived.wait_for(lock, std::chrono::seconds(60),
                               [&] { return arrivals->times.size() >= kRounds; });
    // The times are copied while the lock is held, because the handler may still be appending.
    times = arrivals->times;
  }
  EXPECT_TRUE(app().threads.StopAndJoin(id, std::chrono::seconds(5)));

  // Seven spacings of a second, less what the first round's connection took; without the
  // spacing, seven round trips of a few milliseconds each.
  ASSERT_GE(times.size(), kRounds);
  // Eight arrivals give seven gaps. The five-second bound leaves two seconds for the first round's
  // connection and for scheduling.
  EXPECT_GE(times[kRounds - 1] - times[0], std::chrono::seconds(5));
  EXPECT_TRUE(server.RequestsTo(fake::kWebwxsyncPath).empty());
  EXPECT_EQ(app().state.WxSignedIn.load(), 1);
}

// Each answer counts as a quiet round, with no fetch and no sign-out: a retcode outside the
// handled ones, a quiet answer, and a body with no synccheck in it.
INSTANTIATE_TEST_SUITE_P(
    Table, QuickSynccheckTest,
    ::testing::Values(QuickAnswerCase{"UnknownRetcode", fake::SynccheckText(1102, 0)},
                      QuickAnswerCase{"NothingNew", fake::SynccheckText(0, 0)},
                      QuickAnswerCase{"NoSynccheckAtAll", "<html>busy</html>"}),
    [](const auto& info) { return info.param.name; });

TEST_F(SyncLoopTest, ARoundWithNewsIsNotDelayed) {
  // Forty rounds with news, then the session ends: no pause between them. Paused a second each,
  // they would take forty seconds at the least; at full speed they take a few, also beside a
  // loaded sanitizer run.
  constexpr std::size_t kRounds = 40;
  // Forty checks with news, then eleven session-ended answers end the loop.
  sync.ServeSynccheck(ThenSignedOut(std::vector<std::pair<int, int>>(kRounds, {0, 2})));
  // A single scripted reply answers every one of the forty fetches.
  sync.ServeWebwxsync({fake::WebwxsyncText(std::vector<std::string>{}, {{1, 700}})});
  const auto start = std::chrono::steady_clock::now();
  const base::ThreadId id = webclient::RunSyncLoopThread(client);
  // The join allows sixty seconds, so a loop that pauses still ends and fails on the timing check
  // rather than on the join.
  ASSERT_TRUE(app().threads.Join(id, std::chrono::seconds(kRounds + 20)));
  EXPECT_EQ(server.RequestsTo(fake::kWebwxsyncPath).size(), kRounds);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(kRounds));
}

TEST_F(SyncLoopTest, StopAbortsTheLongPoll) {
  // hang keeps the request open, so the loop stays inside its long poll until it is stopped.
  server.Reply(fake::kSynccheckPath, {.body = fake::SynccheckText(0, 2), .hang = true});
  const base::ThreadId id = webclient::RunSyncLoopThread(client);
  ASSERT_TRUE(server.WaitForRequests(1));
  // A stop during the poll ends the thread within five seconds without any fetch, even though the
  // answer would report news. It also leaves the user signed in.
  EXPECT_TRUE(app().threads.StopAndJoin(id, std::chrono::seconds(5)));
  EXPECT_TRUE(server.RequestsTo(fake::kWebwxsyncPath).empty());
  EXPECT_EQ(app().state.WxSignedIn.load(), 1);
}

TEST_F(SyncLoopTest, LampBlinksBetweenItsTwoGreensAtAPace) {
  // Each unpaced toggle switches between the two greens and sets the colour on the window.
  webclient::ToggleStatusLamp(client);
  EXPECT_EQ(port.GetButtonColours(kLamp).normal, (base::Rgb{0, 224, 128}));
  webclient::ToggleStatusLamp(client);
  EXPECT_EQ(port.GetButtonColours(kLamp).normal, (base::Rgb{85, 242, 0}));
  webclient::ToggleStatusLamp(client);
  EXPECT_EQ(port.GetButtonColours(kLamp).normal, (base::Rgb{0, 224, 128}));

  // With a pace, a burst of passes reaches the window once.
  webclient::LampPace pace{.min_interval = std::chrono::hours(1)};
  // With a one-hour minimum interval, only the first of the fifty toggles changes the colour. That
  // gives three earlier sets plus one, four in all.
  for (int i = 0; i < 50; ++i) webclient::ToggleStatusLamp(client, &pace);
  EXPECT_EQ(port.GetButtonColours(kLamp).normal, (base::Rgb{85, 242, 0}));
  int sets = 0;
  for (const auto& call : port.Calls()) sets += call.what == "SetButtonColours" ? 1 : 0;
  EXPECT_EQ(sets, 4);
}

struct FetchCase {
  std::string name;
  std::string reply;
  bool answered;
  std::string keys_after;
};

class FetchNewMessagesTest : public SyncLoopTest,
                             public ::testing::WithParamInterface<FetchCase> {};

TEST_P(FetchNewMessagesTest, RebuildsTheKeysOnlyFromAMessageList) {
  const FetchCase& c = GetParam();
  sync.ServeWebwxsync({c.reply});
  // The vector starts with three entries, and every case expects it empty afterwards, so the fetch
  // clears it before filling it.
  std::vector<webclient::ReceivedMessage> messages(3);
  const std::string reply = webclient::FetchNewMessages(client, messages);
  // The reply comes back as received only when it holds AddMsgList; otherwise the result is an
  // empty string.
  EXPECT_EQ(reply, c.answered ? c.reply : "");
  EXPECT_EQ(app().state.session.Get().WxSyncKey, c.keys_after);
  EXPECT_TRUE(messages.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, FetchNewMessagesTest,
    ::testing::Values(FetchCase{"NoMessages",
                                fake::WebwxsyncText(std::vector<std::string>{}, {{1, 9}}), true,
                                "1_9"},
                      FetchCase{"ListWithoutKeysEmptiesThem", "{\n\"AddMsgList\": []\n}", true, ""},
                      FetchCase{"NoListKeepsTheKeys", "{\n\"BaseResponse\": {\n\"Ret\": 1101\n}\n}",
                                false, "1_655|2_656"},
                      FetchCase{"NoJsonKeepsTheKeys", "<html>502</html>", false, "1_655|2_656"},
                      FetchCase{"NoReply", "", false, "1_655|2_656"}),
    [](const auto& info) { return info.param.name; });

TEST_F(SyncLoopTest, FetchNewMessagesFillsEveryMember) {
  // Content with quotes and a newline must come back unescaped, and CreateTime and MsgId arrive as
  // strings.
  sync.ServeWebwxsync(
      {fake::WebwxsyncText(std::vector<fake::SyncMessage>{{.FromUserName = "@@g",
                                                           .ToUserName = "@me",
                                                           .MsgType = 3,
                                                           .Content = "@m:<br/>\"引号\"\n第二行",
                                                           .CreateTime = 1480918990,
                                                           .MsgId = "123"}},
                           {{1, 2}})});
  std::vector<webclient::ReceivedMessage> messages;
  ASSERT_FALSE(webclient::FetchNewMessages(client, messages).empty());
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].FromUserName, "@@g");
  EXPECT_EQ(messages[0].ToUserName, "@me");
  EXPECT_EQ(messages[0].MsgType, "3");
  EXPECT_EQ(messages[0].Content, "@m:<br/>\"引号\"\n第二行");
  EXPECT_EQ(messages[0].CreateTime, "1480918990");
  EXPECT_EQ(messages[0].MsgId, "123");
}

}  // namespace
