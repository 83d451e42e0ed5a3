#include "webclient/session_start.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <regex>
#include <set>
#include <thread>

#include "base/file_io.h"
#include "base/text.h"
#include "session_test_support.h"
#include "webclient/group_list.h"
#include "webclient/member_records.h"
#include "webclient/sign_out.h"

namespace {

using namespace session_test;
namespace fs = std::filesystem;

std::vector<FakeGroup> TwoGroups() {
  return {{"@@g1",
           "一群",
           {{.uin = "1234567", .user_name = "@m1", .nick_name = "甲"},
            {.uin = "7654321", .user_name = "@m2", .nick_name = "乙"}}},
          {"@@g2", "二群", {{.uin = "12345", .user_name = "@m3", .nick_name = "丙"}}}};
}

// What a request was, in a word: the kind of request and, for pins, the user and the OP.
std::string Describe(const RecordedRequest& request) {
  const std::string name = request.path.substr(request.path.rfind('/') + 1);
  const auto body = FakeWeChatSession::BodyJson(request);
  if (name == "webwxoplog")
    return name + " " + body["UserName"].get<std::string>() + " " + body["OP"].dump();
  if (name == "webwxbatchgetcontact")
    return name + " " + body["List"][0]["UserName"].get<std::string>();
  return name;
}

// The requests of the session start itself (the friend list's thread asks for contacts too).
std::vector<std::string> SessionRequests(const std::vector<RecordedRequest>& requests) {
  std::vector<std::string> out;
  for (const RecordedRequest& request : requests) {
    const std::string kind = Describe(request);
    if (kind != "webwxgetcontact" && kind != "synccheck") out.push_back(kind);
  }
  return out;
}

std::vector<std::string> MemberOrder(const nlohmann::ordered_json& object) {
  std::vector<std::string> keys;
  for (const auto& item : object.items()) keys.push_back(item.key());
  return keys;
}

TEST(SessionStartTest, RunsItsStepsInOrderWithTheServicesRequests) {
  SessionFixture web;
  web.fake.ServeSession(TwoGroups());
  web.fake.ServeInit("@me", "我的昵称",
                     {{"1", "650"}, {"2", "651"}, {"3", "652"}, {"1000", "1480"}},
                     {"webwx_data_ticket=dt01; Path=/"});
  webclient::InitializeWebSession(web.client);

  const auto requests = web.server.Requests();
  EXPECT_EQ(
      SessionRequests(requests),
      (std::vector<std::string>{"webwxinit", "webwxoplog @@g1 1", "webwxoplog @@g2 1", "webwxsync",
                                "webwxbatchgetcontact @m1", "webwxbatchgetcontact @m3",
                                "webwxoplog @@g1 0", "webwxoplog @@g2 0"}));

  // webwxinit: its fixed query, exactly its six header lines, Uin quoted.
  const auto init = web.server.RequestsTo(FakeWeChatSession::kInitPath).at(0);
  EXPECT_EQ(init.method, "POST");
  EXPECT_EQ(init.host, "wx.localhost");
  EXPECT_EQ(init.query, "r=-1747024806&lang=zh_CN&pass_ticket=ticket%2B1");
  std::vector<std::string> names = HeaderNames(init);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names,
            (std::vector<std::string>{"Accept", "Connection", "Content-Length", "Content-Type",
                                      "Cookie", "Host", "Referer", "User-Agent"}));
  EXPECT_EQ(init.Header("Host"), web.hosts().main_web);
  EXPECT_EQ(init.Header("Connection"), "keep-alive");
  EXPECT_EQ(init.Header("Accept"), "application/json, text/plain, */*");
  EXPECT_EQ(init.Header("Content-Type"), "application/json;charset=UTF-8");
  EXPECT_EQ(init.Header("Referer"), "https://" + web.hosts().main_web + "/");
  EXPECT_EQ(init.Header("Cookie"), "wxuin=2100123456; wxsid=sid123");
  const auto init_body = FakeWeChatSession::BodyJson(init);
  EXPECT_EQ(MemberOrder(init_body), (std::vector<std::string>{"BaseRequest"}));
  EXPECT_EQ(MemberOrder(init_body["BaseRequest"]),
            (std::vector<std::string>{"Uin", "Sid", "Skey", "DeviceID"}));
  EXPECT_EQ(init_body["BaseRequest"]["Uin"], "2100123456");
  EXPECT_TRUE(std::regex_match(init_body["BaseRequest"]["DeviceID"].get<std::string>(),
                               std::regex("e[0-9]{15}")));

  // The contact list that decides the pinning.
  const auto contacts = web.server.RequestsTo(FakeWeChatSession::kContactPath);
  ASSERT_FALSE(contacts.empty());
  const std::regex contact_query(
      "lang=zh_CN&pass_ticket=ticket%2B1&r=[0-9]{13}&&seq=0&skey=%40crypt_skey");
  EXPECT_TRUE(std::any_of(contacts.begin(), contacts.end(), [&](const RecordedRequest& r) {
    return std::regex_match(r.query, contact_query);
  }));

  // Pinning: the cookie alone, Uin bare, the reply's cookies merged into the jar.
  for (const RecordedRequest& pin : web.server.RequestsTo(FakeWeChatSession::kOplogPath)) {
    EXPECT_EQ(pin.query, "");
    EXPECT_EQ(HeaderNames(pin), (std::vector<std::string>{"Host", "Cookie", "Content-Length"}));
    EXPECT_NE(pin.Header("Cookie").find("webwx_data_ticket=dt01"), std::string::npos);
    const auto body = FakeWeChatSession::BodyJson(pin);
    EXPECT_EQ(MemberOrder(body),
              (std::vector<std::string>{"UserName", "CmdId", "OP", "BaseRequest"}));
    EXPECT_EQ(body["CmdId"], 3);
    EXPECT_TRUE(body["BaseRequest"]["Uin"].is_number());
  }

  // The group-list body: the first keys in list order, Uin bare, rr ten digits without a
  // leading 0.
  const auto sync = web.server.RequestsTo(FakeWeChatSession::kSyncPath).at(0);
  const auto sync_body = FakeWeChatSession::BodyJson(sync);
  EXPECT_EQ(MemberOrder(sync_body), (std::vector<std::string>{"BaseRequest", "SyncKey", "rr"}));
  EXPECT_TRUE(sync_body["BaseRequest"]["Uin"].is_number());
  EXPECT_EQ(sync_body["SyncKey"].dump(),
            R"({"Count":4,"List":[{"Key":1,"Val":650},{"Key":2,"Val":651},)"
            R"({"Key":3,"Val":652},{"Key":1000,"Val":1480}]})");
  EXPECT_TRUE(std::regex_search(sync.body, std::regex(R"("rr":[1-9][0-9]{9}\}$)"))) << sync.body;

  const base::WebSessionValues session = web.app().state.session.Get();
  EXPECT_EQ(session.MyUserName, "@me");
  EXPECT_EQ(session.MyNickName, "我的昵称");
  EXPECT_EQ(session.WxSyncKey, "1_650|2_651|3_652|1000_1480");
  EXPECT_NE(web.app().state.SyncThreadHandle.load(), 0u);

  EXPECT_EQ(web.port.Text(base::Controls::超级按钮_登录), "退出微信");
  EXPECT_EQ(web.port.GetButtonColours(base::Controls::超级按钮_登录),
            (base::ButtonColours{{192, 192, 192}, {255, 0, 0}, {192, 192, 192}}));
  EXPECT_EQ(web.port.Text(base::Controls::标签_帐户提示), "欢迎您：我的昵称 么么哒！");
  EXPECT_TRUE(InOrder(TextsOf(web.port, base::Controls::标签_提示),
                      {"登录成功，正在读取帐户信息，请稍候...", "群列表读取完成！",
                       "准备就绪！感谢您使用青岚群助软件,祝您工作愉快！"}));

  const auto calls = web.rules.Names();
  const auto chat = std::find(calls.begin(), calls.end(), "StartChatCommandRulesLoad");
  const auto groups = std::find(calls.begin(), calls.end(), "LoadGroupRuleFamilies");
  EXPECT_TRUE(chat != calls.end() && groups != calls.end() && chat < groups);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "LoadGroupRuleFamilies"), 1);
  EXPECT_TRUE(fs::exists(web.app().paths.record_dir / "@@g1.ini"));
  EXPECT_TRUE(fs::exists(web.app().paths.record_dir / "@@g2.ini"));
}

// A ticket holding "&" and "#" would end its query value and the address: it goes encoded.
TEST(SessionStartTest, WebwxinitGetsTheWholeTicket) {
  SessionFixture web;
  web.app().state.session.Update([](base::WebSessionValues& s) { s.WxPassTicket = "t&k=v#1"; });
  web.fake.ServeSession(TwoGroups());
  web.fake.ServeInit("@me", "我", {{"1", "7"}});
  web.fake.ServeGroups({});
  webclient::InitializeWebSession(web.client);

  const auto inits = web.server.RequestsTo(FakeWeChatSession::kInitPath);
  ASSERT_EQ(inits.size(), 1u);
  EXPECT_EQ(base::DecodePercentEscapes(inits[0].QueryValue("pass_ticket")), "t&k=v#1")
      << inits[0].query;
}

// The four value places of the group-list body are filled in list order, whatever the keys;
// fewer keys leave places open, more reach only the kept synchronisation keys.
TEST(SessionStartTest, SyncKeysFillTheGroupListBody) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> keys;
    std::string sync_key, list;
    bool json;  // whether the body is JSON as sent
  };
  const std::vector<Case> cases = {
      {{{"1", "7"}, {"2", "8"}, {"3", "9"}, {"1000", "10"}},
       "1_7|2_8|3_9|1000_10",
       R"([{"Key":1,"Val":7},{"Key":2,"Val":8},{"Key":3,"Val":9},{"Key":1000,"Val":10}])",
       true},
      // Too few keys leave the last placeholder standing.
      {{{"11", "7"}, {"12", "8"}, {"13", "9"}},
       "11_7|12_8|13_9",
       R"([{"Key":1,"Val":7},{"Key":2,"Val":8},{"Key":3,"Val":9},{"Key":1000,"Val":{Val4}}])",
       false},
      {{{"1", "7"}, {"2", "8"}, {"3", "9"}, {"1000", "10"}, {"1001", "11"}},
       "1_7|2_8|3_9|1000_10|1001_11",
       R"([{"Key":1,"Val":7},{"Key":2,"Val":8},{"Key":3,"Val":9},{"Key":1000,"Val":10}])",
       true},
      // A value the service sent as text goes back as that text, not as a bare 0655.
      {{{"1", "\"0655\""}, {"2", "8"}, {"3", "\"x\"y\""}, {"1000", "10"}},
       "1_0655|2_8|3_x\"y|1000_10",
       R"([{"Key":1,"Val":"0655"},{"Key":2,"Val":8},{"Key":3,"Val":"x\"y"},{"Key":1000,"Val":10}])",
       true},
  };
  for (const Case& c : cases) {
    SessionFixture web;
    web.fake.ServeSession(TwoGroups());
    web.fake.ServeInit("@me", "我", c.keys);
    web.fake.ServeGroups({});  // no group saved: the read ends after the request
    webclient::InitializeWebSession(web.client);
    EXPECT_EQ(web.app().state.session.Get().WxSyncKey, c.sync_key);
    const auto syncs = web.server.RequestsTo(FakeWeChatSession::kSyncPath);
    ASSERT_EQ(syncs.size(), 1u);
    EXPECT_NE(syncs[0].body.find(R"("SyncKey":{"Count":4,"List":)" + c.list + "}"),
              std::string::npos)
        << syncs[0].body;
    EXPECT_EQ(nlohmann::ordered_json::parse(syncs[0].body, nullptr, false).is_discarded(), !c.json)
        << syncs[0].body;
    EXPECT_TRUE(InOrder(TextsOf(web.port, base::Controls::标签_提示),
                        {"读取群列表失败，请在手机微信上将要操作的群保存到通讯录",
                         "准备就绪！感谢您使用青岚群助软件,祝您工作愉快！"}));
    // With no group read, the group rules are refilled against the empty group list.
    const auto calls = web.rules.Names();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "LoadGroupRuleFamilies"), 1);
  }
}

// The group read asks for the details of up to 50 members of one group a request, and records
// every member exactly as the request for that member alone does, a member the reply leaves out
// as when his request fails.
TEST(SessionStartTest, MemberDetailsComeFiftyMembersARequest) {
  struct Case {
    std::string name;
    std::vector<int> group_sizes;
    std::set<std::string> left_out;
    std::size_t requests;
  };
  const std::vector<Case> cases = {
      {"FiftyOne", {51}, {}, 2},
      {"HundredTwenty", {120}, {}, 3},
      {"HundredTwentyOneLeftOut", {120}, {"@g0m77"}, 3},
      {"TwoGroupsNeverMixed", {120, 3}, {}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<FakeGroup> groups;
    for (std::size_t g = 0; g < c.group_sizes.size(); ++g) {
      FakeGroup group{"@@g" + std::to_string(g), "群" + std::to_string(g), {}};
      for (int m = 0; m < c.group_sizes[g]; ++m) {
        const std::string id = "g" + std::to_string(g) + "m" + std::to_string(m);
        group.members.push_back({.uin = std::to_string(1000000 + m),
                                 .user_name = "@" + id,
                                 // Now and then no name in the list: the details give it.
                                 .nick_name = m % 7 == 3 ? "" : "成员" + id,
                                 .display_name = "名片" + id,
                                 .alias = m % 2 == 0 ? "a" + id : "",
                                 .province = "广东",
                                 .city = "深圳",
                                 .signature = "签名\"" + id,
                                 .sex = std::to_string(m % 4),
                                 .details_nick_name = "详情" + id});
      }
      groups.push_back(std::move(group));
    }
    SessionFixture web;
    web.fake.ServeSession(groups);
    web.fake.ServeMemberDetails(groups, c.left_out);
    webclient::InitializeWebSession(web.client);
    EXPECT_EQ(web.server.RequestsTo(FakeWeChatSession::kBatchPath).size(), c.requests);

    // The records the request for each member alone writes.
    SessionFixture one_by_one;
    one_by_one.fake.ServeMemberDetails(groups, c.left_out);
    fs::create_directories(one_by_one.app().paths.record_dir);
    for (const FakeGroup& group : groups) {
      ASSERT_TRUE(webclient::StartMemberRecord(one_by_one.app().paths, group.user_name));
      for (const FakeMember& m : group.members)
        webclient::FetchGroupMemberDetails(one_by_one.client, m.user_name, m.nick_name,
                                           group.user_name, m.uin);
      const std::string file = group.user_name + ".ini";
      EXPECT_EQ(base::ReadFileBytes(web.app().paths.record_dir / file).value_or("<missing>"),
                base::ReadFileBytes(one_by_one.app().paths.record_dir / file).value_or(""))
          << file;
    }
  }
}

// A contact list without a group followed directly by a comma pins nothing and reads no group.
// A webwxinit reply that cannot be read ends the session: no empty user name, no empty keys.
class UnreadableInitTest : public ::testing::TestWithParam<std::string> {};

TEST_P(UnreadableInitTest, SignsOutWithAMessage) {
  SessionFixture web;
  web.fake.ServeSession(TwoGroups());
  web.server.Reply(FakeWeChatSession::kInitPath, {.body = GetParam()});
  webclient::InitializeWebSession(web.client);

  EXPECT_EQ(web.app().state.WxSignedIn.load(), 0);
  EXPECT_EQ(web.server.RequestsTo("/cgi-bin/mmwebwx-bin/webwxlogout").size(), 1u);
  EXPECT_TRUE(web.server.RequestsTo(FakeWeChatSession::kSyncPath).empty());
  EXPECT_TRUE(web.server.RequestsTo(FakeWeChatSession::kContactPath).empty());
  const auto prompts = TextsOf(web.port, base::Controls::标签_提示);
  ASSERT_FALSE(prompts.empty());
  EXPECT_EQ(prompts.back(), webclient::kInitUnreadableText);
}

INSTANTIATE_TEST_SUITE_P(Replies, UnreadableInitTest,
                         ::testing::Values("", "<html>502</html>",
                                           "{\n\"BaseResponse\": {\n\"Ret\": 1101\n}\n}",
                                           "{\"User\":" + std::string(100000, '[') + "}"));

TEST(SessionStartTest, NoGroupInTheContactListPinsNothing) {
  const std::vector<std::string> replies = {
      FakeWeChatSession::ContactListReplyText({}),
      "{\n\"MemberList\": [\n{\n\"UserName\": \"@@abc\"\n},\n{\n\"UserName\": \"@@d e\",\n}\n]\n}",
      "",
  };
  for (const std::string& reply : replies) {
    SessionFixture web;
    web.fake.ServeSession(TwoGroups());
    if (reply.empty())
      web.server.Reply(FakeWeChatSession::kContactPath, {.status = 500});
    else
      web.server.Reply(FakeWeChatSession::kContactPath, {.body = reply});
    EXPECT_EQ(webclient::PinGroupsFromContactList(web.client), 0);
    webclient::InitializeWebSession(web.client);
    EXPECT_TRUE(web.server.RequestsTo(FakeWeChatSession::kOplogPath).empty());
    EXPECT_TRUE(web.server.RequestsTo(FakeWeChatSession::kSyncPath).empty());
    // The group rules are refilled against the empty group list: none stays bound to a group
    // of the last sign-in.
    const auto calls = web.rules.Names();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "LoadGroupRuleFamilies"), 1);
    const auto prompts = TextsOf(web.port, base::Controls::标签_提示);
    EXPECT_TRUE(InOrder(prompts, {"准备就绪！感谢您使用青岚群助软件,祝您工作愉快！"}));
    EXPECT_FALSE(InOrder(prompts, {"读取群列表失败，请在手机微信上将要操作的群保存到通讯录"}));
  }
}

TEST(SessionStartTest, PinReportsWhatTheServiceSays) {
  SessionFixture web;
  web.server.ReplyInTurn(FakeWeChatSession::kOplogPath,
                         {{.body = FakeWeChatSession::OplogReplyText()},
                          {.body = "{\n\"BaseResponse\": {\n\"Ret\": 1,\n\"ErrMsg\": \"\"\n}\n}"},
                          {.status = 500}});
  EXPECT_EQ(webclient::SetContactPinned(web.client, "@@g1", 1), "成功");
  EXPECT_EQ(webclient::SetContactPinned(web.client, "@@g1", 0), "失败");
  EXPECT_EQ(webclient::SetContactPinned(web.client, "@@g1", 0), "失败");
  const auto pins = web.server.RequestsTo(FakeWeChatSession::kOplogPath);
  ASSERT_EQ(pins.size(), 3u);
  EXPECT_EQ(FakeWeChatSession::BodyJson(pins[0])["OP"], 1);
  EXPECT_EQ(FakeWeChatSession::BodyJson(pins[1])["OP"], 0);
}

// A sign-out while the session thread waits for a member's details, from the window thread or
// from a worker as the sign-in button does it: the thread stops within the sign-out's join
// deadline, nothing of the session is sent after the logout, and the next sign-in starts from a
// clean state.
TEST(SessionStartTest, SignOutDuringTheMemberReadStopsItAndTheNextSignInStartsClean) {
  for (const bool from_worker : {false, true}) {
    SCOPED_TRACE(from_worker ? "from a worker" : "from the window thread");
    SessionFixture web;
    web.fake.ServeSession(TwoGroups());
    web.server.Reply(FakeWeChatSession::kBatchPath, {.hang = true});
    const base::ThreadId session = webclient::InitializeWebSessionThread(web.client);
    ASSERT_NE(session, 0u);
    ASSERT_TRUE(web.WaitUntil(
        [&] { return !web.server.RequestsTo(FakeWeChatSession::kBatchPath).empty(); }));

    if (from_worker) {
      const base::ThreadId worker =
          web.app()
              .threads
              .Start("sign-out", [&](std::stop_token) { webclient::SignOutWeChat(web.client); })
              .Release();
      ASSERT_TRUE(web.app().threads.Join(worker, std::chrono::seconds(10)));
    } else {
      webclient::SignOutWeChat(web.client);
    }
    // The sign-out waits at most 1.5 s for the thread it stops.
    EXPECT_FALSE(web.app().threads.IsRunning(session));
    web.server.ReleaseHangs();

    const auto requests = web.server.Requests();
    const auto logout = std::find_if(
        requests.begin(), requests.end(),
        [](const RecordedRequest& r) { return r.path == FakeWeChatSession::kLogoutPath; });
    ASSERT_NE(logout, requests.end());
    EXPECT_EQ(SessionRequests({logout + 1, requests.end()}), std::vector<std::string>{});
    EXPECT_EQ(SessionRequests({requests.begin(), logout + 1}),
              (std::vector<std::string>{"webwxinit", "webwxoplog @@g1 1", "webwxoplog @@g2 1",
                                        "webwxsync", "webwxbatchgetcontact @m1",
                                        "webwxoplog @@g1 0", "webwxlogout"}));
    EXPECT_TRUE(web.server.RequestsTo(FakeWeChatSession::kSyncCheckPath).empty());
    EXPECT_EQ(web.app().state.WxSignedIn.load(), 0);
    EXPECT_EQ(web.app().http.WxCookies.Get(), "");
    const auto calls = web.rules.Names();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "LoadGroupRuleFamilies"), 0);

    // The next sign-in, with other groups.
    const std::vector<FakeGroup> next = {
        {"@@h1", "新群", {{.uin = "5555555", .user_name = "@n1", .nick_name = "新"}}}};
    web.fake.ServeSession(next);
    web.fake.ServeInit("@me2", "新的我", {{"1", "900"}});
    web.server.ClearRequests();
    web.SignIn("");
    web.app().http.WxCookies.Set("fresh=1");
    webclient::InitializeWebSession(web.client);

    EXPECT_EQ(web.server.RequestsTo(FakeWeChatSession::kInitPath).at(0).Header("Cookie"),
              "fresh=1");
    const base::WebSessionValues values = web.app().state.session.Get();
    EXPECT_EQ(values.MyUserName, "@me2");
    EXPECT_EQ(values.WxSyncKey, "1_900");
    const auto rows = web.app().tables.超级列表框_群列表.GetAllRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].cells[3], "@@h1");
    std::vector<std::string> records;
    for (const auto& entry : fs::directory_iterator(web.app().paths.record_dir))
      records.push_back(entry.path().filename().string());
    EXPECT_EQ(records, std::vector<std::string>{"@@h1.ini"});
    EXPECT_EQ(webclient::ReadMemberRecord(web.app().paths, "@@h1").size(), 1u);
    const auto after = web.rules.Names();
    EXPECT_EQ(std::count(after.begin(), after.end(), "LoadGroupRuleFamilies"), 1);
  }
}

// The friend list's thread may end after the session thread that started it: it keeps its own
// client, never a reference to the session thread's.
TEST(SessionStartTest, FriendListFinishingAfterTheSessionThread) {
  SessionFixture web;
  web.fake.ServeSession(TwoGroups());
  std::atomic<base::ThreadId> session{0};
  std::atomic<bool> session_ended{false};
  // The friend list waits, right after its request, until the session thread has returned.
  web.port.OnText([&](base::Control, const std::string& text) {
    if (text != "正在读取好友列表，请稍候...") return;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (session.load() == 0 || web.app().threads.IsRunning(session.load())) {
      if (std::chrono::steady_clock::now() > end) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    session_ended = true;
  });
  session = webclient::InitializeWebSessionThread(web.client);
  ASSERT_NE(session.load(), 0u);

  ASSERT_TRUE(web.WaitUntil([&] {
    return InOrder(TextsOf(web.port, base::Controls::标签_提示), {"好友列表读取完成！"});
  }));
  EXPECT_TRUE(session_ended);
  EXPECT_EQ(web.app().tables.超级列表框_好友_列表_后台.GetCell(0, 7), "@friend01");
  ASSERT_TRUE(web.WaitUntil([&] {
    const auto calls = web.rules.Names();
    return std::count(calls.begin(), calls.end(), "ReloadFriendRuleFamilies") == 1;
  }));
}

}  // namespace
