#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "rules/friend_rules_fixture.h"
#include "rules/intake_display.h"
#include "ui/core/chat_opening.h"
#include "ui/core/chat_window_sends.h"

namespace {

namespace fake = testing_support::fake_send;
using testing_support::RecordedRequest;
using testing_support::ScriptedReply;

std::vector<std::string> Cells(const base::Table& table, int row) {
  const std::optional<base::Row> found = table.GetRow(row);
  return found ? found->cells : std::vector<std::string>{};
}

// The chat window's sends against a fake service that takes only what the web interface would:
// POSTs to the session host with a JSON message for one receiver, an upload to the file host that
// carries the picture, and a picture message naming the uploaded media.
class ChatWindowTest : public rules_testing::FriendRulesFixture {
 protected:
  ChatWindowTest() {
    std::ofstream(picture_, std::ios::binary) << std::string("\x89PNG\r\n\x1a\nbody", 12);
    server.Handle(fake::kSendMsgPath, [this](const RecordedRequest& request) {
      const auto body = nlohmann::json::parse(request.body, nullptr, false);
      const bool valid = request.method == "POST" && request.host == "wx.localhost" &&
                         body.is_object() && body["Msg"]["Type"] == 1 &&
                         body["Msg"]["ToUserName"].is_string() &&
                         body["Msg"]["Content"].is_string();
      // A held send waits here until the test lets it go (bounded, so a fault cannot hang).
      if (hold_next_.exchange(false)) (void)release_.wait_for(std::chrono::seconds(10));
      return Reply(valid);
    });
    server.Handle(fake::kUploadPath, [this](const RecordedRequest& request) {
      const bool valid = request.method == "POST" && request.host == "file.wx.localhost" &&
                         request.body.find("\x89PNG\r\n\x1a\nbody") != std::string::npos;
      ScriptedReply reply;
      reply.body = valid ? fake::UploadText("@crypt_m1") : fake::UploadText("", 1);
      return reply;
    });
    server.Handle(fake::kSendMsgImgPath, [this](const RecordedRequest& request) {
      const auto body = nlohmann::json::parse(request.body, nullptr, false);
      if (hold_next_.exchange(false)) (void)release_.wait_for(std::chrono::seconds(10));
      return Reply(request.method == "POST" && request.host == "wx.localhost" && body.is_object() &&
                   body["Msg"]["MediaId"] == "@crypt_m1");
    });
  }

  ScriptedReply Reply(bool valid) {
    ScriptedReply reply;
    reply.body = fake::SendMsgText(valid && !fail_ ? 0 : 1);
    return reply;
  }
  void Release() {
    if (!released_.exchange(true)) release_promise_.set_value();
  }
  ~ChatWindowTest() override { Release(); }

  void Chat(const std::string& user_name, const std::string& name, int mode) {
    chat->Update([&](ui::ChatValues& values) {
      values.ChatPartnerUserName = user_name;
      values.ChatPartnerName = name;
      values.ChatMode = mode;
    });
  }

  // The texts the service received, each as "receiver: text".
  std::vector<std::string> Received() const {
    std::vector<std::string> texts;
    for (const auto& request : server.RequestsTo(fake::kSendMsgPath)) {
      const nlohmann::json body = nlohmann::json::parse(request.body);
      texts.push_back(body["Msg"]["ToUserName"].get<std::string>() + ": " +
                      body["Msg"]["Content"].get<std::string>());
    }
    return texts;
  }

  webclient::WebClient client = engine.Client();
  std::shared_ptr<ui::ChatState> chat = std::make_shared<ui::ChatState>();
  std::shared_ptr<ui::ChatWindowLife> window = std::make_shared<ui::ChatWindowLife>(app(), chat);
  std::filesystem::path picture_ = dir() / "图片.png";
  std::atomic<bool> fail_{false};
  std::atomic<bool> released_{false};
  std::atomic<bool> hold_next_{false};
  std::promise<void> release_promise_;
  std::shared_future<void> release_ = release_promise_.get_future().share();
};

TEST(FormatNowAsText, WritesNumbersWithoutLeadingZeros) {
  EXPECT_EQ(ui::FormatAsText({2024, 1, 5, 9, 5, 7}), "2024-1-5 9:5:7");
  EXPECT_EQ(ui::FormatAsText({2026, 12, 31, 23, 59, 0}), "2026-12-31 23:59:0");
  EXPECT_TRUE(std::regex_match(ui::FormatNowAsText(),
                               std::regex(R"(\d{4}-[1-9]\d?-[1-9]\d? \d{1,2}:\d{1,2}:\d{1,2})")));
}

// Every opener, on a row that names nobody, the user himself or a partner. A refusal says why
// and leaves the chat as it was; an accepted row replaces partner, name and mode together.
TEST_F(ChatWindowTest, OpenersTakeThePartnerOfTheSelectedRowOrSayWhyNot) {
  base::Tables& t = app().tables;
  t.超级列表框_好友_列表_名单.AppendRow({"1", "小明", "", "", "", "", "", "@f1"});
  t.超级列表框_好友_列表_名单.AppendRow({"2", "无名", "", "", "", "", "", ""});
  t.超级列表框_群列表.AppendRow({"2", "茶话会", "9", "@@g2"});  // below the fixture's 读书会
  t.超级列表框_好友_聊天消息.AppendRow({"1", "小明", "我", "hi", "", "@f1"});
  t.超级列表框_好友_聊天消息.AppendRow({"2", "我", "小明", "hi", "", "@me"});
  t.超级列表框_好友_聊天消息.AppendRow({"3", "", "小明", "hi", "", "@me"});
  t.超级列表框_好友_监控_验证消息.AppendRow({"1", "请求人甲", "", "", "", "", "", "@r1"});
  t.超级列表框_转帐_实时消息.AppendRow({"1", "收入", "我", "小明", "1", "x", "", "", "@f1"});
  t.超级列表框_转帐_实时消息.AppendRow({"2", "支出", "小明", "我", "1", "x", "", "", "@f1"});
  t.超级列表框_转帐_实时消息.AppendRow({"3", "收入", "我", "", "1", "x", "", "", "@me"});

  const std::string no_friend(ui::kNoFriendChosenText), nobody(ui::kNobodyChosenText),
      no_group(ui::kNoGroupChosenText), self(ui::kChatWithSelfText);
  struct Case {
    const char* name;
    ui::ChatOpener opener;
    int row;
    std::string refusal;  // empty: accepted
    std::string user_name, partner_name;
    int mode;
  };
  const Case cases[] = {
      {"friend list, none selected", ui::kFriendListChat, -1, no_friend},
      {"friend list, no user name", ui::kFriendListChat, 1, no_friend},
      {"friend list", ui::kFriendListChat, 0, "", "@f1", "小明", 1},
      {"friend button, none selected", ui::kFriendListChatButton, -1, nobody},
      {"friend button", ui::kFriendListChatButton, 0, "", "@f1", "小明", 1},
      {"group list, none selected", ui::kGroupListChat, -1, no_group},
      {"group list", ui::kGroupListChat, 1, "", "@@g2", "茶话会", 2},
      {"friend messages, none selected", ui::kFriendMessageChat, -1, no_friend},
      {"friend messages", ui::kFriendMessageChat, 0, "", "@f1", "小明", 1},
      {"friend messages, own by 我", ui::kFriendMessageChat, 1, self},
      {"friend messages, own by user name", ui::kFriendMessageChat, 2, self},
      {"requests, none selected", ui::kFriendRequestChat, -1, nobody},
      {"requests", ui::kFriendRequestChat, 0, "", "@r1", "请求人甲", 1},
      {"payee, none selected", ui::OpenChatWithTransferPartner(2), -1, no_friend},
      {"payee is 我", ui::OpenChatWithTransferPartner(2), 0, self},
      {"payee", ui::OpenChatWithTransferPartner(2), 1, "", "@f1", "小明", 1},
      {"payer, none selected", ui::OpenChatWithTransferPartner(3), -1, no_friend},
      {"payer", ui::OpenChatWithTransferPartner(3), 0, "", "@f1", "小明", 1},
      {"payer is 我", ui::OpenChatWithTransferPartner(3), 1, self},
      {"payer by own user name", ui::OpenChatWithTransferPartner(3), 2, self},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Chat("@before", "之前", 2);
    const std::size_t from = port.Calls().size();
    const bool taken = ui::TakeChatPartner(app(), *chat, c.opener, c.row);
    const ui::ChatValues now = chat->Get();
    std::vector<std::string> calls;
    const auto all = port.Calls();
    for (std::size_t i = from; i < all.size(); ++i)
      calls.push_back(all[i].what + " " + all[i].control + " " + all[i].text);
    if (c.refusal.empty()) {
      EXPECT_TRUE(taken);
      EXPECT_EQ(now.ChatPartnerUserName, c.user_name);
      EXPECT_EQ(now.ChatPartnerName, c.partner_name);
      EXPECT_EQ(now.ChatMode, c.mode);
      EXPECT_TRUE(calls.empty());
    } else {
      EXPECT_FALSE(taken);
      EXPECT_EQ(now.ChatPartnerUserName, "@before");
      EXPECT_EQ(now.ChatPartnerName, "之前");
      EXPECT_EQ(now.ChatMode, 2);
      EXPECT_EQ(calls,
                (std::vector<std::string>{"SetText 标签_提示 " + c.refusal, "Flash 标签_提示 "}));
    }
  }
  EXPECT_EQ(ui::ChatTitle(1, "小明"), "正在与好友 小明 聊天中...");
  EXPECT_EQ(ui::ChatTitle(2, "茶话会"), "正在 茶话会 群里聊天中...");
}

// The text reaches the partner as typed; the user's row goes on top of the conversation with the
// next number, and into the real-time list of the chat's kind, which no rule answers.
TEST_F(ChatWindowTest, SentTextIsListedInTheConversationAndTheRealTimeList) {
  // A rule that would answer the text if the row were an incoming message.
  app().tables.超级列表框_群组_回复规则.AppendRow(
      {"", "读书会", "引号", "模糊", "文本", "自动回复", "固定", "@@g1", "7001"}, 1);
  AddFriendRule({"全部好友", "", "模糊", "文本", "收到", "固定", ""});
  rules::AppendChatContentRow(app(), "小明", "早", "成功", "2024-1-5 9:5:7");
  const std::string text = "引号\"和\\反斜杠\r\n第二行";
  struct Case {
    const char* name;
    std::string user_name, partner_name;
    int mode;
    base::Table& list;
  };
  base::Tables& t = app().tables;
  const Case cases[] = {{"friend", "@f1", "小明", 1, t.超级列表框_好友_聊天消息},
                        {"group", "@@g1", "读书会", 2, t.超级列表框_群组_实时消息}};
  int conversation = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Chat(c.user_name, c.partner_name, c.mode);
    EXPECT_EQ(ui::SendChatWindowText(client, chat->Get(), text, *window), "成功！");
    ++conversation;
    const std::vector<std::string> top = Cells(t.超级列表框_聊天内容, 0);
    ASSERT_EQ(top.size(), 5u);
    EXPECT_EQ(top[0], std::to_string(conversation));
    EXPECT_EQ((std::vector<std::string>{top[1], top[2], top[3]}),
              (std::vector<std::string>{"我", text, "成功！"}));
    EXPECT_TRUE(
        std::regex_match(top[4], std::regex(R"(\d{4}-\d{1,2}-\d{1,2} \d{1,2}:\d{1,2}:\d{1,2})")));
    ASSERT_EQ(c.list.RowCount(), 1);
    const std::vector<std::string> row = Cells(c.list, 0);
    EXPECT_EQ((std::vector<std::string>(row.begin(), row.begin() + 6)),
              (std::vector<std::string>{"1", "我", c.partner_name, text, top[4], c.user_name}));
    for (std::size_t i = 6; i < row.size(); ++i) EXPECT_EQ(row[i], "") << i;
  }
  WaitForWorkers();
  EXPECT_EQ(Received(), (std::vector<std::string>{"@f1: " + text, "@@g1: " + text}));
  EXPECT_EQ(t.超级列表框_聊天内容.RowCount(), 3);
}

TEST_F(ChatWindowTest, FailedTextIsListedAsFailedOnlyInTheConversation) {
  fail_ = true;
  Chat("@f1", "小明", 1);
  EXPECT_EQ(ui::SendChatWindowText(client, chat->Get(), "你好", *window), "失败！");
  EXPECT_EQ(Cells(app().tables.超级列表框_聊天内容, 0)[3], "失败！");
  EXPECT_EQ(app().tables.超级列表框_好友_聊天消息.RowCount(), 0);
}

// A picture goes up to the file host, then to the partner; a sent picture is given up (unless
// another was chosen meanwhile), a failed one stays for another try, and none sends nothing.
TEST_F(ChatWindowTest, PictureIsUploadedThenSentAndGivenUpOnlyWhenSent) {
  const std::string path = picture_.string();
  struct Case {
    const char* name;
    std::string chosen;
    bool fail;
    std::string chosen_meanwhile;  // empty: none
    std::string result, left_chosen;
    std::size_t sends;  // picture messages the service has received by then
  };
  const Case cases[] = {
      {"sent", path, false, "", "成功！", "", 1},
      {"failed", path, true, "", "失败！", path, 2},
      {"another chosen meanwhile", path, false, "/b.png", "成功！", "/b.png", 3},
      {"none chosen", "", false, "", "", "", 3},
  };
  Chat("@f1", "小明", 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fail_ = c.fail;
    chat->Update([&](ui::ChatValues& values) { values.ChatPicturePath = c.chosen; });
    const ui::ChatValues at_click = chat->Get();
    if (!c.chosen_meanwhile.empty())
      chat->Update([&](ui::ChatValues& values) { values.ChatPicturePath = c.chosen_meanwhile; });
    const int rows = app().tables.超级列表框_聊天内容.RowCount();
    EXPECT_EQ(ui::SendChatWindowPicture(client, at_click, *window), c.result);
    EXPECT_EQ(chat->Get().ChatPicturePath, c.left_chosen);
    EXPECT_EQ(server.RequestsTo(fake::kSendMsgImgPath).size(), c.sends);
    EXPECT_EQ(server.RequestsTo(fake::kUploadPath).size(), c.sends);
    if (c.result.empty()) {
      EXPECT_EQ(app().tables.超级列表框_聊天内容.RowCount(), rows);
    } else {
      const std::vector<std::string> top = Cells(app().tables.超级列表框_聊天内容, 0);
      EXPECT_EQ((std::vector<std::string>{top[1], top[2], top[3]}),
                (std::vector<std::string>{"我", path, c.result}));
    }
  }
  // Each picture message followed its own upload.
  const auto requests = server.Requests();
  std::vector<std::string> order;
  for (const auto& request : requests) order.push_back(request.path);
  EXPECT_EQ(order, (std::vector<std::string>{fake::kUploadPath, fake::kSendMsgImgPath,
                                             fake::kUploadPath, fake::kSendMsgImgPath,
                                             fake::kUploadPath, fake::kSendMsgImgPath}));
  EXPECT_EQ(app().tables.超级列表框_好友_聊天消息.RowCount(), 0);
}

// The main and chat windows go while a picture is on its way: the send still ends, gives up its
// picture in the chat state it shares with them, and that state goes with the send.
TEST_F(ChatWindowTest, APictureSendOutlivesItsWindows) {
  Chat("@f1", "小明", 1);
  chat->Update([&](ui::ChatValues& values) { values.ChatPicturePath = picture_.string(); });
  hold_next_ = true;
  std::atomic<bool> sent{false};
  ASSERT_NE(ui::SendChatWindowPictureThread(
                client, window, [&sent](const std::string& result) { sent = result == "成功！"; }),
            0u);
  ASSERT_TRUE(server.WaitForRequests(2));  // the upload, then the held picture message
  const std::weak_ptr<ui::ChatState> shared = chat;
  window->Close();
  window.reset();
  chat.reset();
  Release();
  WaitForWorkers();
  EXPECT_TRUE(sent);
  EXPECT_TRUE(shared.expired());
}

// The chat is re-targeted while a send waits for the service: that send's rows keep the partner
// of its click, and the next send goes to the new partner.
TEST_F(ChatWindowTest, SendKeepsThePartnerOfItsClick) {
  base::Tables& t = app().tables;
  t.超级列表框_好友_列表_名单.AppendRow({"1", "小明", "", "", "", "", "", "@f1"});
  t.超级列表框_好友_列表_名单.AppendRow({"2", "李四", "", "", "", "", "", "@f2"});
  ASSERT_TRUE(ui::TakeChatPartner(app(), *chat, ui::kFriendListChat, 0));
  hold_next_ = true;
  std::atomic<int> done{0};
  const auto count = [&done](const std::string&) { ++done; };
  ASSERT_NE(ui::SendChatWindowTextThread(client, "第一句", window, count), 0u);
  ASSERT_TRUE(server.WaitForRequests(1));
  ASSERT_TRUE(ui::TakeChatPartner(app(), *chat, ui::kFriendListChat, 1));
  Release();
  WaitForWorkers();
  ASSERT_NE(ui::SendChatWindowTextThread(client, "第二句", window, count), 0u);
  WaitForWorkers();
  EXPECT_EQ(done.load(), 2);
  EXPECT_EQ(Received(), (std::vector<std::string>{"@f1: 第一句", "@f2: 第二句"}));
  const base::Table& live = t.超级列表框_好友_聊天消息;
  ASSERT_EQ(live.RowCount(), 2);
  EXPECT_EQ((std::vector<std::string>{live.GetCell(0, 2), live.GetCell(0, 3), live.GetCell(0, 5)}),
            (std::vector<std::string>{"小明", "第一句", "@f1"}));
  EXPECT_EQ((std::vector<std::string>{live.GetCell(1, 2), live.GetCell(1, 3), live.GetCell(1, 5)}),
            (std::vector<std::string>{"李四", "第二句", "@f2"}));
}

// Only an open window collects rows: the intakes stop at its close, a send that ends after the
// close adds no conversation row (its real-time row still tells what went), and the next window
// starts empty.
TEST_F(ChatWindowTest, ClosedWindowCollectsNoRows) {
  base::Table& conversation = app().tables.超级列表框_聊天内容;
  Chat("@f1", "小明", 1);
  (void)engine.HandleFriendMessage("@f2", "@me", "打开时", "1", "", "");
  EXPECT_EQ(conversation.RowCount(), 1);

  hold_next_ = true;
  ASSERT_NE(ui::SendChatWindowTextThread(client, "关了才回来", window, {}), 0u);
  ASSERT_TRUE(server.WaitForRequests(1));
  window->Close();
  EXPECT_EQ(app().state.ChatWindowExists.load(), 0);
  (void)engine.HandleFriendMessage("@f2", "@me", "关闭后", "2", "", "");
  Release();
  WaitForWorkers();
  EXPECT_EQ(conversation.RowCount(), 0);
  EXPECT_EQ(app().tables.超级列表框_好友_聊天消息.GetCell(2, 3), "关了才回来");

  conversation.AppendRow({"1", "旧", "旧", "成功", ""});
  ui::ChatWindowLife next(app(), chat);
  EXPECT_EQ(app().state.ChatWindowExists.load(), 1);
  EXPECT_EQ(conversation.RowCount(), 0);
  next.Close();
}

}  // namespace
