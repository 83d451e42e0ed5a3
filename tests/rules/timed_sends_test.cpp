#include "rules/timed_sends.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/time_util.h"
#include "dialog_made_rules.h"
#include "group_rules_fixture.h"
#include "rules/rule_file.h"
#include "rules/rule_loaders.h"
#include "support/fake_wechat_session.h"
#include "support/scoped_env.h"
#include "webclient/session_scope.h"
#include "webclient/sign_out.h"

namespace {

using rules::RuleFamilyId;
using rules_testing::WithoutTime;
namespace fake = testing_support::fake_send;

using testing_support::ScopedEnv;

// A signed-in session whose sends all succeed, the group 读书会 @@g1 listed, three friends in
// the full friend list beside a group saved to the contact list and an official account, and a
// clock the test sets.
class TimedSendsTest : public rules_testing::GroupRulesFixture {
 protected:
  TimedSendsTest() {
    auto& friends = app().tables.超级列表框_好友_列表_后台;
    friends.AppendRow({"1", "小明", "", "", "", "", "", "@f1", "2001"});
    friends.AppendRow({"2", "李四", "", "", "", "", "", "@f2", "2002"});
    friends.AppendRow({"3", "王五", "", "", "", "", "", "@f3", "2003"});
    friends.AppendRow({"4", "读书会", "", "", "", "", "", "@@saved", "7001"});
    friends.AppendRow({"5", "新闻早知道", "公众号", "", "", "", "", "@gh1", "2005"});
  }

  base::Table& GroupRules() { return app().tables.超级列表框_群组_定时规则; }
  base::Table& FriendRules() { return app().tables.超级列表框_好友_定时规则; }

  // A checked group rule as the loader lists it (bound to @@g1).
  void AddGroupRule(const std::string& time_type, const std::string& hour,
                    const std::string& minute, const std::string& content = "早上好", int check = 1,
                    const std::string& status = "") {
    GroupRules().AppendRow({std::to_string(GroupRules().RowCount() + 1), "读书会", time_type, "",
                            "文本", "固定", content, "@@g1", hour, minute, "7001", status},
                           check);
  }
  // A rule without a user name is the one for every friend, which has no stable id either.
  void AddFriendRule(const std::string& target, const std::string& user_name,
                     const std::string& hour, const std::string& minute,
                     const std::string& content = "晚安", const std::string& mode = "固定") {
    FriendRules().AppendRow(
        {std::to_string(FriendRules().RowCount() + 1), target, "", "文本内容", mode, content,
         user_name, hour, minute, user_name.empty() ? "" : "2001", ""},
        1);
  }

  // Runs one tick and waits for the sends it started.
  void GroupTick() {
    engine.RunGroupTimedSendTick();
    WaitForWorkers();
  }
  void FriendTick() {
    engine.RunFriendTimedSendTick();
    WaitForWorkers();
  }

  // The sends run on threads of their own: their order is not the rules' order.
  std::vector<std::string> SortedSentTexts() const {
    std::vector<std::string> texts = SentTexts("@@g1");
    std::sort(texts.begin(), texts.end());
    return texts;
  }
  std::vector<std::string> TimerPeriods(base::Control timer) const {
    std::vector<std::string> periods;
    for (const auto& call : port.Calls())
      if (call.what == "SetTimerPeriod" && call.control == timer) periods.push_back(call.text);
    return periods;
  }
};

// One tick at a local time, and what the rule shows after it.
struct Step {
  int day, hour, minute, second;
  std::size_t sends_so_far;
  const char* status;
  int is_dst = -1;  // which of a time shown twice: 1 the first, 0 the second
};
struct FixedTimeCase {
  const char* name;
  const char* hour;
  const char* minute;
  std::vector<Step> steps;
  const char* zone = "CST-8";
  int month = 12;
};

const FixedTimeCase kFixedTimeCases[] = {
    {"FiresOnceInItsMinuteAndAgainTheNextDay",
     "10",
     "30",
     {{1, 9, 30, 0, 0, ""},  // another hour changes nothing
      {1, 10, 29, 50, 0, "未发送"},
      {1, 10, 30, 5, 1, "已发送"},
      {1, 10, 30, 25, 1, "已发送"},
      {1, 10, 30, 45, 1, "已发送"},
      {1, 10, 31, 5, 1, "未发送"},
      {2, 10, 30, 10, 2, "已发送"}}},
    {"TheLastMinuteOfAnHourStaysSentIntoTheNext",
     "10",
     "59",
     {{1, 10, 59, 5, 1, "已发送"},
      {1, 11, 0, 5, 1, "已发送"},
      {2, 10, 10, 0, 1, "未发送"},
      {2, 10, 59, 0, 2, "已发送"}}},
    {"HourZeroStoredAs24FiresAtMidnight",
     " 24",
     "5",
     {{1, 0, 4, 50, 0, "未发送"}, {1, 0, 5, 10, 1, "已发送"}, {1, 12, 5, 0, 1, "已发送"}}},
    {"MinuteTypedWithALeadingZero", "7", "05", {{1, 7, 5, 0, 1, "已发送"}}},
    {"NoNumberCountsAsZero", "x", "", {{1, 0, 0, 30, 1, "已发送"}}},
    // Its minute comes round again when the clock goes back; it fires once that day. The next
    // day is the one the clocks go forward, 23 hours long: it fires early in its minute there.
    {"AClockSetBackAcrossItsMinute",
     "10",
     "30",
     {{28, 10, 30, 50, 1, "已发送"},
      {28, 10, 31, 10, 1, "未发送"},
      {28, 10, 30, 40, 1, "已发送"},  // corrected 30 s back
      {28, 10, 31, 30, 1, "未发送"},
      {29, 10, 30, 10, 2, "已发送"}},
     "Europe/Berlin",
     3},
    {"TheNightDaylightSavingEnds",
     "2",
     "30",
     {{24, 2, 30, 0, 1, "已发送"},
      {25, 2, 10, 0, 1, "未发送", 1},
      {25, 2, 30, 10, 2, "已发送", 1},
      {25, 2, 45, 0, 2, "未发送", 1},
      {25, 2, 10, 0, 2, "未发送", 0},  // 03:00 summer time is 02:00 again
      {25, 2, 30, 10, 2, "已发送", 0},
      {26, 2, 10, 0, 2, "未发送"},
      {26, 2, 30, 10, 3, "已发送"}},
     "Europe/Berlin",
     10},
};

class FixedTimeTest : public TimedSendsTest,
                      public ::testing::WithParamInterface<std::tuple<FixedTimeCase, bool>> {};

// The group and the friend ticks treat a fixed-time rule alike.
TEST_P(FixedTimeTest, FiresAtTheFirstTickOfItsMinuteOnly) {
  const auto& [c, friends] = GetParam();
  ScopedEnv zone("TZ", c.zone);
  if (friends)
    AddFriendRule("小明", "@f1", c.hour, c.minute);
  else
    AddGroupRule("固定时间", c.hour, c.minute);
  const std::string to = friends ? "@f1" : "@@g1";
  const int status_column = friends ? 10 : 11;
  base::Table& table = friends ? FriendRules() : GroupRules();
  for (const Step& step : c.steps) {
    SCOPED_TRACE(std::to_string(step.day) + " " + std::to_string(step.hour) + ":" +
                 std::to_string(step.minute) + ":" + std::to_string(step.second));
    clock.SetLocal(2026, c.month, step.day, step.hour, step.minute, step.second, step.is_dst);
    friends ? FriendTick() : GroupTick();
    EXPECT_EQ(SentTexts(to).size(), step.sends_so_far);
    EXPECT_EQ(table.GetCell(0, status_column), step.status);
  }
  for (const std::string& text : SentTexts(to)) EXPECT_EQ(text, friends ? "晚安" : "早上好");
}

INSTANTIATE_TEST_SUITE_P(Rules, FixedTimeTest,
                         ::testing::Combine(::testing::ValuesIn(kFixedTimeCases),
                                            ::testing::Bool()),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "_Friend" : "_Group");
                         });

// After silence: the group's last message is timed by when it arrived, not by its shown text,
// which is China time on a 12-hour clock on some machines ("02:03:09" for an afternoon message).
class AfterSilenceTest : public TimedSendsTest,
                         public ::testing::WithParamInterface<const char*> {};

TEST_P(AfterSilenceTest, FiresAfterItsQuietTimeAndAgainOnlyAfterAnotherQuietSpell) {
  ScopedEnv zone("TZ", GetParam());
  AddGroupRule("最后发言", "0", "30", "有人吗");
  AddGroupRule("最后发言", " 24", "10", "没人说话的群");  // a group never heard from
  GroupRules().SetCell(1, 7, "@@quiet");
  app().tables.超级列表框_群列表.AppendRow({"2", "静群", "3", "@@quiet", "7002"});
  const base::Table& groups = app().tables.超级列表框_群列表;

  clock.SetLocal(2026, 12, 5, 14, 3, 9);
  (void)engine.HandleGroupMessage("@m1", "@@g1", "大家好", "2016-12-05 02:03:09", "", "");
  WaitForWorkers();
  struct Tick {
    int minutes_after_start;
    std::size_t sends_so_far;
    const char* status;
    const char* message = nullptr;  // a member's message just before the tick
  };
  const Tick ticks[] = {
      {20, 0, "未发送"},         {45, 1, "已发送"},   // 45 quiet minutes
      {50, 1, "未发送"},                              // its own send broke the silence
      {74, 1, "未发送"},         {76, 2, "已发送"},   // 31 minutes after its own send
      {90, 2, "未发送", "在的"}, {110, 2, "未发送"},  // 20 minutes after the member's message
      {121, 3, "已发送"},
  };
  const auto start = clock.Function()();
  for (const Tick& tick : ticks) {
    SCOPED_TRACE(tick.minutes_after_start);
    clock.Set(start + std::chrono::minutes(tick.minutes_after_start));
    if (tick.message != nullptr) {
      (void)engine.HandleGroupMessage("@m2", "@@g1", tick.message, "2016-12-05 03:33:09", "", "");
      clock.Advance(std::chrono::seconds(1));
    }
    GroupTick();
    EXPECT_EQ(SentTexts("@@g1").size(), tick.sends_so_far);
    EXPECT_EQ(GroupRules().GetCell(0, 11), tick.status);
  }
  EXPECT_TRUE(SentTexts("@@quiet").empty());
  EXPECT_EQ(GroupRules().GetCell(1, 11), "未发送");

  // The send is listed as the group's last message.
  EXPECT_EQ(groups.GetCell(0, 7), "我");
  EXPECT_EQ(groups.GetCell(0, 9), "有人吗");
  EXPECT_EQ(groups.GetCell(0, 8), base::FormatLogTime(base::LocalDateTime(clock.Function()())));
}

INSTANTIATE_TEST_SUITE_P(
    Zones, AfterSilenceTest, ::testing::Values("CST-8", "EST5EDT,M3.2.0,M11.1.0", "UTC0"),
    [](const auto& info) {
      return std::string(info.index == 0 ? "ChinaTime" : info.index == 1 ? "NewYork" : "Utc");
    });

TEST_F(TimedSendsTest, LogLinesAndWhatIsSent) {
  ScopedEnv zone("TZ", "UTC0");
  AddGroupRule("固定时间", "8", "0", "一<br/>二");
  GroupRules().SetCell(0, 5, "随机");
  AddGroupRule("固定时间", "8", "0", "/nowhere/picture.png");
  GroupRules().SetCell(1, 4, "图片");
  AddFriendRule("全部好友", "", "8", "0", "甲<br/>乙<br/>丙", "随机");
  clock.SetLocal(2026, 12, 1, 8, 0, 1);
  GroupTick();
  FriendTick();

  // Group: one alternative; a picture that cannot be read fails and says so.
  const std::vector<std::string> group_texts = SentTexts("@@g1");
  ASSERT_EQ(group_texts.size(), 1u);
  EXPECT_TRUE(group_texts[0] == "一" || group_texts[0] == "二") << group_texts[0];
  std::vector<std::string> group_log;
  for (const std::string& line : LogLines()) group_log.push_back(WithoutTime(line));
  std::sort(group_log.begin(), group_log.end());
  std::vector<std::string> expected = {"定时发送：读书会 随机内容 " + group_texts[0] + " 成功！",
                                       "定时发送：读书会 内容 /nowhere/picture.png 失败！"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(group_log, expected);

  // Every friend of the full list gets the same one alternative, and a line each; the saved
  // group and the official account get nothing.
  EXPECT_TRUE(SentTexts("@@saved").empty());
  EXPECT_TRUE(SentTexts("@gh1").empty());
  std::vector<std::string> friend_texts;
  for (const char* to : {"@f1", "@f2", "@f3"}) {
    const auto texts = SentTexts(to);
    ASSERT_EQ(texts.size(), 1u) << to;
    friend_texts.push_back(texts[0]);
  }
  EXPECT_EQ(friend_texts[0], friend_texts[1]);
  EXPECT_EQ(friend_texts[0], friend_texts[2]);
  EXPECT_NE(std::string("甲乙丙").find(friend_texts[0]), std::string::npos);
  const std::string tail = "成功！随机文本内容内容：" + friend_texts[0];
  EXPECT_EQ(FriendLogLines(),
            (std::vector<std::string>{"定时发送 小明" + tail, "定时发送 李四" + tail,
                                      "定时发送 王五" + tail}));
  for (const auto& request : server.RequestsTo(fake::kSendMsgPath)) {
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.host, "wx.localhost");
  }
}

// A friend who calls himself "全部好友" gets the text of his own rule alone (an order number, say),
// while the rule of the 所有好友 choice still reaches every friend, him included: both made in the
// dialog, saved as its "×" does and loaded.
TEST_F(TimedSendsTest, AFriendCalledAllFriendsGetsHisOwnRuleAlone) {
  for (base::Table* friends :
       {&app().tables.超级列表框_好友_列表_名单, &app().tables.超级列表框_好友_列表_后台})
    friends->AppendRow({"6", "全部好友", "", "", "", "", "", "@f6", "2006"});
  const auto inputs = [](int target, const std::string& text) {
    return ui::ControlValues{{"组合框1", {"", target}}, {"组合框2", {"8点", 8}},
                             {"编辑框1", {"0"}},        {"组合框3", {"文本内容", 0}},
                             {"组合框4", {"固定", 0}},  {"编辑框_回复的内容", {text}}};
  };
  rules_testing::MakeRulesWithDialog(
      app(), RuleFamilyId::kFriendTime,
      {{inputs(0, "晚安各位")}, {inputs(1, "订单号：8817"), /*selected_row=*/0}});
  ASSERT_EQ(FriendRules().RowCount(), 2);

  clock.SetLocal(2026, 12, 1, 8, 0, 1);
  FriendTick();
  for (const char* to : {"@f1", "@f2", "@f3"})
    EXPECT_EQ(SentTexts(to), (std::vector<std::string>{"晚安各位"})) << to;
  std::vector<std::string> his = SentTexts("@f6");
  std::sort(his.begin(), his.end());
  EXPECT_EQ(his, (std::vector<std::string>{"晚安各位", "订单号：8817"}));
}

TEST_F(TimedSendsTest, UncheckedRulesNeverFireAndKeepTheirStatus) {
  AddGroupRule("固定时间", "10", "30", "早上好", 0, "");
  AddGroupRule("固定时间", "10", "30", "早上好", 0, "已发送");
  AddGroupRule("最后发言", "0", "0", "早上好", 0, "");
  FriendRules().AppendRow({"1", "小明", "", "文本内容", "固定", "晚安", "@f1", "10", "30", "", ""},
                          0);
  for (int minute : {30, 31}) {
    clock.SetLocal(2026, 12, 1, 10, minute, 5);
    GroupTick();
    FriendTick();
  }
  EXPECT_TRUE(server.RequestsTo(fake::kSendMsgPath).empty());
  EXPECT_EQ(GroupRules().GetCell(0, 11), "");
  EXPECT_EQ(GroupRules().GetCell(1, 11), "已发送");
  EXPECT_EQ(GroupRules().GetCell(2, 11), "");
  EXPECT_EQ(FriendRules().GetCell(0, 10), "");
}

// The timers run while the tables have rules and the user is signed in; a tick while signed out
// marks nothing, so the rule still fires once the user is back in its minute.
TEST_F(TimedSendsTest, TimerPeriodsFollowTheRulesAndTheSignIn) {
  engine.RunGroupTimedSendTick();
  engine.RunFriendTimedSendTick();
  AddGroupRule("固定时间", "10", "30");
  AddFriendRule("小明", "@f1", "10", "30");
  clock.SetLocal(2026, 12, 1, 9, 0, 0);
  engine.RunGroupTimedSendTick();
  engine.RunFriendTimedSendTick();

  app().state.WxSignedIn = 0;
  clock.SetLocal(2026, 12, 1, 10, 30, 5);
  engine.RunGroupTimedSendTick();
  engine.RunFriendTimedSendTick();
  WaitForWorkers();
  EXPECT_TRUE(server.RequestsTo(fake::kSendMsgPath).empty());
  EXPECT_EQ(GroupRules().GetCell(0, 11), "");
  EXPECT_EQ(FriendRules().GetCell(0, 10), "");
  EXPECT_EQ(TimerPeriods(base::Controls::时钟_群定时),
            (std::vector<std::string>{"0", "20000", "0"}));
  EXPECT_EQ(TimerPeriods(base::Controls::时钟_好友定时),
            (std::vector<std::string>{"0", "10000", "0"}));

  app().state.WxSignedIn = 1;
  clock.Advance(std::chrono::seconds(20));
  GroupTick();
  FriendTick();
  EXPECT_EQ(SentTexts("@@g1").size(), 1u);
  EXPECT_EQ(SentTexts("@f1").size(), 1u);
}

// The loaders run the real ticks at their end while signed in: a group timed-send load arms its
// timer, and the friend list's reload runs a friend tick of its own.
TEST_F(TimedSendsTest, LoadsWhileSignedInRunTheTicks) {
  const rules::RuleFamily& family = rules::GetRuleFamily(RuleFamilyId::kGroupTime);
  rules::RuleRow rule{
      {"", "读书会", "固定时间", "10:30", "文本", "固定", "早上好", "", "10", "30", "7001", ""}, 1};
  ASSERT_TRUE(rules::WriteRuleFile(family, rules::RuleFilePath(app().paths, family), {rule}));
  clock.SetLocal(2026, 12, 1, 10, 30, 0);
  engine.LoadGroupRuleFamilies();
  WaitForWorkers();
  EXPECT_EQ(TimerPeriods(base::Controls::时钟_群定时), (std::vector<std::string>{"20000"}));
  EXPECT_EQ(SentTexts("@@g1"), (std::vector<std::string>{"早上好"}));

  // In the table and in the file: the friend reload's own tick may run before or after the
  // loader's refill.
  AddFriendRule("小明", "@f1", "9", "0");
  const rules::RuleFamily& friend_family = rules::GetRuleFamily(RuleFamilyId::kFriendTime);
  ASSERT_TRUE(rules::WriteRuleFile(
      friend_family, rules::RuleFilePath(app().paths, friend_family),
      {rules::RuleRow{{"", "小明", "9:0", "文本内容", "固定", "晚安", "", "9", "0", "2001", ""},
                      1}}));
  engine.ReloadFriendRuleFamilies(webclient::CurrentSession(app()));
  WaitForWorkers();
  ASSERT_FALSE(TimerPeriods(base::Controls::时钟_好友定时).empty());
  EXPECT_EQ(TimerPeriods(base::Controls::时钟_好友定时).front(), "10000");
}

// A refill (a dialog closed, a sign-in) keeps the status of every rule it did not change, so a
// rule is not sent twice in its minute; a changed rule is a new one.
TEST_F(TimedSendsTest, ARefillKeepsTheStatusOfUnchangedRules) {
  const rules::RuleFamily& family = rules::GetRuleFamily(RuleFamilyId::kGroupTime);
  const auto path = rules::RuleFilePath(app().paths, family);
  const auto rule = [](const std::string& content) {
    return rules::RuleRow{
        {"", "读书会", "固定时间", "10:30", "文本", "固定", content, "", "10", "30", "7001", ""},
        1};
  };
  ASSERT_TRUE(rules::WriteRuleFile(family, path, {rule("早上好"), rule("早上好"), rule("旧的")}));
  clock.SetLocal(2026, 12, 1, 10, 30, 0);
  rules::LoadGroupTimeRules(app(), rules::kLoadIntoRuleTable, engine.Ticks());
  WaitForWorkers();
  ASSERT_EQ(SortedSentTexts(), (std::vector<std::string>{"旧的", "早上好", "早上好"}));

  // A rule added in front renumbers the others; one twin is gone; one rule changed.
  ASSERT_TRUE(rules::WriteRuleFile(family, path, {rule("新的"), rule("早上好"), rule("改了")}));
  clock.SetLocal(2026, 12, 1, 10, 30, 20);
  rules::LoadGroupTimeRules(app(), rules::kLoadIntoRuleTable, engine.Ticks());
  WaitForWorkers();
  EXPECT_EQ(GroupRules().GetCell(1, 0), "2");
  for (int row = 0; row < 3; ++row) EXPECT_EQ(GroupRules().GetCell(row, 11), "已发送") << row;
  EXPECT_EQ(SortedSentTexts(),
            (std::vector<std::string>{"改了", "新的", "旧的", "早上好", "早上好"}));

  // A tick in the next minute makes them due again; the clock is then set back into their
  // minute, and a refill there keeps that they have just been sent.
  clock.SetLocal(2026, 12, 1, 10, 31, 0);
  engine.RunGroupTimedSendTick();
  clock.SetLocal(2026, 12, 1, 10, 30, 40);
  rules::LoadGroupTimeRules(app(), rules::kLoadIntoRuleTable, engine.Ticks());
  WaitForWorkers();
  EXPECT_EQ(SortedSentTexts(),
            (std::vector<std::string>{"改了", "新的", "旧的", "早上好", "早上好"}));
}

// The owner renames the group in the minute its rules fired (or a name lock puts the name back):
// the rules in use follow the files under the new name and keep that they were sent, whether
// bound by the group's stable id or by its name alone.
TEST_F(TimedSendsTest, ARenameInTheRulesMinuteDoesNotSendThemAgain) {
  const rules::RuleFamily& family = rules::GetRuleFamily(RuleFamilyId::kGroupTime);
  const auto rule = [](const std::string& content, const std::string& seq) {
    return rules::RuleRow{
        {"", "读书会", "固定时间", "10:30", "文本", "固定", content, "", "10", "30", seq, ""}, 1};
  };
  ASSERT_TRUE(rules::WriteRuleFile(family, rules::RuleFilePath(app().paths, family),
                                   {rule("按编号", "7001"), rule("按名称", "0")}));
  clock.SetLocal(2026, 12, 1, 10, 30, 0);
  rules::LoadGroupTimeRules(app(), rules::kLoadIntoRuleTable, engine.Ticks());
  WaitForWorkers();
  ASSERT_EQ(SortedSentTexts(), (std::vector<std::string>{"按名称", "按编号"}));

  clock.SetLocal(2026, 12, 1, 10, 30, 20);
  engine.RenameGroupInRuleFiles("@@g1", "读书会\"新\"");
  GroupTick();
  for (int row = 0; row < 2; ++row) {
    EXPECT_EQ(GroupRules().GetCell(row, 1), "读书会\"新\"") << row;
    EXPECT_EQ(GroupRules().GetCell(row, 11), "已发送") << row;
  }
  EXPECT_EQ(SortedSentTexts(), (std::vector<std::string>{"按名称", "按编号"}));

  // After their minute they are due again the next day, under the new name.
  clock.SetLocal(2026, 12, 1, 10, 31, 0);
  GroupTick();
  clock.SetLocal(2026, 12, 2, 10, 30, 0);
  GroupTick();
  EXPECT_EQ(SortedSentTexts(),
            (std::vector<std::string>{"按名称", "按名称", "按编号", "按编号"}));
}

// Ticks from the timer, the loaders' own and refills all at once in the rule's minute: each rule
// is sent once.
TEST_F(TimedSendsTest, TicksAndRefillsAtOnceSendEachRuleOnce) {
  const rules::RuleFamily& family = rules::GetRuleFamily(RuleFamilyId::kGroupTime);
  rules::RuleRow rule{
      {"", "读书会", "固定时间", "10:30", "文本", "固定", "早上好", "", "10", "30", "7001", ""}, 1};
  ASSERT_TRUE(rules::WriteRuleFile(family, rules::RuleFilePath(app().paths, family), {rule}));
  clock.SetLocal(2026, 12, 1, 10, 30, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([this, t] {
      for (int i = 0; i < 10; ++i) {
        if (t % 2 == 0)
          engine.RunGroupTimedSendTick();
        else
          rules::LoadGroupTimeRules(app(), rules::kLoadIntoRuleTable, engine.Ticks());
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  WaitForWorkers();
  EXPECT_EQ(SentTexts("@@g1"), (std::vector<std::string>{"早上好"}));
}

// Signing out ends a send to all friends under way: nothing of it reaches the service after the
// sign-out's first request, and the friend log says in one line that it stopped.
TEST_F(TimedSendsTest, SignOutEndsASendToAllFriends) {
  auto& friends = app().tables.超级列表框_好友_列表_后台;
  for (int n = 4; n <= 40; ++n)
    friends.AppendRow(
        {"", "友" + std::to_string(n), "", "", "", "", "", "@p" + std::to_string(n), ""});
  server.Reply(fake::kSendMsgPath,
               {.body = fake::SendMsgText(0), .delay = std::chrono::milliseconds(100)});
  AddFriendRule("全部好友", "", "8", "0");
  clock.SetLocal(2026, 12, 1, 8, 0, 1);
  engine.RunFriendTimedSendTick();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (server.RequestsTo(fake::kSendMsgPath).size() < 3 &&
         std::chrono::steady_clock::now() < deadline)
    (void)server.WaitForRequests(server.Requests().size() + 1, std::chrono::milliseconds(50));
  ASSERT_GE(server.RequestsTo(fake::kSendMsgPath).size(), 3u);

  webclient::WebClient client = engine.Client();
  webclient::SignOutWeChat(client);
  WaitForWorkers();

  EXPECT_TRUE(
      testing_support::FakeWeChatSession::AfterSignOut(server.Requests(), fake::kSendMsgPath)
          .empty());
  EXPECT_LT(server.RequestsTo(fake::kSendMsgPath).size(), 40u);
  const std::vector<std::string> log = FriendLogLines();
  const std::string stopped = "定时发送：" + std::string(webclient::kSessionEndedText);
  EXPECT_EQ(std::count(log.begin(), log.end(), stopped), 1);
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), stopped);
}

TEST_F(TimedSendsTest, ARuleGoneBeforeItsSendSendsNothing) {
  AddGroupRule("固定时间", "10", "30");
  AddFriendRule("小明", "@f1", "10", "30");
  const base::RowId group_rule = GroupRules().GetRow(0)->id;
  const base::RowId friend_rule = FriendRules().GetRow(0)->id;
  GroupRules().DeleteAllRows();
  FriendRules().DeleteAllRows();
  webclient::WebClient client = engine.Client();
  rules::SendGroupTimedMessage(client, group_rule);
  rules::SendFriendTimedMessage(client, friend_rule);
  EXPECT_TRUE(server.RequestsTo(fake::kSendMsgPath).empty());
  EXPECT_TRUE(LogLines().empty());
}

}  // namespace
