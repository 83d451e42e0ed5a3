#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "friend_rules_fixture.h"

namespace {

namespace fake = testing_support::fake_send;

using rules_testing::FriendRulesFixture;

class FriendIntakeTest : public FriendRulesFixture {
 protected:
  FriendIntakeTest() {
    // Answers every non-empty text of every friend.
    AddFriendRule({"全部好友", "", "模糊", "文本", "收到", "固定", ""});
  }

  // Whether the friend lamp was lit since call `from`, and the red-packet banner text shown.
  std::pair<bool, std::string> LampAndBanner(std::size_t from) const {
    bool lamp = false;
    std::string banner;
    const auto calls = port.Calls();
    for (std::size_t i = from; i < calls.size(); ++i) {
      if (calls[i].control == base::Controls::超级按钮_灯_好友消息 && calls[i].what == "SetHint") {
        lamp = true;
        EXPECT_EQ(calls[i].text, "新好友消息");
      }
      if (calls[i].control == base::Controls::标签_帐户提示 && calls[i].what == "SetText" &&
          calls[i].text.starts_with("天啊"))
        banner = calls[i].text;
    }
    return {lamp, banner};
  }
};

// What one private message becomes: its row, the lamp, the banner and the auto-reply. The user is
// told by user name, so a friend who calls himself 我 is answered and the user's own messages from
// the phone are not; a text beginning with "#" is a chat command and never auto-answered.
TEST_F(FriendIntakeTest, MessageIsListedAndAnsweredByWhoSentIt) {
  struct Case {
    const char* name;
    std::string sender, receiver, text, marker;
    std::string sender_name, receiver_name;  // columns 1 and 2
    bool lamp;
    std::string banner;
    bool answered;  // "收到" went back to the sender
  };
  const Case cases[] = {
      {"incoming", "@f1", "@me", "你好", "", "小明", "我", true, "", true},
      {"own from the phone", "@me", "@f1", "你好", "", "我", "小明", false, "", false},
      {"own red packet", "@me", "@f1", "红包", "红包", "我", "小明", false, "", false},
      {"friend named 我", "@wo", "@me", "你好", "", "我", "我", true, "", true},
      {"chat command", "@f1", "@me", "#你好", "", "小明", "我", true, "", false},
      {"own chat command", "@me", "@f2", "#你好", "", "我", "李四", false, "", false},
      {"full-width number sign", "@f1", "@me", "＃你好", "", "小明", "我", true, "", true},
      {"red packet", "@f2", "@me", "收到红包", "红包", "李四", "我", true,
       "天啊！李四 给您发红包啦", true},
      {"unknown user", "@stranger", "@me", "你好", "", "", "我", true, "", true},
      {"to an unknown user", "@me", "@stranger", "你好", "", "我", "", false, "", false},
  };
  int listed = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.ClearRequests();
    const std::size_t calls_before = port.Calls().size();
    const base::RowId id =
        engine.HandleFriendMessage(c.sender, c.receiver, c.text, "12:00:00", "https://m", c.marker);
    WaitForWorkers();
    ++listed;

    const std::optional<base::Row> row = app().tables.超级列表框_好友_聊天消息.GetRowById(id);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->cells,
              (std::vector<std::string>{std::to_string(listed), c.sender_name, c.receiver_name,
                                        c.text, "12:00:00", c.sender, "https://m", "", ""}));
    const auto [lamp, banner] = LampAndBanner(calls_before);
    EXPECT_EQ(lamp, c.lamp);
    EXPECT_EQ(banner, c.banner);
    if (c.lamp)
      EXPECT_EQ(port.GetButtonColours(base::Controls::超级按钮_灯_好友消息),
                (base::ButtonColours{{255, 80, 128}, {255, 80, 128}, {255, 80, 128}}));
    EXPECT_EQ(SentTexts(c.sender),
              c.answered ? std::vector<std::string>{"收到"} : std::vector<std::string>{});
    EXPECT_EQ(server.RequestsTo(fake::kSendMsgPath).size(), c.answered ? 1u : 0u);
  }
}

// While the chat window is open every friend message goes to the top of its list, whichever chat
// it shows; closed, nothing is added.
TEST_F(FriendIntakeTest, OpenChatWindowShowsFriendMessagesNewestFirst) {
  base::Table& chat = app().tables.超级列表框_聊天内容;
  (void)engine.HandleFriendMessage("@f1", "@me", "#before", "10:00:00", "", "");
  EXPECT_EQ(chat.RowCount(), 0);
  app().state.ChatWindowExists = 1;
  (void)engine.HandleFriendMessage("@f1", "@me", "#one", "10:00:01", "", "");
  (void)engine.HandleFriendMessage("@me", "@f2", "#two", "10:00:02", "", "");
  ASSERT_EQ(chat.RowCount(), 2);
  EXPECT_EQ(chat.GetRow(0)->cells,
            (std::vector<std::string>{"2", "我", "#two", "成功", "10:00:02"}));
  EXPECT_EQ(chat.GetRow(1)->cells,
            (std::vector<std::string>{"1", "小明", "#one", "成功", "10:00:01"}));
}

}  // namespace
