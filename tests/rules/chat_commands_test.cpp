#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "base/encoding.h"
#include "base/reply_ceiling.h"
#include "group_rules_fixture.h"
#include "rule_test_fixture.h"
#include "rules/chat_command_replies.h"
#include "rules/chat_commands.h"
#include "support/fake_wechat_session.h"
#include "support/gzip.h"
#include "webclient/sign_out.h"

namespace {

using rules_testing::GroupRulesFixture;
using rules_testing::WithoutTime;
using Lines = std::vector<std::string>;
using testing_support::RecordedRequest;
using testing_support::ScriptedReply;

constexpr char kContentKey[] = "0123456789abcdef0123456789abcdef";
constexpr char kChatRobotKey[] = "fedcba9876543210fedcba9876543210";
constexpr char kQaPath[] = "/jsonp/api.php";
constexpr char kChatRobotPath[] = "/openapi/api";

// The three text services on the fake's port under names of their own; the Host line tells
// them apart.
class ChatCommandsTest : public GroupRulesFixture {
 protected:
  ChatCommandsTest() {
    base::Settings& settings = app().settings;
    settings.qa_robot_address = server.Origin("qa.wx.localhost");
    settings.content_service_address = server.Origin("content.wx.localhost");
    settings.content_service_key = kContentKey;
    settings.chat_robot_address = server.Origin("robot.wx.localhost");
    settings.chat_robot_key = kChatRobotKey;
  }

  // A chat-command rule row: cell 3 is the chat's user name.
  void AddCommandRule(const std::string& chat, int check) {
    app().tables.超级列表框_固定接口规则.AppendRow(
        {"", "群", "读书会", chat, "7001", "", "", "", ""}, check);
  }
  Lines RuleChecks() {
    Lines checks;
    for (const base::Row& row : app().tables.超级列表框_固定接口规则.GetAllRows())
      checks.push_back(row.cells[3] + "=" + std::to_string(row.check));
    return checks;
  }
  std::vector<RecordedRequest> ServiceRequests() const {
    std::vector<RecordedRequest> asked;
    for (const RecordedRequest& request : server.Requests())
      if (request.host != "wx.localhost") asked.push_back(request);
    return asked;
  }
  Lines LogWithoutTimes(base::Control control) const {
    Lines lines;
    for (const auto& call : port.Calls())
      if (call.what == "AppendLine" && call.control == control)
        lines.push_back(WithoutTime(call.text));
    return lines;
  }
  base::RowId ListFriendMessage(const std::string& nick, const std::string& chat,
                                const std::string& text) {
    return app().tables.超级列表框_好友_聊天消息.AppendNumberedRow(
        {"", nick, "我", text, "12:00:00", chat, "", "", ""});
  }

  webclient::WebClient client = engine.Client();
};

struct CommandCase {
  const char* name;
  std::string text;
  // The request the command must make (host empty: none), and the service's reply to it.
  std::string host, path, query, reply;
  std::string answer;
};

// What every command asks of which service, and how the reply is cut. The arguments reach the
// address percent-encoded as UTF-8, digits as they are.
TEST_F(ChatCommandsTest, EachCommandAsksItsServiceAndCutsTheReply) {
  const std::string content_key = std::string("key=") + kContentKey;
  const std::string robot_key = std::string("key=") + kChatRobotKey + "&info=";
  const CommandCase cases[] = {
      {"help", "#接口菜单", "", "", "", "", rules::ChatCommandHelpText()},
      {"robot joke, escaped", "#说个笑话", "qa.wx.localhost", kQaPath,
       "question=%E7%AC%91%E8%AF%9D", R"({"result":0,"content":"\u4ece\u524d\u6709\u5ea7\u5c71"})",
       "从前有座山"},
      {"two-part saying", "#说歇后语", "content.wx.localhost", "/txapi/xiehou/", content_key,
       R"({"code":200,"newslist":[{"quest":"外甥打灯笼","result":"照舅"}]})", "外甥打灯笼(照舅)"},
      {"tongue twister", "#说饶口令", "content.wx.localhost", "/txapi/rkl/", content_key,
       R"({"code":200,"newslist":[{"content":"四是四<br\/>十是十"}]})", "四是四\r\n十是十"},
      {"joke", "#说雷笑话", "content.wx.localhost", "/txapi/joke/", content_key,
       R"({"newslist":[{"id":"1","title":"标题","content":"一<br\/>二","time":"x"}]})",
       "标题\r\n一\r\n二"},
      {"idiom story", "#典故万事俱备", "content.wx.localhost", "/txapi/chengyu/",
       content_key + "&word=%E4%B8%87%E4%BA%8B%E4%BF%B1%E5%A4%87",
       R"({"newslist":[{"chengyu":"万事俱备","diangu":"三国<br\/>演义","chuchu":"x"}]})",
       "万事俱备\r\n三国\r\n演义"},
      {"idiom without a word", "#典故", "content.wx.localhost", "/txapi/chengyu/",
       content_key + "&word=", R"({"code":250})", "抱歉！用尽洪荒之力也没有找到相关的内容！"},
      {"riddle", "#说急转弯", "content.wx.localhost", "/txapi/naowan/", content_key,
       R"({"newslist":[{"quest":"什么门永远关不上","result":"球门"}]})", "什么门永远关不上(球门)"},
      {"famous saying", "#说个名言", "content.wx.localhost", "/txapi/dictum/", content_key,
       R"({"newslist":[{"content":"学而不思则罔","mrname":"孔子"}]})", "学而不思则罔---孔子"},
      {"idiom chain", "#接龙海枯石烂", "qa.wx.localhost", kQaPath,
       "question=%40cy%E6%B5%B7%E6%9E%AF%E7%9F%B3%E7%83%82", "接龙?成语?烂醉如泥", "烂醉如泥"},
      {"weather, last argument", "#查天气北京#查天气成都", "qa.wx.localhost", kQaPath,
       "question=%E6%88%90%E9%83%BD%E5%A4%A9%E6%B0%94", "天气?成都 晴", "成都 晴"},
      {"parcel", "#查快递123456789", "robot.wx.localhost", kChatRobotPath,
       robot_key + "%E6%9F%A5%E8%AF%A2%E5%BF%AB%E9%80%92123456789",
       R"({"code":100000,"text":"【已签收】\n【运输中】"})", "【已签收】\r\n【运输中】\r\n"},
      {"phone number", "#查手机13812345678", "qa.wx.localhost", kQaPath,
       "question=%40sjh13812345678", "?北京 移动", "北京 移动"},
      {"identity number, encoded", "#查身份11010119900307231X&a=b", "qa.wx.localhost", kQaPath,
       "question=%40sfz11010119900307231X%26a%3Db", "身份?北京", "北京"},
      {"given name", "#查吉凶王芳", "robot.wx.localhost", kChatRobotPath,
       robot_key +
           "%E7%8E%8B%E8%8A%B3%E8%BF%99%E4%B8%AA%E5%90%8D%E5%AD%97%E5%A5%BD%E4%B8%8D%E5%A5%BD",
       R"({"code":100000,"text":"好名字"})", "好名字"},
      {"star sign", "#查星座处女座", "robot.wx.localhost", kChatRobotPath,
       robot_key + "%E5%A4%84%E5%A5%B3%E5%BA%A7%E7%9A%84%E8%BF%90%E5%8A%BF",
       R"({"code":100000,"text":"运势不错"})", "运势不错"},
      {"guanyin stick", "#观音签", "qa.wx.localhost", kQaPath,
       "question=%E8%A7%82%E9%9F%B3%E7%81%B5%E7%AD%BE",
       R"({"number2":"第一签","haohua":"\u4e0a\u7b7e","qianyu":"开天","shiyi":"诗","jieqian":"解","zhushi":"注","type":"观音灵签"})",
       "第一签上签\r\n签语:开天\r\n诗意解签:诗\r\n白话解签:解,zhushi:注"},
      {"yuelao stick", "#月老签", "qa.wx.localhost", kQaPath,
       "question=%E6%9C%88%E8%80%81%E7%81%B5%E7%AD%BE",
       R"({"number2":"二","haohua":"中","qianyu":"语","shiyi":"诗","jieqian":"解","zhushi":"注","baihua":"白","jieguo":"果","type":"月老灵签"})",
       "二中\r\n签语:语\r\n诗意解签:诗\r\n白话解签:解\r\n注释:注\r\n白话浅释:白,jieguo:果"},
      {"caishen stick", "#财神签", "qa.wx.localhost", kQaPath,
       "question=%E8%B4%A2%E7%A5%9E%E7%88%B7%E7%81%B5%E7%AD%BE",
       R"({"number2":"三","haohua":"","qianyu":"语","shiyi":"诗","jieqian":"解","zhushi":"注","baihua":"白","jieguo":"果","hunyin":"婚","shiye":"业","gongming":"名","shiwu":"物","cwyj":"迁","liujia":"六","qiucai":"财","jiaoyi":"易","jibin":"病","susong":"讼","yuntu":"途","moushi":"事","hhzsy":"伙","type":"财神爷灵签"})",
       "三\r\n签语:语\r\n诗意解签:诗\r\n白话解签:解\r\n注释:注\r\n白话浅释:白\r\n解说:果"
       "\r\n婚姻:婚\r\n事业:业\r\n功名:名\r\n失物:物\r\n移居:迁\r\n移居:六\r\n求财:财"
       "\r\n交易:易\r\n疾病:病\r\n诉讼:讼\r\n运途:途\r\n某事:事\r\n合伙:伙"},
      {"a question", "#你叫什么", "qa.wx.localhost", kQaPath,
       "question=%E4%BD%A0%E5%8F%AB%E4%BB%80%E4%B9%88", "?我是[cqname]的机器人，[name]好[name]",
       "我是我的昵称的机器人，你好你"},
      {"listed stick form", "#抽观音签", "qa.wx.localhost", kQaPath,
       "question=%E6%8A%BD%E8%A7%82%E9%9F%B3%E7%AD%BE", "签?上上签", "上上签"},
      // The first word of the fixed order decides, wherever it stands.
      {"word with a tail", "#说个笑话吧", "qa.wx.localhost", kQaPath, "question=%E7%AC%91%E8%AF%9D",
       R"({"content":"笑"})", "笑"},
      {"word after another #", "#好#说个笑话", "qa.wx.localhost", kQaPath,
       "question=%E7%AC%91%E8%AF%9D", R"({"content":"笑"})", "笑"},
      {"help tried first", "#说个笑话#接口菜单", "", "", "", "", rules::ChatCommandHelpText()},
      {"switch word with a space", "#开启接口 ", "qa.wx.localhost", kQaPath,
       "question=%E5%BC%80%E5%90%AF%E6%8E%A5%E5%8F%A3%20", "?好的", "好的"},
  };
  for (const CommandCase& c : cases) {
    SCOPED_TRACE(c.name);
    server.ClearRequests();
    if (!c.host.empty()) server.Reply(c.path, {.body = c.reply});
    EXPECT_EQ(rules::RunChatCommand(app(), c.text), c.answer);
    const std::vector<RecordedRequest> asked = ServiceRequests();
    if (c.host.empty()) {
      EXPECT_TRUE(asked.empty());
      continue;
    }
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].method, "GET");
    EXPECT_EQ(asked[0].host, c.host);
    EXPECT_EQ(asked[0].path, c.path);
    EXPECT_EQ(asked[0].query, c.query);
    EXPECT_FALSE(asked[0].HasHeader("Cookie"));
  }
}

// A failed request leaves only the joining texts, or the idiom story's apology; a service with
// no address is not asked at all and fails the same way.
TEST_F(ChatCommandsTest, FailedRequestsLeaveTheJoiningTexts) {
  const std::pair<std::string, std::string> cases[] = {
      {"#说歇后语", "()"},
      {"#说急转弯", "()"},
      {"#说雷笑话", "\r\n"},
      {"#说个名言", "---"},
      {"#说个笑话", ""},
      {"#查快递1", ""},
      {"#典故万事俱备", "抱歉！用尽洪荒之力也没有找到相关的内容！"},
      {"#观音签", ""},
      {"#你好", ""},
  };
  for (const auto& [text, answer] : cases) {
    SCOPED_TRACE(text);
    server.ClearRequests();
    EXPECT_EQ(rules::RunChatCommand(app(), text), answer);  // every service answers 404
    EXPECT_EQ(ServiceRequests().size(), 1u);
  }
  app().settings.qa_robot_address.clear();
  app().settings.content_service_address.clear();
  app().settings.chat_robot_address.clear();
  for (const auto& [text, answer] : cases) {
    SCOPED_TRACE(text + " without an address");
    server.ClearRequests();
    EXPECT_EQ(rules::RunChatCommand(app(), text), answer);
    EXPECT_TRUE(ServiceRequests().empty());
  }
}

// An answer past what a text service's answer may be, plain or inflating from a few kilobytes of
// gzip, is a failed request, although the answer is in it.
TEST_F(ChatCommandsTest, AnswersPastTheCeilingFailAsUnreachableServicesDo) {
  const std::string answer = R"({"code":200,"newslist":[{"quest":"外甥打灯笼","result":"照舅"}]})" +
                             std::string(base::kOutsideReplyCeiling, ' ');
  const std::pair<const char*, ScriptedReply> cases[] = {
      {"plain", {.body = answer}},
      {"gzip", {.body = testing_support::Gzip(answer), .headers = {{"Content-Encoding", "gzip"}}}},
  };
  for (const auto& [name, reply] : cases) {
    SCOPED_TRACE(name);
    server.ClearRequests();
    server.Reply("/txapi/xiehou/", reply);
    EXPECT_EQ(rules::RunChatCommand(app(), "#说歇后语"), "()");
    EXPECT_EQ(ServiceRequests().size(), 1u);
  }
}

TEST_F(ChatCommandsTest, HelpTextMatchesGoldenFile) {
  EXPECT_EQ(base::Utf8ToGb18030(rules::ChatCommandHelpText()),
            rules_testing::BytesOf(rules_testing::GoldenPath("chat_command_help.txt")));
}

// The switch words change only that chat's rows (by user name) and answer in any chat; a row
// for another chat keeps its state, and nothing is logged.
TEST_F(ChatCommandsTest, SwitchWordsSetOnlyThatChatsRows) {
  AddCommandRule("@@g1", 0);
  AddCommandRule("@@other", 1);
  AddCommandRule("@@g1", 0);
  rules::HandleChatCommand(client, rules::ChatCommandList::kGroup,
                           ListMessage("@m1", "成员1", "#开启接口"));
  EXPECT_EQ(RuleChecks(), (Lines{"@@g1=1", "@@other=1", "@@g1=1"}));
  rules::HandleChatCommand(client, rules::ChatCommandList::kGroup,
                           ListMessage("@m1", "成员1", "#关闭接口"));
  EXPECT_EQ(RuleChecks(), (Lines{"@@g1=0", "@@other=1", "@@g1=0"}));
  rules::HandleChatCommand(client, rules::ChatCommandList::kGroup,
                           ListMessage("@m1", "成员1", "#关闭接口", "12:00:00", "@@none"));
  EXPECT_EQ(RuleChecks(), (Lines{"@@g1=0", "@@other=1", "@@g1=0"}));
  EXPECT_EQ(SentTexts(), (Lines{"功能已开启", "功能已关闭"}));
  EXPECT_EQ(SentTexts("@@none"), (Lines{"功能已关闭"}));
  EXPECT_TRUE(LogWithoutTimes(base::Controls::编辑框_群组日志).empty());
  EXPECT_TRUE(ServiceRequests().empty());
}

// A command is answered once, only where a checked row names the chat, and logged in the
// list's log box with the send result.
TEST_F(ChatCommandsTest, CommandsAreAnsweredOnceWhereSwitchedOn) {
  server.Reply(kQaPath, {.body = R"({"content":"从前有座山"})"});
  AddCommandRule("@@g1", 0);
  rules::HandleChatCommand(client, rules::ChatCommandList::kGroup,
                           ListMessage("@m1", "成员1", "#说个笑话"));
  EXPECT_TRUE(ServiceRequests().empty());
  EXPECT_TRUE(SentTexts().empty());
  EXPECT_TRUE(LogWithoutTimes(base::Controls::编辑框_群组日志).empty());

  AddCommandRule("@@g1", 1);
  AddCommandRule("@@g1", 1);
  rules::HandleChatCommand(client, rules::ChatCommandList::kGroup,
                           ListMessage("@m1", "成员1", "#说个笑话"));
  EXPECT_EQ(ServiceRequests().size(), 1u);
  EXPECT_EQ(SentTexts(), (Lines{"从前有座山"}));
  EXPECT_EQ(LogWithoutTimes(base::Controls::编辑框_群组日志),
            (Lines{"接口回复：成员1 #说个笑话 成功！ "}));
}

// An empty answer is sent all the same, and the log shows what the send gave.
TEST_F(ChatCommandsTest, EmptyAnswerIsSentAndItsFailureLogged) {
  AddCommandRule("@@g1", 1);
  testing_support::fake_send::ScriptAll(server, 1);
  rules::HandleChatCommand(client, rules::ChatCommandList::kGroup,
                           ListMessage("@m1", "成员1", "#说个笑话"));
  EXPECT_EQ(SentTexts(), (Lines{""}));
  EXPECT_EQ(LogWithoutTimes(base::Controls::编辑框_群组日志),
            (Lines{"接口回复：成员1 #说个笑话 失败！ "}));
}

// A service that trickles its reply, two bytes a second (42 s for this one), holds the worker
// no longer than the request's 15 s: the chat gets the answer of a failed request.
TEST_F(ChatCommandsTest, ATricklingServiceIsCutAtTheTimeOut) {
  AddCommandRule("@@g1", 1);
  server.Reply(kQaPath, {.body = R"({"content":"从前有座山，山里有座庙，庙里有个老和尚在讲故事"})",
                         .trickle = std::chrono::milliseconds(1000)});
  const auto start = std::chrono::steady_clock::now();
  rules::HandleChatCommand(client, rules::ChatCommandList::kGroup,
                           ListMessage("@m1", "成员1", "#说个笑话"));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  EXPECT_EQ(ServiceRequests().size(), 1u);
  EXPECT_EQ(SentTexts(), (Lines{""}));
  EXPECT_EQ(LogWithoutTimes(base::Controls::编辑框_群组日志),
            (Lines{"接口回复：成员1 #说个笑话 成功！ "}));
}

// The user's own command in a friend chat carries his own user name as the chat and is not
// answered; in a group it is answered like anyone's.
TEST_F(ChatCommandsTest, OwnCommandsAreAnsweredInGroupsOnly) {
  AddCommandRule("@f1", 1);
  AddCommandRule("@@g1", 1);
  rules::HandleChatCommand(client, rules::ChatCommandList::kFriend,
                           ListFriendMessage("我", "@me", "#接口菜单"));
  EXPECT_TRUE(SentTexts("@me").empty());
  rules::HandleChatCommand(client, rules::ChatCommandList::kFriend,
                           ListFriendMessage("小明", "@f1", "#接口菜单"));
  EXPECT_EQ(SentTexts("@f1"), (Lines{rules::ChatCommandHelpText()}));
  EXPECT_EQ(LogWithoutTimes(base::Controls::编辑框_好友日志),
            (Lines{"接口回复：小明 #接口菜单 成功！ "}));

  rules::HandleChatCommand(client, rules::ChatCommandList::kGroup,
                           ListMessage("@me", "我", "#接口菜单"));
  EXPECT_EQ(SentTexts(), (Lines{rules::ChatCommandHelpText()}));
  EXPECT_EQ(LogWithoutTimes(base::Controls::编辑框_群组日志),
            (Lines{"接口回复：我 #接口菜单 成功！ "}));
}

// The friend intake hands every "#" text to the chat commands, the user's own too, with the
// friend list's row: the chat is the row's sender and the log is the friends page's. No auto-reply
// answers it instead.
TEST_F(ChatCommandsTest, FriendIntakeHandsCommandsOver) {
  app().tables.超级列表框_好友_列表_后台.AppendRow(
      {"1", "小明", "", "xm", "男", "", "", "@f1", ""});
  app().tables.超级列表框_好友_回复规则.AppendRow(
      {"1", "全部好友", "", "模糊", "文本", "自动回复", "固定", ""}, 1);
  app().tables.超级列表框_固定接口规则.AppendRow({"", "好友", "小明", "@f1", "", "", "", "", ""},
                                                 1);
  struct Case {
    const char* name;
    std::string sender, receiver, text;
    std::string chat;  // where the answer goes
    Lines sent, log;
    std::string check;  // the friend's chat-command row afterwards
  } const cases[] = {
      {"help where switched on", "@f1", "@me", "#接口菜单", "@f1",
       Lines{rules::ChatCommandHelpText()}, Lines{"接口回复：小明 #接口菜单 成功！ "}, "@f1=1"},
      {"switched off", "@f1", "@me", "#关闭接口", "@f1", Lines{"功能已关闭"}, Lines{}, "@f1=0"},
      {"help where switched off", "@f1", "@me", "#接口菜单", "@f1", Lines{}, Lines{}, "@f1=0"},
      {"the user's own, from the phone", "@me", "@f1", "#开启接口", "@me", Lines{"功能已开启"},
       Lines{}, "@f1=0"},
      {"switched on again", "@f1", "@me", "#开启接口", "@f1", Lines{"功能已开启"}, Lines{},
       "@f1=1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.ClearRequests();
    const std::size_t log_before = LogWithoutTimes(base::Controls::编辑框_好友日志).size();
    (void)engine.HandleFriendMessage(c.sender, c.receiver, c.text, "12:00:00", "", "");
    WaitForWorkers();
    EXPECT_EQ(SentTexts(c.chat), c.sent);
    const Lines log = LogWithoutTimes(base::Controls::编辑框_好友日志);
    EXPECT_EQ(Lines(log.begin() + static_cast<std::ptrdiff_t>(log_before), log.end()), c.log);
    EXPECT_EQ(RuleChecks(), Lines{c.check});
  }
}

// The group intake hands "#" messages to a worker of their own; several run at once.
TEST_F(ChatCommandsTest, GroupIntakeStartsTheWorker) {
  AddCommandRule("@@g1", 1);
  server.Reply(kQaPath, {.body = "?好", .delay = std::chrono::milliseconds(200)});
  for (int i = 0; i < 4; ++i) (void)engine.HandleGroupMessage("@m1", "@@g1", "#问", "t", "", "");
  WaitForWorkers();
  EXPECT_EQ(SentTexts(), (Lines(4, "好")));
  EXPECT_EQ(LogWithoutTimes(base::Controls::编辑框_群组日志).size(), 4u);
}

// Signing out while a command waits for its text service ends it: the outside request is cut,
// and no answer goes out, neither then nor under the next sign-in.
TEST_F(ChatCommandsTest, SignOutEndsACommandWaitingForItsAnswer) {
  AddCommandRule("@@g1", 1);
  server.Reply(kQaPath, {.body = "?好", .hang = true});
  (void)engine.HandleGroupMessage("@m1", "@@g1", "#问", "t", "", "");
  ASSERT_TRUE(server.WaitForRequests(1));
  ASSERT_EQ(ServiceRequests().size(), 1u);

  webclient::SignOutWeChat(client);
  WaitForWorkers();
  server.ReleaseHangs();

  EXPECT_TRUE(SentTexts().empty());
  EXPECT_TRUE(
      testing_support::FakeWeChatSession::AfterSignOut(server.Requests(), rules_testing::fake::kSendMsgPath)
          .empty());
  EXPECT_TRUE(LogWithoutTimes(base::Controls::编辑框_群组日志).empty());
}

// A text service that holds every request while 30 commands come in holds none of the workers
// that the guards and the sign-out need: an advertisement's sender is removed, and the
// sign-out's logout goes out, while the service still holds them all (it answers only once both
// have arrived). Commands past the lane's line are not answered, each said once in the log; those
// that waited end with the session, answered into no chat.
TEST_F(ChatCommandsTest, CommandsWaitingForTheirServiceLeaveTheWorkersToGuardsAndSignOut) {
  using testing_support::FakeWeChatSession;
  AddCommandRule("@@g1", 1);
  app().tables.超级列表框_群组_广告规则.AppendRow(
      {"", "读书会", "优惠", "移除加黑", "{name}已被移出", "@@g1", "7001"}, 1);
  server.Reply(kQaPath, {.body = R"({"content":"笑"})", .hang = true});
  constexpr std::size_t kCommands = 30;
  for (std::size_t i = 0; i < kCommands; ++i)
    (void)engine.HandleGroupMessage("@m1", "@@g1", "#说个笑话", "t", "", "");
  (void)engine.HandleGroupMessage("@m12", "@@g1", "加微信 有优惠", "t", "", "");

  // On a machine however slow, these come long before the service's 15 s limit ends a command.
  const auto arrived = [&](const char* path) {
    return server.WaitUntil([&] { return !server.RequestsTo(path).empty(); },
                            std::chrono::seconds(60));
  };
  // The removal, and then its notice, which goes out once the service confirmed the removal:
  // the guard's work is done before the sign-out, whose log-out must not wait either.
  ASSERT_TRUE(arrived(rules_testing::fake::kUpdateChatRoomPath));
  ASSERT_TRUE(arrived(rules_testing::fake::kSendMsgPath));
  (void)webclient::SignOutWeChatThread(client);
  ASSERT_TRUE(arrived(FakeWeChatSession::kLogoutPath));
  const std::vector<RecordedRequest> before_answers = server.Requests();
  server.ReleaseHangs();
  WaitForWorkers();

  EXPECT_EQ(Removals(), (Lines{"@m12 in @@g1"}));
  // Nothing was answered before the removal, nor at all: only the removal's notice went out.
  EXPECT_EQ(server.RequestsTo(rules_testing::fake::kSendMsgPath).size(), 1u);
  EXPECT_EQ(SentTexts(), (Lines{"成员12已被移出"}));
  EXPECT_TRUE(
      FakeWeChatSession::AfterSignOut(before_answers, rules_testing::fake::kSendMsgPath).empty());
  const std::size_t refused =
      kCommands - base::AppState::kTextServicesAtOnce - base::AppState::kTextServicesWaiting;
  Lines command_log;
  for (const std::string& line : LogWithoutTimes(base::Controls::编辑框_群组日志))
    if (line.starts_with("接口回复：")) command_log.push_back(line);
  EXPECT_EQ(command_log, Lines(refused, "接口回复：成员1 #说个笑话 未回复（请求过多） "));
}

}  // namespace
