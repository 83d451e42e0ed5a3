/*
 * Checks how a batch of received sync messages is routed to the rule engine's intake methods by
 * comparing the recorded calls against a table of cases. Each case runs on a signed-in fixture
 * whose group table already lists @@g1 and whose fake service knows @@g2. Column 3 of that table
 * and the contact requests show when a missing group gets listed. One SeenMessageIds is shared by
 * all dispatches within a test, which is how repeated message ids are dropped. Further tests cover
 * group lookups within one reply, the bounded id memory, and cutting the raw elements of a JSON
 * array out of a reply.
 */
#include "webclient/sync_dispatch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/time_util.h"
#include "support/fake_wechat_sync.h"
#include "support/web_test_fixture.h"
#include "webclient/reply_elements.h"

namespace {

namespace fake = testing_support::fake_sync;
using Call = testing_support::RecordingRuleEngine::Call;

// Every message carries this creation time. Expected calls name it as "{time}", and Fill turns
// that into base::FormatMessageTime's rendering of it.
constexpr char kTime[] = "1480918989";

// A message id of its own for every message made without one, as the service gives them.
std::string NextMessageId() {
  // The counter lives across all calls, so each default id differs from every other. A message
  // given an explicit id never evaluates the default argument and does not advance the counter.
  static int made = 0;
  return std::to_string(6280453512781446290ull + static_cast<unsigned>(++made));
}

// Fields go in the order ReceivedMessage declares them, and every message is stamped with kTime. A
// fresh default id keeps the duplicate filter from dropping cases that share the same text.
webclient::ReceivedMessage Message(std::string from, std::string to, std::string type,
                                   std::string content, std::string id = NextMessageId()) {
  return {std::move(from),    std::move(to), std::move(type),
          std::move(content), kTime,         std::move(id)};
}

// One row of the dispatch table: the messages handed to DispatchMessages and what the engine and
// the group table must show afterwards.
struct DispatchCase {
  std::string name;
  std::vector<webclient::ReceivedMessage> messages;
  // Calls expected, with "{time}" for the shown time and "{host}" for the session host.
  std::vector<Call> calls;
  // User names column 3 of the group table holds afterwards.
  std::vector<std::string> listed_groups = {"@@g1"};
  // The messages of an earlier reply of the same session, dispatched first (their calls lead
  // `calls`).
  std::vector<webclient::ReceivedMessage> earlier = {};
};

// Cases rely on the fixture: @@g1 is already in the group table, @@g2 is known to the fake
// service, and @me is the signed-in user. The test checks that a contact request was sent exactly
// when listed_groups has more than one entry. For example,
// GroupMessageFromAnUnlistedGroupListsItFirst expects two listed groups and therefore at least one
// contact request.
std::vector<DispatchCase> Cases() {
  return {
      {"FriendText",
       {Message("@friend", "@me", "1", "你好")},
       {{"HandleFriendMessage", "@friend", "@me", "你好", "{time}", ""}}},
      {"GroupTextIsSplitIntoSenderAndText",
       {Message("@@g1", "@me", "1", "@member:<br/>hello")},
       {{"HandleGroupMessage", "@member", "@@g1", "hello", "{time}", ""}}},
      {"OnlyTheSenderPrefixIsCut",
       {Message("@@g1", "@me", "1", "@member:<br/>通知:<br/>明天开会")},
       {{"HandleGroupMessage", "@member", "@@g1", "通知:<br/>明天开会", "{time}", ""}}},
      {"OwnMessageFromThePhoneKeepsTheUserAsSender",
       {Message("@me", "@@g1", "1", "大家好:<br/>不拆")},
       {{"HandleGroupMessage", "@me", "@@g1", "大家好:<br/>不拆", "{time}", ""}}},
      {"GroupPictureCarriesItsAddress",
       {Message("@@g1", "@me", "3", "@member:<br/>&lt;img/&gt;", "42")},
       {{"HandleGroupMessage", "@member", "@@g1", "图片消息，在手机上查看", "{time}",
         "https://{host}/cgi-bin/mmwebwx-bin/webwxgetmsgimg?&MsgID=42&skey=%40crypt_skey"
         "&type=slave"}}},
      {"FriendVoice",
       {Message("@friend", "@me", "34", "", "43")},
       {{"HandleFriendMessage", "@friend", "@me", "语音消息，在手机上查看", "{time}",
         "https://{host}/cgi-bin/mmwebwx-bin/webwxgetvoice?msgid=43&skey=%40crypt_skey"}}},
      {"FriendSticker",
       {Message("@friend", "@me", "47", "", "44")},
       {{"HandleFriendMessage", "@friend", "@me", "奇怪表情，在手机上查看", "{time}",
         "https://{host}/cgi-bin/mmwebwx-bin/webwxgetmsgimg?&MsgID=44&skey=%40crypt_skey"
         "&type=slave"}}},
      {"GroupVideo",
       {Message("@@g1", "@me", "62", "@member:<br/>", "45")},
       {{"HandleGroupMessage", "@member", "@@g1", "小视频，在手机上查看", "{time}",
         "https://{host}/cgi-bin/mmwebwx-bin/webwxgetvideo?msgid=45&skey=%40crypt_skey"
         "&type=flv"}}},
      {"Transfer",
       {Message("@friend", "@me", "49", "收到转账0.01元")},
       {{"HandleTransferMessage", "@friend", "@me", "收到转账0.01元", "{time}"}}},
      {"System",
       {Message("@@g1", "@me", "10000", "\"某人\"邀请\"新人\"加入了群聊")},
       {{"HandleSystemMessage", "@@g1", "@me", "\"某人\"邀请\"新人\"加入了群聊", "{time}",
         "{reply}"}}},
      {"Type51ForAnUnlistedGroupListsIt", {Message("@me", "@@g2", "51", "")}, {}, {"@@g1", "@@g2"}},
      {"Type51ForAListedGroupChangesNothing", {Message("@me", "@@g1", "51", "")}, {}},
      {"Type51ForAPersonDoesNothing", {Message("@me", "@friend", "51", "")}, {}},
      {"UnlistedTypeIsNotDispatched",
       {Message("@friend", "@me", "1", "先"), Message("@friend", "@me", "42", "名片")},
       {{"HandleFriendMessage", "@friend", "@me", "先", "{time}", ""}}},
      {"GroupMessageFromAnUnlistedGroupListsItFirst",
       {Message("@@g2", "@me", "1", "@member:<br/>hi")},
       {{"HandleGroupMessage", "@member", "@@g2", "hi", "{time}", ""}},
       {"@@g1", "@@g2"}},
      // The service delivers a message again: it starts no second sale, reply or removal.
      {"ATransferOfAnEarlierReplyIsHandedOverOnce",
       {Message("@friend", "@me", "49", "收到转账0.01元", "77"),
        Message("@friend", "@me", "1", "到了吗", "78")},
       {{"HandleTransferMessage", "@friend", "@me", "收到转账0.01元", "{time}"},
        {"HandleFriendMessage", "@friend", "@me", "到了吗", "{time}", ""}},
       {"@@g1"},
       {Message("@friend", "@me", "49", "收到转账0.01元", "77")}},
      {"AnIdTwiceInOneReplyIsHandedOverOnce",
       {Message("@@g1", "@me", "10000", "\"某人\"邀请\"新人\"加入了群聊", "79"),
        Message("@@g1", "@me", "10000", "\"某人\"邀请\"新人\"加入了群聊", "79")},
       {{"HandleSystemMessage", "@@g1", "@me", "\"某人\"邀请\"新人\"加入了群聊", "{time}",
         "{reply}"}}},
  };
}

std::string Fill(std::string text, const std::string& host, const std::string& reply) {
  for (const auto& [mark, value] :
       {std::pair<std::string, std::string>{"{time}", base::FormatMessageTime(kTime)},
        {"{host}", host},
        {"{reply}", reply}}) {
    const std::size_t at = text.find(mark);
    if (at != std::string::npos) text.replace(at, mark.size(), value);
  }
  return text;
}

class SyncDispatchTest : public ::testing::TestWithParam<DispatchCase>,
                         public testing_support::WebTestFixture {};

TEST_P(SyncDispatchTest, HandsEachMessageToItsIntake) {
  const DispatchCase& c = GetParam();
  SignIn();
  // Only @@g2 is served by the contact lookup, with one member, so a message from any other
  // unlisted group finds nothing.
  fake::FakeWeChatSync(server).ServeContacts(
      {{"@@g2", "新群", fake::HeadImgUrlWithSeq("@@g2", "778"), "1", {{"@m1", "一号"}}}});
  // The row places @@g1 in column 3, the cell the test later collects to see which groups are
  // listed.
  app().tables.超级列表框_群列表.AppendRow({"1", "老群", "3", "@@g1", "777"});
  webclient::WebClient client{app(), rules};
  // This reply text is handed along with the messages. The system message cases expect it back as
  // their last argument through "{reply}".
  const std::string reply = "{\"AddMsgList\": []}";

  // Shared by the earlier and the current dispatch, so an id already handed over in the earlier
  // batch is skipped in the second.
  webclient::SeenMessageIds seen;
  if (!c.earlier.empty()) webclient::DispatchMessages(client, c.earlier, reply, seen);
  webclient::DispatchMessages(client, c.messages, reply, seen);

  std::vector<Call> expected;
  for (Call call : c.calls) {
    // Every argument of every expected call is filled, so a mark may appear in any position.
    for (std::string& argument : call) argument = Fill(argument, hosts().main_web, reply);
    expected.push_back(call);
  }
  EXPECT_EQ(rules.Calls(), expected);
  std::vector<std::string> listed;
  for (const base::Row& row : app().tables.超级列表框_群列表.GetAllRows())
    listed.push_back(row.cells[3]);
  EXPECT_EQ(listed, c.listed_groups);
  // Only a group that was missing is asked for.
  EXPECT_EQ(server.RequestsTo(fake::kBatchGetContactPath).empty(), c.listed_groups.size() == 1);
}

// The case name becomes the test name, so names must be unique and made of letters, digits and
// underscores only.
INSTANTIATE_TEST_SUITE_P(Table, SyncDispatchTest, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return info.param.name; });

class SyncDispatchGroupsTest : public ::testing::Test, public testing_support::WebTestFixture {};

// Within one reply a missing group is asked for until it is listed, and not after.
TEST_F(SyncDispatchGroupsTest, AMissingGroupIsAskedForUntilListed) {
  SignIn();
  // Here the group table starts empty: @@g2 can be found and @@gone cannot.
  fake::FakeWeChatSync(server).ServeContacts(
      {{"@@g2", "新群", fake::HeadImgUrlWithSeq("@@g2", "778"), "1", {{"@m1", "一号"}}}});
  webclient::WebClient client{app(), rules};
  // The first message lists @@g2, so the type 51 message and the third message find it listed and
  // ask nothing more. Both @@gone messages ask, because a failed lookup leaves the group unlisted.
  const std::vector<webclient::ReceivedMessage> messages = {
      Message("@@g2", "@me", "1", "@m1:<br/>一"), Message("@me", "@@g2", "51", ""),
      Message("@@g2", "@me", "1", "@m1:<br/>二"),
      // The service knows no such group: each of its messages asks again.
      Message("@@gone", "@me", "1", "@m1:<br/>三"), Message("@@gone", "@me", "1", "@m1:<br/>四")};

  webclient::SeenMessageIds seen;
  // All five messages pass through one call. Four are group texts, and each reaches the engine
  // whether or not its group could be listed, which gives the count of 4 below.
  webclient::DispatchMessages(client, messages, "{\"AddMsgList\": []}", seen);

  // Contact record requests for each group (listing a group asks for its members too).
  const auto asked_for = [&](const std::string& group) {
    // A request counts only if its body names the group with an empty EncryChatRoomId right after
    // it.
    int count = 0;
    for (const auto& request : server.RequestsTo(fake::kBatchGetContactPath))
      count += request.body.find("\"UserName\":\"" + group + "\",\"EncryChatRoomId\":\"\"") !=
               std::string::npos;
    return count;
  };
  EXPECT_EQ(asked_for("@@g2"), 1);
  EXPECT_EQ(asked_for("@@gone"), 2);
  ASSERT_EQ(app().tables.超级列表框_群列表.GetAllRows().size(), 1u);
  EXPECT_EQ(app().tables.超级列表框_群列表.GetAllRows()[0].cells[3], "@@g2");
  EXPECT_EQ(rules.Calls().size(), 4u);
}

// The service does not answer for the unlisted group: nothing is listed, and the group list is
// not read again from webwxinit (which would list every group a second time).
TEST_F(SyncDispatchGroupsTest, AFailedContactRequestListsNothing) {
  SignIn();
  fake::FakeWeChatSync sync(server);
  // Read, this init data would list both groups; the test checks that it is never requested.
  sync.ServeWebwxinit({{"@@g1", "老群", fake::HeadImgUrlWithSeq("@@g1", "777"), "1", {}},
                       {"@@g2", "新群", fake::HeadImgUrlWithSeq("@@g2", "778"), "1", {}}});
  // Every contact lookup answers with status 500 and an empty body.
  server.Reply(fake::kBatchGetContactPath, {.status = 500, .body = ""});
  app().tables.超级列表框_群列表.AppendRow({"1", "老群", "3", "@@g1", "777"});
  webclient::WebClient client{app(), rules};

  webclient::SeenMessageIds seen;
  webclient::DispatchMessages(client, {Message("@@g2", "@me", "1", "@m1:<br/>一")},
                              "{\"AddMsgList\": []}", seen);

  EXPECT_EQ(server.RequestsTo(fake::kBatchGetContactPath).size(), 1u);
  EXPECT_TRUE(server.RequestsTo(fake::kWebwxinitPath).empty());
  ASSERT_EQ(app().tables.超级列表框_群列表.GetAllRows().size(), 1u);
  EXPECT_EQ(app().tables.超级列表框_群列表.GetAllRows()[0].cells[3], "@@g1");
  // The message still reaches the engine even though its group could not be listed.
  EXPECT_EQ(rules.Names(), std::vector<std::string>{"HandleGroupMessage"});
}

// The memory keeps the latest ids only: an old one is forgotten once newer ones fill it.
TEST(SeenMessageIdsTest, KeepsTheLatestIds) {
  // Holds two ids. Remember returns true for an id it does not hold and stores it, pushing out the
  // oldest once two are held. Trace: after 1 and 2 it holds {1,2}; 3 forgets 1, giving {2,3}; 1
  // again forgets 2, giving {3,1}, so 2 counts as new once more.
  webclient::SeenMessageIds seen(2);
  EXPECT_TRUE(seen.Remember("1"));
  EXPECT_TRUE(seen.Remember("2"));
  EXPECT_FALSE(seen.Remember("1"));
  EXPECT_TRUE(seen.Remember("3"));  // forgets "1"
  EXPECT_FALSE(seen.Remember("2"));
  EXPECT_FALSE(seen.Remember("3"));
  EXPECT_TRUE(seen.Remember("1"));  // forgets "2"
  EXPECT_TRUE(seen.Remember("2"));
  // An empty id is never taken as seen, so it is reported new each time.
  EXPECT_TRUE(seen.Remember(""));
  EXPECT_TRUE(seen.Remember(""));
}

TEST(ReplyElementsTest, CutsEachElementAsItStands) {
  // Content holds braces, brackets, an escaped quote and an escaped backslash inside a string, and
  // the cutter must not count any of them as structure.
  const std::string first = "{\n\"MsgType\": 1,\n\"Content\": \"a } ] { [ \\\" \\\\\"\n}";
  const std::string second = "{\"MsgType\":  37 , \"Content\": \"\\u2005x\\/y\"}";
  // The Note value contains the text "AddMsgList": [ inside an escaped string, and the cutter must
  // find the real key, not this one.
  const std::string reply =
      "{\n\"BaseResponse\": {\n\"Ret\": 0\n},\n\"Note\": \"\\\"AddMsgList\\\": [\",\n"
      "\"AddMsgList\": [" +
      first + "\n,  " + second + "\n],\n\"SyncKey\": {}\n}";
  // Each view must equal the element text exactly as written, spacing and escapes included,
  // without the separating comma and whitespace.
  const std::vector<std::string_view> elements = webclient::CutArrayElements(reply, "AddMsgList");
  ASSERT_EQ(elements.size(), 2u);
  EXPECT_EQ(elements[0], first);
  EXPECT_EQ(elements[1], second);
  // A missing key and text that is not JSON both yield no elements rather than an error.
  EXPECT_TRUE(webclient::CutArrayElements(reply, "Missing").empty());
  EXPECT_TRUE(webclient::CutArrayElements("not json", "AddMsgList").empty());
  // A reply cut off in the middle gives the elements that were whole.
  EXPECT_EQ(
      webclient::CutArrayElements(reply.substr(0, reply.find(second) + 10), "AddMsgList").size(),
      1u);
}

}  // namespace
