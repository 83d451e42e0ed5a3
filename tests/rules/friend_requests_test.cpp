/*
 * Tests how a friend-request element from the synchronisation reply is read into the cells of a
 * request row, and what becomes of a listed request. FriendRequestTest builds on the friend
 * fixture's engine, fake server and port. It puts rules in the smart-processing table and requests
 * in the verification monitor table. A test then calls the rule walk or the menu acceptance and
 * waits for the workers before it reads acceptances, sent texts, state and log. Acceptances are
 * read from the fake server's recorded requests, so the checks see only what reached the service.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "friend_rules_fixture.h"
#include "rules/friend_requests.h"
#include "support/fake_wechat_sync.h"
#include "support/scoped_env.h"

namespace {

namespace fake = testing_support::fake_send;

using rules_testing::FriendRulesFixture;
namespace sync = testing_support::fake_sync;

using Cells = std::vector<std::string>;

// A friend request as the fake service's synchronisation reply writes its element.
std::string FakeRequestElement(const std::string& user_name) {
  // The RecommendInfo user name is the one value a caller chooses: "@stranger" makes a request
  // from someone else, and "@me" one that carries the user's own user name.
  return sync::MessageElementText(
      {.FromUserName = "fmessage",
       .ToUserName = "@me",
       .MsgType = 37,
       .Content = "&lt;msg fromusername=\"wxid_xm\" encryptusername=\"v1_abc@stranger\" "
                  "fromnickname=\"小明\" content=\"我是小明\" fullpy=\"xiaoming\" scene=\"30\" "
                  "country=\"CN\" province=\"Guangdong\" city=\"Shenzhen\" sign=\"\" sex=\"0\" "
                  "ticket=\"v2_tk\" opcode=\"2\"&gt;&lt;brandlist count=\"0\" "
                  "ver=\"1\"&gt;&lt;/brandlist&gt;&lt;/msg&gt;",
       .RecommendInfo = {{"UserName", user_name},
                         {"NickName", "小明"},
                         {"QQNum", 0},
                         {"Province", "广东"},
                         {"City", "深圳"},
                         {"Content", "我是小明"},
                         {"Signature", ""},
                         {"Alias", ""},
                         {"Scene", 30},
                         {"VerifyFlag", 0},
                         {"AttrStatus", 0},
                         {"Sex", 0},
                         {"Ticket", "v2_tk"},
                         {"OpCode", 2}}});
}

// Written as the service writes it: spacing of its own, escaped characters in the XML and in the
// ticket.
const std::string kEscapedElement =
    "{\n\"MsgId\": \"5090718342154389810\",\n\"FromUserName\": \"fmessage\",\n"
    "\"ToUserName\": \"@me\",\n\"MsgType\": 37,\n\"Content\": \"&lt;msg fromusername=\\\"wxid_ab"
    "\\\" fromnickname=\\\"小\\u2005明 }]\\\" content=\\\"我是\\\\小明\\\" sex=\\\"1\\\"/&gt;\",\n"
    "\"CreateTime\":  1480918989 ,\n\"RecommendInfo\": {\n\"UserName\": \"@stranger\",\n"
    "\"Ticket\": \"v2_ticket\\/x==\"\n}\n}";

TEST(FriendRequestReadingTest, FieldsComeFromTheElementAsTheReplyWroteIt) {
  // The time is shown in the machine's zone: here one in China.
  const testing_support::ScopedEnv zone("TZ", "Asia/Shanghai");
  // Each case is read and then formatted. `cells` is the whole expected row, with the number cell
  // left empty because only appending to the table fills it.
  struct Case {
    const char* name;
    std::string element;
    Cells cells;
  };
  // The state cell is "未处理" in every case, even when nothing could be read. A ticket whose string
  // is never closed ("cut short") keeps its raw characters up to the end of the text. A sex value
  // other than those mapped is kept as written ("9").
  const Case cases[] = {
      {"fake service element",
       FakeRequestElement("@stranger"),
       {"", "小明", "wxid_xm", "妖", "广东深圳", "我是小明", "2016-12-05 14:23:09", "@stranger",
        "v2_tk", "未处理"}},
      {"escapes read as what they stand for",
       kEscapedElement,
       {"", "小\u2005明 }]", "wxid_ab", "男", "", "我是\\小明", "2016-12-05 14:23:09", "@stranger",
        "v2_ticket/x==", "未处理"}},
      {"sex 2", "sex=\\\"2\\\"", {"", "", "", "女", "", "", "", "", "", "未处理"}},
      {"other sex kept", "sex=\\\"9\\\"", {"", "", "", "9", "", "", "", "", "", "未处理"}},
      {"nothing to read", "", {"", "", "", "妖", "", "", "", "", "", "未处理"}},
      {"cut short", "\"Ticket\": \"ab\\\"", {"", "", "", "妖", "", "", "", "", "ab\\", "未处理"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(rules::FriendRequestCells(rules::ReadFriendRequest(c.element)), c.cells);
  }
}

class FriendRequestTest : public FriendRulesFixture {
 protected:
  // Appends a rule row {number, greeting, kind, reply}. `check` is the row's check flag, and an
  // unchecked rule (0) is passed over by the walk, as the "unchecked" case shows.
  void AddRequestRule(const std::string& greeting, const std::string& kind,
                      const std::string& reply = "", int check = 1) {
    app().tables.超级列表框_好友_智能处理规则.AppendRow({"1", greeting, kind, reply}, check);
  }
  // The request always has user name "@stranger" and ticket "tk", so each acceptance it causes is
  // recorded as "@stranger tk". `state` overwrites the state cell before the numbered append.
  base::RowId ListRequest(const std::string& greeting, const std::string& state = "未处理") {
    Cells cells = rules::FriendRequestCells(
        {.nick_name = "小明", .greeting = greeting, .user_name = "@stranger", .ticket = "tk"});
    cells[rules::request_row::kState] = state;
    return requests().AppendNumberedRow(cells);
  }
  // Reads the state by row id, so the row must still be listed.
  std::string State(base::RowId row) {
    return requests().GetRowById(row)->cells[rules::request_row::kState];
  }
  base::Table& requests() { return app().tables.超级列表框_好友_监控_验证消息; }
  // Initialised after the fixture base, so `engine` already exists when its client is taken.
  webclient::WebClient client = engine.Client();
};

// A request from someone else is listed, its rules run, and the banner tells the user; the
// acceptance carries the request's own user name and ticket.
TEST_F(FriendRequestTest, IncomingRequestIsListedAndAccepted) {
  AddRequestRule("所有内容", "通过验证");
  engine.HandleFriendRequestMessage(kEscapedElement);
  WaitForWorkers();
  ASSERT_EQ(requests().RowCount(), 1);
  EXPECT_EQ(requests().GetRow(0)->cells[0], "1");
  EXPECT_EQ(requests().GetRow(0)->cells[rules::request_row::kState], "已通过");
  // The ticket reaches the service with its JSON escape undone ("\/" becomes "/"), and the log
  // line shows the nick name unescaped.
  EXPECT_EQ(Acceptances(), (std::vector<std::string>{"@stranger v2_ticket/x=="}));
  EXPECT_EQ(port.Text(base::Controls::标签_帐户提示), "亲，您的魅力真大呀,有人求您加为好友！");
  EXPECT_EQ(FriendLogLines(), (std::vector<std::string>{"自动通过 小\u2005明 }] 加好友验证成功 "}));
}

// A request that carries the user's own user name is listed and left alone.
TEST_F(FriendRequestTest, OwnRequestIsOnlyListed) {
  AddRequestRule("所有内容", "通过验证");
  // The request is still listed, but no rule runs: the server sees no request at all and the
  // banner stays empty.
  engine.HandleFriendRequestMessage(FakeRequestElement("@me"));
  WaitForWorkers();
  ASSERT_EQ(requests().RowCount(), 1);
  EXPECT_EQ(requests().GetRow(0)->cells[rules::request_row::kState], "未处理");
  EXPECT_TRUE(server.Requests().empty());
  EXPECT_EQ(port.Text(base::Controls::标签_帐户提示), "");
}

// Which rules accept a request, whether one greets, the state left and the log.
TEST_F(FriendRequestTest, FittingRulesAcceptInRuleOrder) {
  struct Rule {
    std::string greeting, kind, reply;
    int check = 1;
  };
  struct Case {
    const char* name;
    std::vector<Rule> rules;
    std::string greeting;
    int ret;  // the service's answer to an acceptance
    std::size_t acceptances;
    std::vector<std::string> greetings_sent;
    std::string state;
    std::vector<std::string> log;
  };
  // A greeting must equal the rule's text ("小明" does not fit "我是小明"), unless the rule's text is
  // "所有内容". Every fitting rule accepts in turn, so two rules make two acceptances and two log
  // lines. A return of 1 from the service leaves "通过失败" and no greeting sent.
  const Case cases[] = {
      {"exact greeting",
       {{"我是小明", "通过验证", ""}},
       "我是小明",
       0,
       1,
       {},
       "已通过",
       {"自动通过 小明 加好友验证成功 "}},
      {"part of the greeting", {{"小明", "通过验证", ""}}, "我是小明", 0, 0, {}, "未处理", {}},
      {"every greeting",
       {{"所有内容", "通过验证", ""}},
       "随便",
       0,
       1,
       {},
       "已通过",
       {"自动通过 小明 加好友验证成功 "}},
      {"two rules",
       {{"所有内容", "通过验证", ""}, {"你好", "通过并回复", "欢迎"}},
       "你好",
       0,
       2,
       {"欢迎"},
       "通过并回复成功！",
       {"自动通过 小明 加好友验证成功 ", "自动通过 小明 加好友验证成功 "}},
      {"unchecked", {{"所有内容", "通过验证", "", 0}}, "你好", 0, 0, {}, "未处理", {}},
      {"refused",
       {{"所有内容", "通过并回复", "欢迎"}},
       "你好",
       1,
       1,
       {},
       "通过失败",
       {"自动通过 小明 加好友验证失败 "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.ClearRequests();
    // Every scripted reply carries `c.ret`, so each acceptance in the case gets the same answer.
    fake::ScriptAll(server, c.ret);
    // The log grows across cases, so only the lines written after this point are compared.
    const std::size_t log_before = FriendLogLines().size();
    app().tables.超级列表框_好友_智能处理规则.DeleteAllRows();
    for (const Rule& rule : c.rules)
      AddRequestRule(rule.greeting, rule.kind, rule.reply, rule.check);
    const base::RowId row = ListRequest(c.greeting);
    rules::ApplyVerificationRules(client, row);
    WaitForWorkers();
    EXPECT_EQ(Acceptances(), std::vector<std::string>(c.acceptances, "@stranger tk"));
    EXPECT_EQ(SentTexts("@stranger"), c.greetings_sent);
    EXPECT_EQ(State(row), c.state);
    const std::vector<std::string> log = FriendLogLines();
    EXPECT_EQ(std::vector<std::string>(log.begin() + log_before, log.end()), c.log);
  }
}

// The dialog refills the rule table while an acceptance is on its way: the worker goes on with
// the rules as they were when it began, so no rule acts twice and none is passed by.
TEST_F(FriendRequestTest, RefillDuringTheWalkMovesNoRuleUnderIt) {
  struct Rule {
    std::string greeting, kind, reply;
  };
  struct Case {
    const char* name;
    std::vector<Rule> before, after;
    std::size_t acceptances;
    std::vector<std::string> greetings_sent;
  } const cases[] = {
      {"a rule added above the one acting",
       {{"所有内容", "通过验证", ""}, {"不相干", "通过验证", ""}},
       {{"不相干", "通过验证", ""}, {"所有内容", "通过验证", ""}},
       1,
       {}},
      {"a rule removed above the next",
       {{"所有内容", "通过验证", ""}, {"你好", "通过并回复", "欢迎"}},
       {{"你好", "通过并回复", "欢迎"}},
       2,
       {"欢迎"}},
  };
  base::Table& rules = app().tables.超级列表框_好友_智能处理规则;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rules.DeleteAllRows();
    for (const Rule& rule : c.before) AddRequestRule(rule.greeting, rule.kind, rule.reply);
    server.ClearRequests();
    // The first acceptance is answered only once the refill is done; the others at once.
    auto first = std::make_shared<std::atomic<bool>>(true);
    auto refilled = std::make_shared<std::atomic<bool>>(false);
    server.Handle(
        fake::kVerifyUserPath, [first, refilled](const testing_support::RecordedRequest&) {
          const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
          if (first->exchange(false))
            while (!*refilled && std::chrono::steady_clock::now() < deadline)
              std::this_thread::sleep_for(std::chrono::milliseconds(1));
          return testing_support::ScriptedReply{.body = fake::RetText(0)};
        });
    const base::RowId row = ListRequest("你好");
    // Runs the walk on a worker thread. A zero return means no worker was started.
    ASSERT_NE(rules::ApplyVerificationRulesThread(client, row), 0u);
    // Once the first acceptance has reached the server, the worker is inside the walk and held
    // there while the table is replaced.
    ASSERT_TRUE(server.WaitForRequests(1));

    std::vector<std::vector<std::string>> refill;
    for (const Rule& rule : c.after) refill.push_back({"1", rule.greeting, rule.kind, rule.reply});
    // In the first case "不相干" moves above "所有内容". One acceptance shows the worker did not meet
    // "所有内容" again at its new index. In the second case the reply rule moves from index 1 to 0,
    // and two acceptances plus "欢迎" show it was not skipped.
    rules.ReplaceAllRows(refill, std::vector<int>(refill.size(), 1));
    *refilled = true;
    WaitForWorkers();

    EXPECT_EQ(Acceptances(), std::vector<std::string>(c.acceptances, "@stranger tk"));
    EXPECT_EQ(SentTexts("@stranger"), c.greetings_sent);
  }
}

TEST_F(FriendRequestTest, DeletedRequestIsNotAccepted) {
  AddRequestRule("所有内容", "通过验证");
  const base::RowId gone = ListRequest("你好");
  (void)ListRequest("你好");
  // The second request now stands at the row position the deleted one held. No request and no log
  // line shows the calls follow the row id and not the position.
  ASSERT_TRUE(requests().DeleteRowById(gone));
  rules::ApplyVerificationRules(client, gone);
  rules::AcceptSelectedFriendRequest(client, gone);
  WaitForWorkers();
  EXPECT_TRUE(server.Requests().empty());
  EXPECT_TRUE(FriendLogLines().empty());
}

// The menu item accepts a request by hand; one already accepted only says so, also one that a
// "通过并回复" rule accepted, whatever its greeting did. The outcome is shown nowhere and the
// state stays.
TEST_F(FriendRequestTest, MenuAcceptsUnlessAlreadyAccepted) {
  struct Case {
    std::string state;
    bool says_accepted;
  };
  // The three states that begin with an acceptance count as already accepted, whatever the
  // greeting's outcome. "未处理" and "通过失败" lead to one acceptance.
  const Case cases[] = {{"已通过", true},
                        {"通过并回复成功！", true},
                        {"通过并回复失败！", true},
                        {"未处理", false},
                        {"通过失败", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    server.ClearRequests();
    const std::size_t calls_before = port.Calls().size();
    const base::RowId row = ListRequest("你好", c.state);
    rules::AcceptSelectedFriendRequest(client, row);
    WaitForWorkers();
    EXPECT_EQ(Acceptances().size(), c.says_accepted ? 0u : 1u);
    EXPECT_EQ(State(row), c.state);
    // An acceptance reads the friend list again, which writes the status line of its own.
    bool said = false, flashed = false;
    const auto calls = port.Calls();
    for (std::size_t i = calls_before; i < calls.size(); ++i) {
      // Only the tip label is examined. The banner and other controls written by the friend-list
      // reload are ignored.
      if (calls[i].control != base::Controls::标签_提示) continue;
      said =
          said || (calls[i].what == "SetText" && calls[i].text == "已通过验证，无需再次操作....");
      flashed = flashed || calls[i].what == "Flash";
    }
    EXPECT_EQ(said, c.says_accepted);
    EXPECT_EQ(flashed, c.says_accepted);
  }
}

}  // namespace
