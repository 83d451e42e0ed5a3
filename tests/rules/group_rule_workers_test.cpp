#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <future>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "group_rules_fixture.h"
#include "rules/group_advertisement_rules.h"
#include "rules/group_answer_rules.h"
#include "rules/group_harass_rules.h"
#include "rules/member_lock_rules.h"
#include "support/built_locale.h"
#include "support/fake_wechat_session.h"
#include "support/scoped_env.h"
#include "webclient/sign_out.h"
#include "webclient/sync_dispatch.h"

namespace {

using rules_testing::GroupRulesFixture;
using rules_testing::WithoutTime;
using Lines = std::vector<std::string>;
namespace fake = testing_support::fake_send;

// The starters of the three group families a message runs through.
using Starter = base::ThreadId (*)(const webclient::WebClient&, base::RowId, const std::string&);
const Starter kGuardStarters[] = {
    &rules::ApplyGroupAnswerRulesThread,
    [](const webclient::WebClient& c, base::RowId row, const std::string& group) {
      return rules::ApplyGroupAdvertisementRulesThread(c, row, group);
    },
    [](const webclient::WebClient& c, base::RowId row, const std::string& group) {
      return rules::ApplyGroupHarassRulesThread(c, row, group);
    }};

class GroupRuleWorkersTest : public GroupRulesFixture {
 protected:
  webclient::WebClient client = engine.Client();

  void AddAnswerRule(const std::string& keyword, const std::string& match,
                     const std::string& content, const std::string& fixed = "固定",
                     const std::string& type = "文本", const std::string& group = "@@g1",
                     int check = 1) {
    app().tables.超级列表框_群组_回复规则.AppendRow(
        {"", "读书会", keyword, match, type, content, fixed, group, "7001"}, check);
  }
  void AddAdRule(const std::string& keyword, const std::string& notice) {
    app().tables.超级列表框_群组_广告规则.AppendRow(
        {"", "读书会", keyword, "移除加黑", notice, "@@g1", "7001"}, 1);
  }
  void AddFloodRule(const std::string& type, const std::string& number,
                    const std::string& notice = "") {
    app().tables.超级列表框_群组_炸群规则.AppendRow(
        {"", "读书会", type, "1", number, "只移出群", notice, "@@g1", "7001"}, 1);
  }
  Lines LogWithoutTimes() const {
    Lines lines;
    for (const std::string& line : LogLines()) lines.push_back(WithoutTime(line));
    return lines;
  }
};

struct AnswerCase {
  const char* name;
  std::string text;
  Lines sent;
};

// Keywords compare with case; "精准" needs the whole text, "模糊" only the keyword in it; every
// matching rule answers, in rule order, and only rules that are checked and for this group.
TEST_F(GroupRuleWorkersTest, AutoReplyAnswersEveryMatchingRuleInOrder) {
  AddAnswerRule("你好", "精准", "精准回复");
  AddAnswerRule("你好", "模糊", "模糊回复");
  AddAnswerRule("abc", "模糊", "小写");
  AddAnswerRule("你好", "模糊", "别的群", "固定", "文本", "@@other");
  AddAnswerRule("你好", "模糊", "未勾选", "固定", "文本", "@@g1", 0);
  const AnswerCase cases[] = {
      {"exact", "你好", {"精准回复", "模糊回复"}},
      {"longer", "你好啊", {"模糊回复"}},
      {"case kept", "abc", {"小写"}},
      {"other case", "ABC", {}},
      {"two keywords", "abc 你好", {"模糊回复", "小写"}},
  };
  for (const AnswerCase& c : cases) {
    SCOPED_TRACE(c.name);
    server.ClearRequests();
    rules::ApplyGroupAnswerRules(client, ListMessage("@m1", "成员1", c.text));
    EXPECT_EQ(SentTexts(), c.sent);
    EXPECT_TRUE(SentTexts("@@other").empty());
  }
  EXPECT_EQ(WithoutTime(LogLines().front()), "自动回复：发送固定文本成功！内容为：精准回复 ");
}

// The match reads keys made once per rule set; an edit between two messages must still count
// for the second one.
TEST_F(GroupRuleWorkersTest, AutoReplyFollowsRuleEditsBetweenMessages) {
  base::Table& rules = app().tables.超级列表框_群组_回复规则;
  AddAnswerRule("你好", "模糊", "一");
  const auto answer = [&](const std::string& text) {
    server.ClearRequests();
    rules::ApplyGroupAnswerRules(client, ListMessage("@m1", "成员1", text));
    return SentTexts();
  };
  EXPECT_EQ(answer("你好啊"), Lines{"一"});
  rules.SetCell(0, 2, "早");
  EXPECT_EQ(answer("你好啊"), Lines{});
  EXPECT_EQ(answer("早上好"), Lines{"一"});
  rules.SetCell(0, 3, "精准");
  EXPECT_EQ(answer("早上好"), Lines{});
  AddAnswerRule("上", "模糊", "二");
  EXPECT_EQ(answer("早上好"), Lines{"二"});
  rules.SetCheck(1, 0);
  EXPECT_EQ(answer("早"), Lines{"一"});
  EXPECT_EQ(answer("早上好"), Lines{});
}

TEST_F(GroupRuleWorkersTest, RandomReplySendsOneOfItsPieces) {
  AddAnswerRule("抽签", "模糊", "上上签<br/>中签<br/>下下签", "随机");
  for (int i = 0; i < 10; ++i)
    rules::ApplyGroupAnswerRules(client, ListMessage("@m1", "成员1", "抽签"));
  const Lines sent = SentTexts();
  ASSERT_EQ(sent.size(), 10u);
  for (const std::string& text : sent)
    EXPECT_TRUE(text == "上上签" || text == "中签" || text == "下下签") << text;
  EXPECT_EQ(WithoutTime(LogLines().front()),
            "自动回复：发送随机文本成功！内容为：" + sent[0] + " ");
}

TEST_F(GroupRuleWorkersTest, PictureRuleUploadsAndSendsThePicture) {
  const std::filesystem::path picture = dir() / "欢迎.png";
  std::ofstream(picture, std::ios::binary) << std::string("\x89PNG\r\n\x1a\n", 8) << "pixels";
  AddAnswerRule("图", "模糊", picture.string(), "固定", "图片");
  rules::ApplyGroupAnswerRules(client, ListMessage("@m1", "成员1", "来张图"));
  EXPECT_EQ(server.RequestsTo(fake::kUploadPath).size(), 1u);
  ASSERT_EQ(server.RequestsTo(fake::kSendMsgImgPath).size(), 1u);
  EXPECT_NE(server.RequestsTo(fake::kSendMsgImgPath)[0].body.find("@@g1"), std::string::npos);
  // A picture rule's mode is not part of its line.
  EXPECT_EQ(WithoutTime(LogLines().front()),
            "自动回复：发送图片成功！内容为：" + picture.string() + " ");
}

// A family's worker is started only for a group its table holds a rule for.
TEST_F(GroupRuleWorkersTest, NoWorkerStartsForAGroupWithoutRules) {
  AddAnswerRule("你好", "模糊", "回复");
  AddAdRule("你好", "");
  AddFloodRule("按行", "0");
  for (const Starter start : kGuardStarters) {
    EXPECT_NE(start(client, ListMessage("@m1", "成员1", "你好"), "@@g1"), 0u);
    EXPECT_EQ(start(client, ListMessage("@m1", "成员1", "你好", "12:00:00", "@@other"), "@@other"),
              0u);
  }
  WaitForWorkers();
  EXPECT_TRUE(SentTexts("@@other").empty());
}

// A message whose worker finds no thread is left unanswered, and the caller (the sync loop)
// goes on: nothing escapes the start, and the next message is answered as usual.
TEST_F(GroupRuleWorkersTest, AWorkerWithoutAThreadLeavesItsMessageAndTheNextIsAnswered) {
  AddAnswerRule("你好", "模糊", "回复");
  AddAdRule("广告", "");
  AddFloodRule("按行", "0");
  for (const Starter start : kGuardStarters) {
    app().threads.RefuseNextThreads(1);
    base::ThreadId started = 1;
    EXPECT_NO_THROW(started = start(client, ListMessage("@m1", "成员1", "你好"), "@@g1"));
    EXPECT_EQ(started, 0u);
  }
  WaitForWorkers();
  EXPECT_TRUE(server.Requests().empty());
  EXPECT_NE(rules::ApplyGroupAnswerRulesThread(client, ListMessage("@m1", "成员1", "你好"), "@@g1"),
            0u);
  WaitForWorkers();
  EXPECT_EQ(SentTexts(), (Lines{"回复"}));
}

// A row gone before the worker reads it does nothing.
TEST_F(GroupRuleWorkersTest, RowGoneSendsNothing) {
  AddAnswerRule("你好", "模糊", "回复");
  AddAdRule("你好", "");
  AddFloodRule("按行", "0");
  const base::RowId row = ListMessage("@m1", "成员1", "你好");
  ASSERT_TRUE(app().tables.超级列表框_群组_实时消息.DeleteRowById(row));
  rules::ApplyGroupAnswerRules(client, row);
  rules::ApplyGroupAdvertisementRules(client, row);
  rules::ApplyGroupHarassRules(client, row);
  EXPECT_TRUE(server.Requests().empty());
}

TEST_F(GroupRuleWorkersTest, AdvertisementRemovesTheSenderAndPostsTheNotice) {
  AddAdRule("加微信", "");
  AddAdRule("", "空关键词");  // would match every text
  AddAdRule("优惠", "{name}，本群禁止广告。{name}已被移出");
  rules::ApplyGroupAdvertisementRules(client, ListMessage("@m12", "成员12", "加微信 有优惠"));
  // Removed once for the message; the rule with a notice announces it.
  EXPECT_EQ(Removals(), (Lines{"@m12 in @@g1"}));
  EXPECT_EQ(SentTexts(), (Lines{"成员12，本群禁止广告。成员12已被移出"}));
  EXPECT_EQ(LogWithoutTimes(),
            (Lines{"收到：读书会 ；关键词：加微信 有优惠符合第：1 条规则...",
                   "移出群操作：成功！正在检测提示规则...",
                   "收到：读书会 ；关键词：加微信 有优惠符合第：3 条规则...",
                   "移出群操作：已移出，不再重复移出！正在检测提示规则...",
                   "发送成功！ 消息内容：成员12，本群禁止广告。成员12已被移出 发送完成！"}));
}

TEST_F(GroupRuleWorkersTest, FailedRemovalSendsNoNotice) {
  server.Reply(fake::kUpdateChatRoomPath, {.body = fake::RetText(1)});
  AddAdRule("广告", "{name}再见");
  rules::ApplyGroupAdvertisementRules(client, ListMessage("@m12", "成员12", "广告"));
  EXPECT_EQ(Removals().size(), 1u);
  EXPECT_TRUE(SentTexts().empty());
  EXPECT_EQ(LogWithoutTimes(),
            (Lines{"收到：读书会 ；关键词：广告符合第：1 条规则...", "讨厌！移出群操作：成败！"}));
}

struct LineCase {
  const char* name;
  std::string number, text;
  bool flagged;
};

// "按行" counts "<br/>" (in any case) against the threshold; a zero threshold flags every
// message; a threshold that is no plain number (empty, trailing text) flags none.
TEST_F(GroupRuleWorkersTest, LineFloodFlagsFromTheThreshold) {
  const LineCase cases[] = {
      {"three breaks", "3", "1<br/>2<br/>3<br/>4", true},
      {"two breaks", "3", "1<br/>2<br/>3", false},
      {"upper-case tag", "1", "1<BR/>2", true},
      // A count that is no plain number flags nothing; read as 0, it flagged every message.
      {"empty number", "", "一行", false},
      {"full-width number", "３０", "一行", false},
      {"zero", "0", "一行", true},
      {"leading digits", "2行", "1<br/>2", false},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    app().tables.超级列表框_群组_炸群规则.DeleteAllRows();
    AddFloodRule("按行", c.number, "{name}刷屏");
    server.ClearRequests();
    rules::ApplyGroupHarassRules(client, ListMessage("@m5", "成员5", c.text));
    EXPECT_EQ(Removals().size(), c.flagged ? 1u : 0u);
    EXPECT_EQ(SentTexts(), c.flagged ? Lines{"成员5刷屏"} : Lines{});
  }
}

// A threshold too large for an int is the largest one: writing is no flood (read as 0, it flagged
// every message and removed everyone who wrote). A signed one is no plain count and flags nothing.
TEST_F(GroupRuleWorkersTest, FloodThresholdPastAnyRangeSaturates) {
  struct Case {
    const char* name;
    std::string type, number;
    bool flagged;
  } const cases[] = {
      {"lines, eleven digits", "按行", "99999999999", false},
      {"lines, one past the range", "按行", "2147483648", false},
      {"lines, forty digits and a unit", "按行", std::string(40, '9') + "行", false},
      {"lines, with a plus", "按行", "+99999999999", false},
      {"lines, the largest that fits", "按行", "2147483647", false},
      {"lines, far below the range", "按行", "-99999999999", false},
      {"seconds, eleven digits", "按秒", "99999999999", false},
      {"seconds, one past the range", "按秒", "2147483648", false},
      {"seconds, one", "按秒", "1", true},
  };
  int second = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app().tables.超级列表框_群组_炸群规则.DeleteAllRows();
    AddFloodRule(c.type, c.number, "{name}刷屏");
    server.ClearRequests();
    const std::string time = "10:00:" + std::to_string(10 + second++);
    rules::ApplyGroupHarassRules(client, ListMessage("@m5", "成员5", "一<br/>二", time));
    EXPECT_EQ(Removals(), c.flagged ? Lines{"@m5 in @@g1"} : Lines{});
    EXPECT_EQ(SentTexts(), c.flagged ? Lines{"成员5刷屏"} : Lines{});
  }
}

// "按秒" counts the sender's listed messages of the same second in the rule's group, the message
// itself included, each rule on its own and stopping at its threshold; later rules apply after a
// removal.
TEST_F(GroupRuleWorkersTest, SecondFloodRulesCountApart) {
  AddFloodRule("按秒", "2", "{name}慢点");
  AddFloodRule("按秒", "3");
  (void)ListMessage("@m5", "成员5", "一", "09:30:15");
  (void)ListMessage("@m6", "成员6", "别人", "09:30:15");
  (void)ListMessage("@m5", "成员5", "早", "09:30:14");
  (void)ListMessage("@m5", "成员5", "别的群", "09:30:15", "@@g2");
  rules::ApplyGroupHarassRules(client, ListMessage("@m5", "成员5", "二", "09:30:15"));
  EXPECT_EQ(Removals(), (Lines{"@m5 in @@g1"}));
  EXPECT_EQ(SentTexts(), (Lines{"成员5慢点"}));
  EXPECT_EQ(LogWithoutTimes(),
            (Lines{"收到：读书会 ；成员：成员5 发消息间隔大等于：1 秒/条，符合第：1 条规则..",
                   "移出：成员5 成功",
                   "收到：读书会 ；成员：成员5 发消息间隔大等于：1 秒/条，符合第：2 条规则.."}));

  server.ClearRequests();
  rules::ApplyGroupHarassRules(client, ListMessage("@m5", "成员5", "三", "09:30:15"));
  EXPECT_EQ(Removals().size(), 1u);  // both rules reach their threshold: one removal

  // One message in another group and one in this group, in one second: no flood of this group.
  server.ClearRequests();
  (void)ListMessage("@m5", "成员5", "那边", "09:30:16", "@@g2");
  rules::ApplyGroupHarassRules(client, ListMessage("@m5", "成员5", "这边", "09:30:16"));
  EXPECT_TRUE(Removals().empty());
}

struct SentSecondCase {
  const char* name;
  bool twelve_hour_locale;
  const char* zone;
  std::vector<std::string> stamps;  // the CreateTime of the member's messages, in order
  int arrived_apart;                // seconds between their arrivals, by the engine's clock
  Lines removed;
};

// "按秒" counts the messages a member sent in one second, whatever their shown times say. On a
// 12-hour clock (no AM/PM), or in the hour shown twice when summer time ends, two messages hours
// apart show one time; they are no flood. A message without a send time (no stamp, one that is
// no number, or 0, which names no second) counts by its arrival: taken for a time, a stamp of 0
// put every such message of a member in second 0, however far apart they came. The messages come
// in as the synchronisation loop hands them on, and their times are shown in the locale and zone
// of the row.
TEST_F(GroupRuleWorkersTest, SecondFloodCountsTheSecondsMessagesWereSent) {
  AddFloodRule("按秒", "2", "{name}刷屏");
  // 2026-12-16 09:15:30 UTC, and 2026-10-25 02:30:15 CEST, an hour before 02:30:15 CET.
  constexpr std::int64_t kMorning = 1797412530, kSummerTimeEnds = 1792888215;
  const auto stamp = [](std::int64_t seconds) { return std::to_string(seconds); };
  const char* const kBerlin = "CET-1CEST,M3.5.0,M10.5.0/3";
  const SentSecondCase cases[] = {
      {"one second", false, "UTC", {stamp(kMorning), stamp(kMorning)}, 0, {"@m5 in @@g1"}},
      {"one second, milliseconds",
       false,
       "UTC",
       {stamp(kMorning) + "250", stamp(kMorning) + "750"},
       0,
       {"@m5 in @@g1"}},
      {"twelve hours apart on a 12-hour clock",
       true,
       "UTC",
       {stamp(kMorning), stamp(kMorning + 12 * 3600)},
       0,
       {}},
      {"an hour apart when summer time ends",
       false,
       kBerlin,
       {stamp(kSummerTimeEnds), stamp(kSummerTimeEnds + 3600)},
       0,
       {}},
      {"no stamp, arrived an hour apart", false, "UTC", {"", ""}, 3600, {}},
      {"no stamp, arrived in one second", false, "UTC", {"", ""}, 0, {"@m5 in @@g1"}},
      {"no number, arrived an hour apart", false, "UTC", {"soon", "soon"}, 3600, {}},
      {"a stamp of 0, arrived an hour apart", false, "UTC", {"0", "0"}, 3600, {}},
      {"a stamp of 0, arrived in one second", false, "UTC", {"0", "0"}, 0, {"@m5 in @@g1"}},
  };
  const std::optional<testing_support::BuiltLocale> twelve_hour =
      testing_support::BuiltLocale::Build("en_US", "UTF-8");
  webclient::WebClient dispatcher = engine.Client();
  webclient::SeenMessageIds seen;
  int id = 0;
  for (const SentSecondCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.twelve_hour_locale && !twelve_hour) {
      std::cout << "[  SKIPPED ] " << c.name << ": no 12-hour locale could be built\n";
      continue;
    }
    app().tables.超级列表框_群组_实时消息.DeleteAllRows();
    server.ClearRequests();
    clock.Set(std::chrono::system_clock::from_time_t(kMorning));
    std::vector<webclient::ReceivedMessage> messages;
    for (const std::string& sent : c.stamps)
      messages.push_back({"@@g1", "@me", "1", "@m5:<br/>刷", sent, std::to_string(++id)});
    {
      testing_support::ScopedEnv zone("TZ", c.zone);
      std::optional<testing_support::ScopedEnv> path;
      if (c.twelve_hour_locale) path.emplace("LOCPATH", twelve_hour->folder().c_str());
      testing_support::ScopedEnv locale(
          "LC_ALL", c.twelve_hour_locale ? twelve_hour->name().c_str() : "C.UTF-8");
      // A thread reads the locale once, at its first shown time: a new one reads this one.
      std::thread([&] {
        for (const webclient::ReceivedMessage& message : messages) {
          webclient::DispatchMessages(dispatcher, {message}, "{}", seen);
          clock.Advance(std::chrono::seconds(c.arrived_apart));
        }
      }).join();
      WaitForWorkers();
    }
    const std::vector<base::Row> rows = app().tables.超级列表框_群组_实时消息.GetAllRows();
    ASSERT_EQ(rows.size(), c.stamps.size());
    // The shown times cannot tell the messages apart.
    EXPECT_EQ(rows[0].cells[base::group_row::kTime], rows[1].cells[base::group_row::kTime]);
    EXPECT_EQ(Removals(), c.removed);
    EXPECT_EQ(SentTexts(), c.removed.empty() ? Lines{} : Lines{"成员5刷屏"});
  }
}

TEST_F(GroupRuleWorkersTest, FailedFloodRemovalSendsNoNotice) {
  server.Reply(fake::kUpdateChatRoomPath, {.body = fake::RetText(1)});
  AddFloodRule("按行", "0", "{name}再见");
  rules::ApplyGroupHarassRules(client, ListMessage("@m5", "成员5", "x"));
  EXPECT_TRUE(SentTexts().empty());
  EXPECT_EQ(LogWithoutTimes(),
            (Lines{"收到：读书会 ；成员：成员5 发送的内容大等于：0 行,符合第：1 条规则...",
                   "移出：成员5 失败"}));
}

struct OnceCase {
  const char* name;
  std::string sender;
  int ret;  // the service's answer to a removal
  Lines removed, sent, log;
};

// However many rules of the two guards flag one message, its sender is asked for once, never
// when nobody could be named, and the group is told once, only after a confirmed removal.
TEST_F(GroupRuleWorkersTest, GuardsRemoveASenderOncePerMessage) {
  const std::string ad = "收到：读书会 ；关键词：广告<br/>刷屏符合第：1 条规则...";
  const std::string lines = "收到：读书会 ；成员：成员5 发送的内容大等于：1 行,符合第：";
  const OnceCase cases[] = {
      {"removed",
       "@m5",
       0,
       {"@m5 in @@g1"},
       {"成员5广告"},
       {ad, "移出群操作：成功！正在检测提示规则...", "发送成功！ 消息内容：成员5广告 发送完成！",
        lines + "1 条规则...", "移出：成员5 已移出，不再重复移出", lines + "2 条规则...",
        "移出：成员5 已移出，不再重复移出"}},
      {"refused",
       "@m5",
       1,
       {"@m5 in @@g1"},
       {},
       {ad, "讨厌！移出群操作：成败！", lines + "1 条规则...",
        "移出：成员5 失败（已请求过移出，不再重复请求）", lines + "2 条规则...",
        "移出：成员5 失败（已请求过移出，不再重复请求）"}},
      {"nobody named",
       "",
       0,
       {},
       {},
       {ad, "讨厌！移出群操作：成败！失败：找不到该成员，未发出移出请求", lines + "1 条规则...",
        "移出：成员5 失败：找不到该成员，未发出移出请求", lines + "2 条规则...",
        "移出：成员5 失败：找不到该成员，未发出移出请求"}},
  };
  AddAdRule("广告", "{name}广告");
  AddFloodRule("按行", "1", "{name}刷屏");
  AddFloodRule("按行", "1", "{name}又刷屏");
  for (const OnceCase& c : cases) {
    SCOPED_TRACE(c.name);
    server.Reply(fake::kUpdateChatRoomPath, {.body = fake::RetText(c.ret)});
    server.ClearRequests();
    const std::size_t seen = LogLines().size();
    // One shared account of the message's removals, as the intake gives the two guards; run
    // one after the other here so that the log has one order.
    rules::MemberRemovals removals;
    const base::RowId row = ListMessage(c.sender, "成员5", "广告<br/>刷屏");
    rules::ApplyGroupAdvertisementRules(client, row, removals);
    rules::ApplyGroupHarassRules(client, row, removals);
    EXPECT_EQ(Removals(), c.removed);
    EXPECT_EQ(SentTexts(), c.sent);
    const Lines all = LogWithoutTimes();
    EXPECT_EQ(Lines(all.begin() + static_cast<std::ptrdiff_t>(seen), all.end()), c.log);
  }
}

struct BurstCase {
  const char* name;
  std::string family;  // whose rule flags each row: "flood", "advertisement" or "member lock"
  bool side_by_side;   // both rows' workers at once, the second flagging during the first's removal
  bool back_later;     // then a third row, listed after the service confirmed the removal
  Lines removed, sent;
};

// A member's burst (two messages in one second, two invitations) is seen whole by the worker of
// each row: whichever family flags it, he is removed, and the group told, once, also when the
// second row's worker flags him while the first's removal is still out. A row listed after the
// service confirmed the removal (he came back) is judged anew.
TEST_F(GroupRuleWorkersTest, ABurstOfOneMemberRemovesAndAnnouncesOnce) {
  const Lines once = {"@m5 in @@g1"}, twice = {"@m5 in @@g1", "@m5 in @@g1"};
  const BurstCase cases[] = {
      {"flood, side by side", "flood", true, false, once, {"成员5刷屏"}},
      {"flood, one after the other", "flood", false, false, once, {"成员5刷屏"}},
      {"flood, back after the removal", "flood", false, true, twice, {"成员5刷屏", "成员5刷屏"}},
      {"advertisement, side by side", "advertisement", true, false, once, {"成员5广告"}},
      {"advertisement, one after the other", "advertisement", false, false, once, {"成员5广告"}},
      {"advertisement, back after the removal",
       "advertisement",
       false,
       true,
       twice,
       {"成员5广告", "成员5广告"}},
      {"member lock, side by side", "member lock", true, false, once, {"成员5别拉人"}},
      {"member lock, one after the other", "member lock", false, false, once, {"成员5别拉人"}},
      {"member lock, back after the removal",
       "member lock",
       false,
       true,
       twice,
       {"成员5别拉人", "成员5别拉人"}},
  };
  base::Table& list = app().tables.超级列表框_群组_实时消息;
  int second = 10;
  for (const BurstCase& c : cases) {
    SCOPED_TRACE(c.name);
    app().tables.超级列表框_群组_炸群规则.DeleteAllRows();
    app().tables.超级列表框_群组_广告规则.DeleteAllRows();
    app().tables.超级列表框_群成员_锁定成员规则.DeleteAllRows();
    const std::string time = "11:00:" + std::to_string(second++);
    std::string flag_line;  // what the family logs before it removes
    std::function<base::RowId()> list_row;
    std::function<base::ThreadId(base::RowId)> start;
    if (c.family == "flood") {
      AddFloodRule("按秒", "2", "{name}刷屏");
      flag_line = "收到：读书会 ；成员：成员5 发消息间隔";
      list_row = [&] { return ListMessage("@m5", "成员5", "刷", time); };
      start = [&](base::RowId row) {
        return rules::ApplyGroupHarassRulesThread(client, row, "@@g1");
      };
    } else if (c.family == "advertisement") {
      AddAdRule("广告", "{name}广告");
      flag_line = "收到：读书会 ；关键词：";
      list_row = [&] { return ListMessage("@m5", "成员5", "广告", time); };
      start = [&](base::RowId row) {
        return rules::ApplyGroupAdvertisementRulesThread(client, row, "@@g1");
      };
    } else {
      app().tables.超级列表框_群成员_锁定成员规则.AppendRow(
          {"1", "读书会", "锁定邀请人", "我", "移出邀请人", "是", "{name}别拉人", "@@g1", "7001"},
          1);
      flag_line = "成员5 邀请 新人 加入群 读书会";
      list_row = [&] {
        const base::RowId row = ListMessage("@m5", "成员5", flag_line, time);
        EXPECT_TRUE(list.SetCellById(row, base::group_row::kInvitee, "@n1"));
        EXPECT_TRUE(list.SetCellById(row, base::group_row::kMemberCount, "107"));
        return row;
      };
      start = [&](base::RowId row) { return rules::ApplyMemberLockRulesThread(client, {row}); };
    }
    server.Reply(fake::kUpdateChatRoomPath, {.body = fake::RetText(0), .hang = c.side_by_side});
    server.ClearRequests();
    const std::size_t seen = LogLines().size();
    const auto flags = [&] {
      const Lines all = LogLines();
      return std::count_if(all.begin() + static_cast<std::ptrdiff_t>(seen), all.end(),
                           [&](const std::string& line) { return line.starts_with(flag_line); });
    };

    // Both rows are listed before either worker looks: the intake lists the second message
    // while the first one's workers are still at work.
    const base::RowId first = list_row(), second_row = list_row();
    ASSERT_NE(start(first), 0u);
    if (c.side_by_side) {
      ASSERT_NE(start(second_row), 0u);
      // The first removal is held by the service until both workers have flagged him.
      ASSERT_TRUE(server.WaitForRequests(1));
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (flags() < 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      ASSERT_EQ(flags(), 2);
      server.ReleaseHangs();
    } else {
      WaitForWorkers();
      ASSERT_NE(start(second_row), 0u);
    }
    WaitForWorkers();
    if (c.back_later) {
      ASSERT_NE(start(list_row()), 0u);
      WaitForWorkers();
    }
    EXPECT_EQ(Removals(), c.removed);
    EXPECT_EQ(SentTexts(), c.sent);
  }
}

// The intake gives both guards of a message one account: started side by side, they still ask
// for the sender once and tell the group once.
TEST_F(GroupRuleWorkersTest, GuardsStartedByTheIntakeRemoveOnce) {
  AddAdRule("广告", "{name}广告");
  AddFloodRule("按行", "0", "{name}刷屏");
  (void)engine.HandleGroupMessage("@m5", "@@g1", "广告", "12:00:00", "", "");
  WaitForWorkers();
  EXPECT_EQ(Removals(), (Lines{"@m5 in @@g1"}));
  EXPECT_EQ(SentTexts().size(), 1u);
}

struct EndedSessionCase {
  const char* name;
  // The removal was asked for before the sign-out, and the service answers it after; otherwise
  // every worker of the message still waits in the thread host's line at the sign-out.
  bool removal_in_flight;
  // The user signs in again before the workers go on.
  bool signed_in_again;
};

class EndedSessionTest : public GroupRuleWorkersTest,
                         public ::testing::WithParamInterface<EndedSessionCase> {};

// The workers a message starts belong to the session it came in: once the user signs out, the
// auto-reply, the removal and its notice send nothing, neither after the logout nor under the
// next sign-in, whose user names the old ones mean nothing to.
TEST_P(EndedSessionTest, NothingIsSentAfterTheLogout) {
  const EndedSessionCase& c = GetParam();
  AddAnswerRule("你好", "模糊", "回复");
  AddAdRule("广告", "{name}，本群禁止广告");
  std::promise<void> release;
  const std::shared_future<void> released = release.get_future().share();
  if (c.removal_in_flight) {
    server.Reply(fake::kUpdateChatRoomPath, {.body = fake::RetText(0), .hang = true});
  } else {
    // Every thread of the host busy: the message's workers wait in line.
    for (std::size_t i = 0; i < base::ThreadHost::kMaxThreads; ++i)
      ASSERT_NE(app()
                    .threads
                    .Start("busy",
                           [released](std::stop_token) {
                             (void)released.wait_for(std::chrono::seconds(60));
                           })
                    .Release(),
                0u);
  }
  (void)engine.HandleGroupMessage("@m5", "@@g1", "你好 广告", "12:00:00", "", "");
  if (c.removal_in_flight) ASSERT_TRUE(server.WaitUntil([&] { return !Removals().empty(); }));

  webclient::SignOutWeChat(client);
  if (c.signed_in_again) {
    SignIn("@me");
    webclient::PrepareSendMessageTemplate(client);
  }
  release.set_value();
  server.ReleaseHangs();
  WaitForWorkers();

  using testing_support::FakeWeChatSession;
  const std::vector<testing_support::RecordedRequest> requests = server.Requests();
  EXPECT_TRUE(FakeWeChatSession::AfterSignOut(requests, fake::kSendMsgPath).empty());
  EXPECT_TRUE(FakeWeChatSession::AfterSignOut(requests, fake::kUpdateChatRoomPath).empty());
  EXPECT_EQ(Removals().size(), c.removal_in_flight ? 1u : 0u);
  if (!c.removal_in_flight) EXPECT_TRUE(SentTexts().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EndedSessionTest,
    ::testing::Values(EndedSessionCase{"WaitingForAThread", false, false},
                      EndedSessionCase{"WaitingForAThreadUntilTheNextSignIn", false, true},
                      EndedSessionCase{"RemovalAnsweredAfterTheSignOut", true, false},
                      EndedSessionCase{"RemovalAnsweredAfterTheNextSignIn", true, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
