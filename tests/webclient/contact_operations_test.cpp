/*
 * Tests webclient's contact operations against a scripted service: adding and removing group
 * members, renaming a group, setting a remark, and sending and accepting friend requests. Each
 * request is checked for its query, its cookie header, its JSON key order and exact compact form,
 * and its BaseRequest from the signed-in session. The group list table is state shared with the
 * operations: removals lower its member count and renames change its name, but only when the
 * service answers ret 0. The rules recorder captures the rename sent to the rule files.
 */
#include "webclient/contact_operations.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <nlohmann/json.hpp>
#include <regex>
#include <thread>

#include "support/fake_wechat_send.h"
#include "support/web_test_fixture.h"

namespace {

using Json = nlohmann::ordered_json;
using testing_support::RecordedRequest;
using testing_support::ScriptedReply;
namespace fake = testing_support::fake_send;

// Holds a quote, a backslash, a CRLF, brace placeholders and a fragment that would close a JSON
// string. Every test expects it back unchanged as a single JSON value.
constexpr char kHostile[] = "a\"b\\c\r\n{ChatRoomName}{UserName}\",\"x\":\"";

// ordered_json keeps keys in their text order, so this lists them as the body wrote them.
std::vector<std::string> Keys(const Json& object) {
  std::vector<std::string> keys;
  for (const auto& item : object.items()) keys.push_back(item.key());
  return keys;
}

// Parsing and dumping again must give the body byte for byte, which requires no spaces, nlohmann's
// escaping and the same key order. The check is an EXPECT, so the caller still gets the parsed
// body.
Json CompactBody(const RecordedRequest& request) {
  const Json body = Json::parse(request.body);
  EXPECT_EQ(body.dump(), request.body);
  return body;
}

// Four keys in this order, with Uin as a number and DeviceID as "e" followed by 15 digits.
void ExpectBaseRequest(const Json& base_request) {
  EXPECT_EQ(Keys(base_request), (std::vector<std::string>{"Uin", "Sid", "Skey", "DeviceID"}));
  EXPECT_EQ(base_request["Uin"], 2100123456u);
  EXPECT_EQ(base_request["Sid"], "sid123");
  EXPECT_EQ(base_request["Skey"], "@crypt_skey");
  EXPECT_TRUE(
      std::regex_match(base_request["DeviceID"].get<std::string>(), std::regex("e[0-9]{15}")));
}

ScriptedReply Answer(std::string body, int status = 200) {
  ScriptedReply reply;
  reply.body = std::move(body);
  reply.status = status;
  return reply;
}

class ContactOperationsTest : public ::testing::Test, public testing_support::WebTestFixture {
 protected:
  // Signs in and sets a known cookie, so each request's Cookie header can be compared exactly, and
  // gives the fake service its scripted replies.
  void SetUp() override {
    SignIn();
    app().http.WxCookies.Set("wxuin=1; mm_lang=zh_CN");
    fake::ScriptAll(server);
  }

  // A group row as the group list writes it: number, name, member count, user name.
  void AddGroup(const std::string& user_name, const std::string& count) {
    // The row number is written after appending, as position plus one, matching the list's own
    // numbering.
    const int row = app().tables.超级列表框_群列表.AppendRow({"1", "群", count, user_name});
    app().tables.超级列表框_群列表.SetCell(row, 0, std::to_string(row + 1));
  }
  // Finds the group's row by its user name in column 3 and returns its member count from column 2.
  std::string GroupCount(const std::string& user_name) {
    base::Table& groups = app().tables.超级列表框_群列表;
    return groups.GetCell(groups.FindRow(user_name, 0, 3), 2);
  }

  webclient::WebClient client{app(), rules};
};

TEST_F(ContactOperationsTest, MemberUpdateBodiesFollowTheMode) {
  struct Case {
    int mode;
    const char* fun;
    const char* list_key;
  };
  // Mode 1 adds; 2 and any other mode, such as 0, remove. The pass_ticket "ticket+1" is sent
  // URL-encoded as "ticket%2B1".
  const Case cases[] = {{1, "addmember", "AddMemberList"},
                        {2, "delmember", "DelMemberList"},
                        {0, "delmember", "DelMemberList"}};
  for (const Case& c : cases) {
    server.ClearRequests();
    EXPECT_EQ(webclient::UpdateChatRoomMember(client, "@member1", "@@group1", c.mode), "成功");
    const auto requests = server.RequestsTo(fake::kUpdateChatRoomPath);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].query, std::string("fun=") + c.fun + "&pass_ticket=ticket%2B1");
    EXPECT_EQ(requests[0].Header("Cookie"), "wxuin=1; mm_lang=zh_CN");
    const Json body = CompactBody(requests[0]);
    EXPECT_EQ(Keys(body), (std::vector<std::string>{c.list_key, "ChatRoomName", "BaseRequest"}));
    EXPECT_EQ(body[c.list_key], "@member1");
    EXPECT_EQ(body["ChatRoomName"], "@@group1");
    ExpectBaseRequest(body["BaseRequest"]);
  }
}

TEST_F(ContactOperationsTest, BuiltMemberBodyKeepsItsPlaceholders) {
  // The template keeps placeholders for the member, the group and the random part of DeviceID,
  // while Sid is already taken from the session.
  const Json body = Json::parse(webclient::BuildChatRoomMemberBody(client));
  EXPECT_EQ(body["DelMemberList"], "{成员标识}");
  EXPECT_EQ(body["ChatRoomName"], "{群标识}");
  EXPECT_EQ(body["BaseRequest"]["DeviceID"], "e{随机数}");
  EXPECT_EQ(body["BaseRequest"]["Sid"], "sid123");
}

TEST_F(ContactOperationsTest, AddFetchesTheNewMembersDetails) {
  // A successful add triggers a contact batch fetch naming both the member and the group.
  EXPECT_EQ(webclient::UpdateChatRoomMember(client, "@member1", "@@group1", 1), "成功");
  const auto details = server.RequestsTo("/cgi-bin/mmwebwx-bin/webwxbatchgetcontact");
  ASSERT_EQ(details.size(), 1u);
  EXPECT_NE(details[0].body.find("@member1"), std::string::npos);
  EXPECT_NE(details[0].body.find("@@group1"), std::string::npos);
}

TEST_F(ContactOperationsTest, RemoveLowersTheCountOnlyOnSuccess) {
  struct Case {
    std::string count;
    std::string reply;
    const char* result;
    std::string after;
  };
  // ret 0 lowers the count by one: "5" becomes "4", "1" becomes "0", and an empty count, read as
  // 0, becomes "-1". A non-zero ret or an empty reply leaves it as it was.
  const Case cases[] = {
      {"5", fake::RetText(0), "成功", "4"},
      {"1", fake::RetText(0), "成功", "0"},
      {"", fake::RetText(0), "成功", "-1"},
      {"5", fake::RetText(1), "失败", "5"},
      {"5", "", "失败", "5"},
  };
  for (const Case& c : cases) {
    app().tables.超级列表框_群列表.DeleteAllRows();
    AddGroup("@@other", "9");
    AddGroup("@@group1", c.count);
    server.Reply(fake::kUpdateChatRoomPath, Answer(c.reply));
    EXPECT_EQ(webclient::UpdateChatRoomMember(client, "@m", "@@group1", 2), c.result);
    EXPECT_EQ(GroupCount("@@group1"), c.after) << c.count << " " << c.reply;
    EXPECT_EQ(GroupCount("@@other"), "9");
  }
  // A group that is not listed: the service's answer stands, no row changes.
  EXPECT_EQ(webclient::UpdateChatRoomMember(client, "@m", "@@unlisted", 2), "失败");
  server.Reply(fake::kUpdateChatRoomPath, Answer(fake::RetText(0)));
  EXPECT_EQ(webclient::UpdateChatRoomMember(client, "@m", "@@unlisted", 2), "成功");
  EXPECT_EQ(GroupCount("@@group1"), "5");
}

// Two removals answered at the same moment: both reach the count.
TEST_F(ContactOperationsTest, ConcurrentRemovalsLowerTheCountByTwo) {
  AddGroup("@@group1", "10");
  std::mutex mutex;
  std::condition_variable arrived;
  int waiting = 0;
  // Each request is held until both have arrived, so the two replies come back together. The count
  // must still drop from 10 to 8, not to 9.
  server.Handle(fake::kUpdateChatRoomPath, [&](const RecordedRequest&) {
    std::unique_lock lock(mutex);
    ++waiting;
    arrived.notify_all();
    // Held until both are in, bounded so that a lone request still ends.
    arrived.wait_for(lock, std::chrono::seconds(30), [&] { return waiting >= 2; });
    return Answer(fake::RetText(0));
  });
  std::string first, second;
  {
    std::jthread a([&] { first = webclient::UpdateChatRoomMember(client, "@m1", "@@group1", 2); });
    std::jthread b([&] { second = webclient::UpdateChatRoomMember(client, "@m2", "@@group1", 2); });
  }
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(waiting, 2);
  }
  EXPECT_EQ(first, "成功");
  EXPECT_EQ(second, "成功");
  EXPECT_EQ(GroupCount("@@group1"), "8");
}

TEST_F(ContactOperationsTest, RenameFollowsIntoTheRuleFilesAndTheGroupListOnlyOnSuccess) {
  struct Case {
    std::string reply;
    int status;
    const char* result;
    bool renamed;
  };
  // Only ret 0 with status 200 renames. ret 1, ret -1 and a 500 with no body leave the list and
  // the rule files alone.
  const Case cases[] = {{fake::RetText(0), 200, "成功", true},
                        {fake::RetText(1), 200, "失败", false},
                        {fake::RetText(-1), 200, "失败", false},
                        {"", 500, "失败", false}};
  for (const Case& c : cases) {
    server.ClearRequests();
    server.Reply(fake::kUpdateChatRoomPath, Answer(c.reply, c.status));
    base::Table& groups = app().tables.超级列表框_群列表;
    groups.DeleteAllRows();
    AddGroup("@@other", "3");
    AddGroup("@@group1", "5");
    // Counted before the call, so the check below sees only the calls this rename made.
    const std::size_t calls_before = rules.Calls().size();
    EXPECT_EQ(webclient::ModifyChatRoomTopic(client, kHostile, "@@group1"), c.result);
    // The list shows the name the service has: the next rename and new rules start from it.
    EXPECT_EQ(groups.GetCell(1, 1), c.renamed ? kHostile : "群");
    EXPECT_EQ(groups.GetCell(0, 1), "群");
    const auto calls = rules.Calls();
    if (c.renamed) {
      ASSERT_EQ(calls.size(), calls_before + 1);
      EXPECT_EQ(calls.back(),
                (std::vector<std::string>{"RenameGroupInRuleFiles", "@@group1", kHostile}));
    } else {
      EXPECT_EQ(calls.size(), calls_before);
    }
    const auto requests = server.RequestsTo(fake::kUpdateChatRoomPath);
    ASSERT_EQ(requests.size(), 1u);
    // The rename query carries only fun=modtopic, with no pass_ticket.
    EXPECT_EQ(requests[0].query, "fun=modtopic");
    const Json body = CompactBody(requests[0]);
    EXPECT_EQ(Keys(body), (std::vector<std::string>{"NewTopic", "ChatRoomName", "BaseRequest"}));
    EXPECT_EQ(body["NewTopic"], kHostile);
    EXPECT_EQ(body["ChatRoomName"], "@@group1");
    ExpectBaseRequest(body["BaseRequest"]);
  }
}

TEST_F(ContactOperationsTest, RemarkSucceedsOnlyOnRetZero) {
  struct Case {
    std::string reply;
    int expected;
  };
  // SetContactRemark returns 1 for ret 0 and 0 for anything else, including an empty reply.
  const Case cases[] = {{fake::RetText(0), 1}, {fake::RetText(1), 0}, {"", 0}};
  for (const Case& c : cases) {
    server.ClearRequests();
    server.Reply(fake::kOplogPath, Answer(c.reply));
    EXPECT_EQ(webclient::SetContactRemark(client, "@friend1", kHostile), c.expected) << c.reply;
    const auto requests = server.RequestsTo(fake::kOplogPath);
    ASSERT_EQ(requests.size(), 1u);
    // The remark goes to the oplog path with CmdId 2 and the remark as a JSON string value.
    EXPECT_EQ(requests[0].query, "lang=zh_CN&pass_ticket=ticket%2B1");
    const Json body = CompactBody(requests[0]);
    EXPECT_EQ(Keys(body),
              (std::vector<std::string>{"UserName", "CmdId", "RemarkName", "BaseRequest"}));
    EXPECT_EQ(body["UserName"], "@friend1");
    EXPECT_EQ(body["CmdId"], 2);
    EXPECT_EQ(body["RemarkName"], kHostile);
    ExpectBaseRequest(body["BaseRequest"]);
  }
}

TEST_F(ContactOperationsTest, FriendRequestCarriesTheSessionAndTheMessage) {
  // The template must be prepared first. Without it, as the test below shows, nothing is sent and
  // the result is 失败.
  webclient::PrepareVerifyUserTemplate(client);
  EXPECT_EQ(webclient::SendFriendRequest(client, "@stranger", kHostile), "成功");
  const auto requests = server.RequestsTo(fake::kVerifyUserPath);
  ASSERT_EQ(requests.size(), 1u);
  // r is 13 digits.
  EXPECT_TRUE(std::regex_match(requests[0].query, std::regex("r=[0-9]{13}")));
  const Json body = CompactBody(requests[0]);
  // Opcode 2, a single-entry user list with an empty ticket, scene list [33], and skey repeating
  // the session's Skey after the other fields.
  EXPECT_EQ(Keys(body), (std::vector<std::string>{"BaseRequest", "Opcode", "VerifyUserListSize",
                                                  "VerifyUserList", "VerifyContent",
                                                  "SceneListCount", "SceneList", "skey"}));
  ExpectBaseRequest(body["BaseRequest"]);
  EXPECT_EQ(body["Opcode"], 2);
  EXPECT_EQ(body["VerifyUserListSize"], 1);
  EXPECT_EQ(body["VerifyUserList"],
            Json::parse(R"([{"Value":"@stranger","VerifyUserTicket":""}])"));
  EXPECT_EQ(body["VerifyContent"], kHostile);
  EXPECT_EQ(body["SceneListCount"], 1);
  EXPECT_EQ(body["SceneList"], Json::parse("[33]"));
  EXPECT_EQ(body["skey"], "@crypt_skey");

  server.Reply(fake::kVerifyUserPath, Answer(fake::RetText(1)));
  EXPECT_EQ(webclient::SendFriendRequest(client, "@stranger", "hi"), "失败");
}

TEST_F(ContactOperationsTest, FriendRequestWithoutTemplateSendsNothing) {
  EXPECT_EQ(webclient::SendFriendRequest(client, "@stranger", "hi"), "失败");
  EXPECT_TRUE(server.Requests().empty());
}

class AcceptFriendRequestTest : public ContactOperationsTest {
 protected:
  // A ticket with a quote and a backslash, which must survive JSON escaping.
  static constexpr char kTicket[] = "v1_\"ticket\\";
  // Points the accept request at the session's main web host, with placeholders for the time, the
  // random DeviceID digits, the requester and the ticket.
  void Configure() {
    app().settings.accept_friend_url =
        "https://" + hosts().main_web + "/cgi-bin/mmwebwx-bin/webwxverifyuser?r={时间戳}";
    app().settings.accept_friend_body =
        R"({"BaseRequest":{"Uin":2100123456,"DeviceID":"e{随机数}"},"Opcode":3,)"
        R"("VerifyUserList":[{"Value":"{UserName}","VerifyUserTicket":"{Ticket}"}],"skey":"k"})";
  }
};

TEST_F(AcceptFriendRequestTest, FailsWithoutARequestUntilConfigured) {
  // Both settings start empty, and then no request is made.
  EXPECT_TRUE(app().settings.accept_friend_url.empty());
  EXPECT_TRUE(app().settings.accept_friend_body.empty());
  EXPECT_EQ(webclient::AcceptFriendRequest(client, "@requester", kTicket), "失败");
  EXPECT_TRUE(server.Requests().empty());
}

TEST_F(AcceptFriendRequestTest, SendsTheConfiguredRequestAndRelistsFriends) {
  Configure();
  // The contact reply lists the requester, so the friend list fetched after accepting includes
  // them.
  server.Reply(fake::kGetContactPath, Answer(fake::ContactListText({{.UserName = "@requester"}})));
  EXPECT_EQ(webclient::AcceptFriendRequest(client, "@requester", kTicket), "成功");
  const auto requests = server.RequestsTo(fake::kVerifyUserPath);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_TRUE(std::regex_match(requests[0].query, std::regex("r=[0-9]{13}")));
  const Json body = CompactBody(requests[0]);
  EXPECT_TRUE(std::regex_match(body["BaseRequest"]["DeviceID"].get<std::string>(),
                               std::regex("e[0-9]{15}")));
  EXPECT_EQ(body["Opcode"], 3);
  EXPECT_EQ(body["VerifyUserList"][0]["Value"], "@requester");
  EXPECT_EQ(body["VerifyUserList"][0]["VerifyUserTicket"], "v1_\"ticket\\");
  // The friend list is read again, so the new friend is listed.
  EXPECT_TRUE(server.WaitForRequests(2));
  EXPECT_EQ(server.RequestsTo(fake::kGetContactPath).size(), 1u);
}

// The stored body carries the session's tokens through placeholders, written as JSON values.
TEST_F(AcceptFriendRequestTest, SessionTokensFillTheirPlaceholders) {
  Configure();
  // A placeholder that forms a whole JSON string is replaced by the value itself: "{Uin}" becomes
  // the number 2100123456. Inside other text, as in "uin {Uin}", it is spliced in as text.
  app().settings.accept_friend_body =
      R"({"BaseRequest":{"Uin":"{Uin}","Sid":"{Sid}","Skey":"{Skey}","DeviceID":"{DeviceID}"},)"
      R"("Opcode":3,"VerifyUserList":[{"Value":"{UserName}","VerifyUserTicket":"{Ticket}"}],)"
      R"("skey":"{Skey}","Note":"uin {Uin}"})";
  // A Skey with a quote must arrive escaped and parse back unchanged in both places it is used.
  app().state.session.Update([](base::WebSessionValues& s) { s.WxSkey = "@crypt_\"sk"; });
  server.Reply(fake::kGetContactPath, Answer(fake::ContactListText({{.UserName = "@requester"}})));
  EXPECT_EQ(webclient::AcceptFriendRequest(client, "@requester", kTicket), "成功");

  const auto requests = server.RequestsTo(fake::kVerifyUserPath);
  ASSERT_EQ(requests.size(), 1u);
  const Json body = CompactBody(requests[0]);
  EXPECT_EQ(body["BaseRequest"]["Uin"], 2100123456u);
  EXPECT_EQ(body["BaseRequest"]["Sid"], app().state.session.Get().WxSid);
  EXPECT_EQ(body["BaseRequest"]["Skey"], "@crypt_\"sk");
  EXPECT_TRUE(std::regex_match(body["BaseRequest"]["DeviceID"].get<std::string>(),
                               std::regex("e[0-9]{15}")));
  EXPECT_EQ(body["skey"], "@crypt_\"sk");
  EXPECT_EQ(body["Note"], "uin 2100123456");
  EXPECT_EQ(body["VerifyUserList"][0]["Value"], "@requester");
}

TEST_F(AcceptFriendRequestTest, RefusalNoRequesterOrForeignHostFails) {
  Configure();
  // An empty requester fails without a request.
  EXPECT_EQ(webclient::AcceptFriendRequest(client, "", kTicket), "失败");
  // The session's cookies go to the session host only.
  const std::string url = app().settings.accept_friend_url;
  // A URL on the second web host is refused before anything is sent.
  app().settings.accept_friend_url = "https://" + hosts().second_web + "/accept?r={时间戳}";
  EXPECT_EQ(webclient::AcceptFriendRequest(client, "@requester", kTicket), "失败");
  app().settings.accept_friend_url = url;
  EXPECT_TRUE(server.Requests().empty());
  // ret 1 gives 失败, and the friend list is not fetched again.
  server.Reply(fake::kVerifyUserPath, Answer(fake::RetText(1)));
  EXPECT_EQ(webclient::AcceptFriendRequest(client, "@requester", kTicket), "失败");
  EXPECT_TRUE(server.RequestsTo(fake::kGetContactPath).empty());
}

}  // namespace
