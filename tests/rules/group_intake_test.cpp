#include <gtest/gtest.h>

#include <chrono>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "group_rules_fixture.h"
#include "rules/intake_display.h"

namespace {

using rules_testing::GroupRulesFixture;

struct IntakeCase {
  const char* name;
  std::string sender, group, text, marker;
  std::string nick;        // column 1 of the listed row
  std::string group_name;  // column 2
  bool lamp;               // the group lamp lit
  std::string banner;      // the banner text set, empty for none
  bool answered;           // the auto-reply answered
  bool judged;             // the advertisement filter and the flood guard judged
};

class GroupIntakeTest : public GroupRulesFixture {
 protected:
  GroupIntakeTest() {
    // One rule of each family that answers every message of @@g1 with an "a" in it: the reply
    // is one send, the advertisement filter and the flood guard one removal between them.
    app().tables.超级列表框_群组_回复规则.AppendRow(
        {"1", "读书会", "a", "模糊", "文本", "收到", "固定", "@@g1", "7001"}, 1);
    app().tables.超级列表框_群组_广告规则.AppendRow(
        {"1", "读书会", "a", "只移出群", "", "@@g1", "7001"}, 1);
    app().tables.超级列表框_群组_炸群规则.AppendRow(
        {"1", "读书会", "按行", "1", "0", "只移出群", "", "@@g1", "7001"}, 1);
  }
};

// What one message becomes: its row, the group's last-message cells, the lamp, the banner, the
// auto-reply and the two guards. Members 12 and 105 are found by their record numbers; the user is told by
// user name, so a member who calls himself 我 is served and the user's own messages are not.
TEST_F(GroupIntakeTest, MessageIsListedAndServedByWhoSentIt) {
  const IntakeCase cases[] = {
      {"member 12", "@m12", "@@g1", "abc", "", "成员12", "读书会", true, "", true, true},
      {"member 105", "@m105", "@@g1", "abc", "", "成员105", "读书会", true, "", true, true},
      {"own", "@me", "@@g1", "abc", "", "我", "读书会", false, "", false, false},
      {"own red packet", "@me", "@@g1", "abc", "红包", "我", "读书会", false, "", false, false},
      {"member named 我", "@wo", "@@g1", "abc", "", "我", "读书会", true, "", true, true},
      // A command is no auto-reply's to answer, but "#" in front of an advertisement or a flood
      // passes no guard.
      {"chat command", "@m12", "@@g1", "#abc", "", "成员12", "读书会", true, "", false, true},
      {"own chat command", "@me", "@@g1", "#abc", "", "我", "读书会", false, "", false, false},
      {"red packet", "@m12", "@@g1", "abc", "红包", "成员12", "读书会", true,
       "天啊！成员12 给您发红包啦", true, true},
      {"text 红包 unmarked", "@m12", "@@g1", "红包 abc", "", "成员12", "读书会", true, "", true,
       true},
      {"unknown member", "@stranger", "@@g1", "abc", "", "", "读书会", true, "", true, true},
      {"unlisted group", "@m12", "@@zz", "abc", "", "", "", true, "", false, false},
  };
  int listed = 0;
  for (const IntakeCase& c : cases) {
    SCOPED_TRACE(c.name);
    server.ClearRequests();
    port.SetText(base::Controls::标签_帐户提示, "");
    const std::size_t calls_before = port.Calls().size();
    const base::RowId id = engine.HandleGroupMessage(
        c.sender, c.group, c.text, "12:00:0" + std::to_string(listed % 10), "https://m", c.marker);
    WaitForWorkers();
    ++listed;

    const std::optional<base::Row> row = app().tables.超级列表框_群组_实时消息.GetRowById(id);
    ASSERT_TRUE(row);
    const std::string time = "12:00:0" + std::to_string((listed - 1) % 10);
    // Given no send time, the message was sent the second it arrived by the engine's clock.
    const std::string second =
        std::to_string(std::chrono::system_clock::to_time_t(clock.Function()()));
    EXPECT_EQ(row->cells,
              (std::vector<std::string>{std::to_string(listed), c.nick, c.group_name, c.text, time,
                                        c.group, "https://m", c.sender, "", "", c.sender, second}));
    const std::optional<base::Row> group = app().tables.超级列表框_群列表.GetRow(0);
    if (c.group == "@@g1") {
      EXPECT_EQ(group->cells[7], c.nick);
      EXPECT_EQ(group->cells[8], time);
      EXPECT_EQ(group->cells[9], c.text);
    }

    bool lamp = false;
    std::string banner;
    const auto calls = port.Calls();
    for (std::size_t i = calls_before; i < calls.size(); ++i) {
      if (calls[i].control == base::Controls::超级按钮_灯_群组消息 && calls[i].what == "SetHint") {
        lamp = true;
        EXPECT_EQ(calls[i].text, "新群消息");
      }
      if (calls[i].control == base::Controls::标签_帐户提示 && calls[i].what == "SetText" &&
          calls[i].text.starts_with("天啊"))
        banner = calls[i].text;
    }
    EXPECT_EQ(lamp, c.lamp);
    EXPECT_EQ(banner, c.banner);
    if (c.lamp)
      EXPECT_EQ(port.GetButtonColours(base::Controls::超级按钮_灯_群组消息),
                (base::ButtonColours{{255, 80, 128}, {255, 80, 128}, {255, 80, 128}}));
    EXPECT_EQ(SentTexts(),
              c.answered ? std::vector<std::string>{"收到"} : std::vector<std::string>{});
    // Both guards judged the message; the sender they both flag is removed once.
    int advertisement = 0, flood = 0;
    for (std::size_t i = calls_before; i < calls.size(); ++i) {
      if (calls[i].what != "AppendLine") continue;
      advertisement += calls[i].text.find("；关键词：") != std::string::npos;
      flood += calls[i].text.find("发送的内容大等于") != std::string::npos;
    }
    EXPECT_EQ(advertisement, c.judged ? 1 : 0);
    EXPECT_EQ(flood, c.judged ? 1 : 0);
    EXPECT_EQ(Removals().size(), c.judged ? 1u : 0u);
  }
}

// A group the group table does not list leaves the table as it was.
TEST_F(GroupIntakeTest, UnlistedGroupWritesNoGroupCells) {
  (void)engine.HandleGroupMessage("@m1", "@@zz", "#x", "t", "", "");
  const std::optional<base::Row> group = app().tables.超级列表框_群列表.GetRow(0);
  EXPECT_EQ(group->cells[7], "");
  EXPECT_EQ(group->cells[9], "");
  EXPECT_EQ(app().tables.超级列表框_群列表.RowCount(), 1);
}

// While the chat window is open every group message goes to the top of its list, numbered by
// the list's count; closed, nothing is added.
TEST_F(GroupIntakeTest, OpenChatWindowShowsGroupMessagesNewestFirst) {
  base::Table& chat = app().tables.超级列表框_聊天内容;
  (void)engine.HandleGroupMessage("@m1", "@@g1", "#before", "10:00:00", "", "");
  EXPECT_EQ(chat.RowCount(), 0);
  app().state.ChatWindowExists = 1;
  (void)engine.HandleGroupMessage("@m1", "@@g1", "#one", "10:00:01", "", "");
  (void)engine.HandleGroupMessage("@me", "@@g1", "#two", "10:00:02", "", "");
  ASSERT_EQ(chat.RowCount(), 2);
  EXPECT_EQ(chat.GetRow(0)->cells,
            (std::vector<std::string>{"2", "我", "#two", "成功", "10:00:02"}));
  EXPECT_EQ(chat.GetRow(1)->cells,
            (std::vector<std::string>{"1", "成员1", "#one", "成功", "10:00:01"}));
}

// The member record is read again once it has been rewritten (a member refresh).
TEST_F(GroupIntakeTest, RewrittenRecordGivesTheNewNickName) {
  (void)engine.HandleGroupMessage("@m1", "@@g1", "#x", "t", "", "");
  ASSERT_TRUE(webclient::ReplaceMemberRecord(app().paths, "@@g1",
                                             {{.UserName = "@m1", .NickName = "改名了"}}));
  const base::RowId id = engine.HandleGroupMessage("@m1", "@@g1", "#y", "t", "", "");
  EXPECT_EQ(app().tables.超级列表框_群组_实时消息.GetRowById(id)->cells[1], "改名了");
}

// A record replaced by hand, not by the program, is read again within a second.
TEST_F(GroupIntakeTest, RecordChangedByHandIsReadWithinASecond) {
  base::Paths elsewhere = app().paths;
  elsewhere.record_dir = dir() / "elsewhere";
  std::filesystem::create_directories(elsewhere.record_dir);
  ASSERT_TRUE(webclient::ReplaceMemberRecord(elsewhere, "@@g1",
                                             {{.UserName = "@m1", .NickName = "手改的"}}));
  const auto nick_of_next = [&] {
    const base::RowId id = engine.HandleGroupMessage("@m1", "@@g1", "#x", "t", "", "");
    return app().tables.超级列表框_群组_实时消息.GetRowById(id)->cells[1];
  };
  EXPECT_EQ(nick_of_next(), "成员1");
  std::filesystem::rename(elsewhere.record_dir / "@@g1.ini", app().paths.record_dir / "@@g1.ini");
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  EXPECT_EQ(nick_of_next(), "手改的");
}

// The banner flashes on a thread of its own: the caller goes on at once. It switches between pink
// and grey 30 times, then ends grey with the user's nick name.
TEST_F(GroupIntakeTest, BannerFlashesAsideAndEndsWithTheUsersName) {
  ASSERT_NE(rules::FlashAccountBanner(app()), 0u);
  // Back before the flash is over: it ends by writing the name.
  EXPECT_EQ(port.Text(base::Controls::标签_帐户提示), "");
  WaitForWorkers();
  std::vector<std::string> colours;
  for (const auto& call : port.Calls())
    if (call.what == "SetTextColour" && call.control == base::Controls::标签_帐户提示)
      colours.push_back(call.text);
  ASSERT_EQ(colours.size(), 31u);
  for (std::size_t i = 0; i < 30; ++i)
    EXPECT_EQ(colours[i], i % 2 == 0 ? "255,80,128" : "192,192,192") << i;
  EXPECT_EQ(colours.back(), "192,192,192");
  EXPECT_EQ(port.Text(base::Controls::标签_帐户提示), "我的昵称 您今天真棒！");
}

// Flashes asked for at the same moment from two threads: each new one replaces the one before,
// so only one runs to its end and leaves the user's name; the others stop early. (Taking the
// running flash and storing the new one apart, both of a pair found none to stop and both ran.)
TEST_F(GroupIntakeTest, FlashesStartedTogetherLeaveOneRunning) {
  constexpr int kPairs = 20;
  for (int pair = 0; pair < kPairs; ++pair) {
    std::latch together(2);
    std::vector<std::jthread> callers;
    for (int k = 0; k < 2; ++k)
      callers.emplace_back([&] {
        together.arrive_and_wait();
        EXPECT_NE(rules::FlashAccountBanner(app()), 0u);
      });
  }
  WaitForWorkers();
  int ended = 0;
  for (const auto& call : port.Calls())
    ended += call.what == "SetText" && call.control == base::Controls::标签_帐户提示 &&
             call.text == "我的昵称 您今天真棒！";
  EXPECT_EQ(ended, 1);
}

TEST_F(GroupIntakeTest, LampsSwitchOff) {
  rules::SetGroupMessageLamp(port, 1);
  rules::SetGroupMessageLamp(port, 0);
  rules::SetFriendMessageLamp(port, 2);
  const base::ButtonColours grey{{192, 192, 192}, {192, 192, 192}, {192, 192, 192}};
  EXPECT_EQ(port.GetButtonColours(base::Controls::超级按钮_灯_群组消息), grey);
  EXPECT_EQ(port.GetButtonColours(base::Controls::超级按钮_灯_好友消息), grey);
  const auto calls = port.Calls();
  EXPECT_EQ(calls[calls.size() - 3].text, "无群消息");
  EXPECT_EQ(calls.back().text, "无好友消息");
}

}  // namespace
