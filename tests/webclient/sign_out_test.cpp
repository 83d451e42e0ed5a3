#include "webclient/sign_out.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "session_test_support.h"
#include "support/fake_wechat_send.h"
#include "support/fake_wechat_sync.h"
#include "webclient/contact_operations.h"
#include "webclient/send_message.h"
#include "webclient/session_scope.h"
#include "webclient/sync_loop.h"

namespace {

using namespace session_test;

constexpr base::Control kLamps[] = {
    base::Controls::超级按钮_灯_状态, base::Controls::超级按钮_灯_好友消息,
    base::Controls::超级按钮_灯_群组消息, base::Controls::超级按钮_灯_转帐消息};

void ExpectSignedOutLook(const testing_support::RecordingWindowPort& port) {
  const base::ButtonColours grey{{192, 192, 192}, {192, 192, 192}, {192, 192, 192}};
  for (base::Control lamp : kLamps) EXPECT_EQ(port.GetButtonColours(lamp), grey) << lamp;
  bool hint = false;
  for (const auto& call : port.Calls())
    hint = hint || (call.what == "SetHint" && call.control == kLamps[0] && call.text == "没有正常");
  EXPECT_TRUE(hint);
  EXPECT_EQ(port.Text(base::Controls::超级按钮_登录), "微信登录");
  EXPECT_EQ(port.GetButtonColours(base::Controls::超级按钮_登录),
            (base::ButtonColours{{0, 136, 255}, {255, 80, 128}, {0, 136, 255}}));
  EXPECT_EQ(port.Text(base::Controls::标签_帐户提示), "亲爱的 好基友，赶快用我吧，我等不急啦");
}

// A stand-in for the synchronisation loop: waits until it is asked to stop.
base::ThreadId StartIdleLoop(base::AppState& app) {
  return app.threads
      .Start("sync",
             [](std::stop_token token) {
               std::mutex mutex;
               std::condition_variable_any woken;
               std::unique_lock lock(mutex);
               woken.wait(lock, token, [] { return false; });
             })
      .Release();
}

TEST(SignOutTest, UnpinsEveryListedGroupPostsTheLogoutAndResets) {
  SessionFixture web;
  web.fake.ServePinning();
  web.fake.ServeLogout();
  base::Table& groups = web.app().tables.超级列表框_群列表;
  for (const char* group : {"@@a", "@@b", "@@c"}) groups.AppendRow({"", "群", "1", group});
  web.app().tables.超级列表框_好友_列表_后台.AppendRow({"1", "朋友"});
  web.app().state.SyncThreadHandle = StartIdleLoop(web.app());
  webclient::PrepareSendMessageTemplate(web.client);
  webclient::PrepareUploadTemplates(web.client);
  webclient::PrepareVerifyUserTemplate(web.client);

  webclient::SignOutWeChat(web.client);

  const auto requests = web.server.Requests();
  ASSERT_EQ(requests.size(), 4u);
  for (int i = 0; i < 3; ++i) {
    const auto body = FakeWeChatSession::BodyJson(requests[i]);
    EXPECT_EQ(requests[i].path, FakeWeChatSession::kOplogPath);
    EXPECT_EQ(body["UserName"], groups.GetCell(i, 3));
    EXPECT_EQ(body["OP"], 0);
    EXPECT_EQ(HeaderNames(requests[i]),
              (std::vector<std::string>{"Host", "Cookie", "Content-Length"}));
  }
  const RecordedRequest& logout = requests[3];
  EXPECT_EQ(logout.method, "POST");
  EXPECT_EQ(logout.path, FakeWeChatSession::kLogoutPath);
  EXPECT_EQ(logout.host, "wx.localhost");
  EXPECT_EQ(logout.query, "redirect=1&type=0&skey=%40crypt_skey");
  EXPECT_EQ(logout.body, "sid=sid123&uin=2100123456");
  EXPECT_EQ(logout.Header("Cookie"), "wxuin=2100123456; wxsid=sid123");
  EXPECT_EQ(logout.Header("Referer"),
            "https://" + web.hosts().main_web + "/cgi-bin/mmwebwx-bin/webwxlogout?" + logout.query);
  EXPECT_FALSE(logout.Header("User-Agent").empty());

  ExpectSignedOutLook(web.port);
  EXPECT_EQ(web.app().state.WxSignedIn.load(), 0);
  EXPECT_EQ(web.app().http.WxCookies.Get(), "");  // the logout's cookie stayed out
  const base::WebSessionValues session = web.app().state.session.Get();
  EXPECT_EQ(session.MyUserName, "");
  EXPECT_EQ(session.MyNickName, "我的昵称");
  EXPECT_EQ(session.WxSid, "sid123");
  EXPECT_EQ(groups.RowCount(), 3);
  EXPECT_EQ(web.app().tables.超级列表框_好友_列表_后台.RowCount(), 1);
  EXPECT_FALSE(web.app().threads.IsRunning(web.app().state.SyncThreadHandle));
  // The send templates carried this session's host, tickets and user name: the next sign-in
  // sends nothing with them.
  const base::SendTemplateValues templates = web.app().state.send_templates.Get();
  EXPECT_EQ(templates.WxSendMsgUrl, "");
  EXPECT_EQ(templates.WxSendMsgBodyTemplate, "");
  EXPECT_EQ(templates.WxUploadBodyTemplate, "");
  EXPECT_EQ(templates.WxUploadHeaderTemplate, "");
  EXPECT_EQ(web.app().state.WxVerifyUserBodyTemplate.Get(), "");
}

TEST(SignOutTest, WithoutASessionOnlyResets) {
  testing_support::WebTestFixture web;
  webclient::WebClient client{web.app(), web.rules};
  webclient::SignOutWeChat(client);
  EXPECT_TRUE(web.server.Requests().empty());
  ExpectSignedOutLook(web.port);
}

// Called by the synchronisation loop itself: its own requests go out whole, and the call returns
// so that the loop can end.
TEST(SignOutTest, FromTheSynchronisationThreadItself) {
  SessionFixture web;
  web.fake.ServePinning();
  web.fake.ServeLogout();
  web.app().tables.超级列表框_群列表.AppendRow({"1", "群", "1", "@@a"});
  std::atomic<bool> returned{false};
  std::atomic<bool> id_ready{false};
  std::atomic<base::ThreadId> id{0};
  id = web.app()
           .threads
           .Start("sync",
                  [&](std::stop_token) {
                    while (!id_ready) std::this_thread::yield();
                    webclient::SignOutWeChat(web.client);
                    returned = true;
                  })
           .Release();
  web.app().state.SyncThreadHandle = id.load();
  id_ready = true;
  ASSERT_TRUE(web.app().threads.Join(id, std::chrono::seconds(10)));
  EXPECT_TRUE(returned);
  EXPECT_EQ(web.server.RequestsTo(FakeWeChatSession::kOplogPath).size(), 1u);
  EXPECT_EQ(web.server.RequestsTo(FakeWeChatSession::kLogoutPath).size(), 1u);
  ExpectSignedOutLook(web.port);
}

// From several threads at once and again afterwards: one sign-out at a time, each finished one
// leaves the signed-out state, and a later one does its whole work again.
TEST(SignOutTest, ConcurrentAndRepeatedSignOuts) {
  SessionFixture web;
  web.fake.ServePinning();
  web.fake.ServeLogout();
  web.app().tables.超级列表框_群列表.AppendRow({"1", "群", "1", "@@a"});
  web.app().state.SyncThreadHandle = StartIdleLoop(web.app());
  std::vector<std::thread> callers;
  for (int i = 0; i < 4; ++i) callers.emplace_back([&] { webclient::SignOutWeChat(web.client); });
  for (std::thread& caller : callers) caller.join();
  const std::size_t logouts = web.server.RequestsTo(FakeWeChatSession::kLogoutPath).size();
  EXPECT_GE(logouts, 1u);
  EXPECT_LE(logouts, 4u);
  EXPECT_FALSE(web.app().threads.IsRunning(web.app().state.SyncThreadHandle));

  web.SignIn();
  webclient::SignOutWeChat(web.client);
  EXPECT_EQ(web.server.RequestsTo(FakeWeChatSession::kLogoutPath).size(), logouts + 1);
  EXPECT_EQ(web.app().state.WxSignedIn.load(), 0);
  EXPECT_EQ(web.app().state.session.Get().MyUserName, "");
  ExpectSignedOutLook(web.port);
}

// The sign-in button signs out on a worker while the loop is busy with its rounds: the loop
// stops before the unpinning, so no synccheck follows the logout, and the service's answer to
// the logout is never shown as a lost session.
TEST(SignOutTest, FromAWorkerDuringASyncRound) {
  namespace fake_sync = testing_support::fake_sync;
  SessionFixture web;
  web.fake.ServePinning();
  web.app().tables.超级列表框_群列表.AppendRow({"1", "群", "1", "@@a"});
  std::atomic<bool> logged_out{false};
  web.server.Handle(FakeWeChatSession::kLogoutPath, [&](const RecordedRequest&) {
    logged_out = true;
    return testing_support::ScriptedReply{.delay = std::chrono::milliseconds(300)};
  });
  // Until the logout there is always something new; after it the session is over.
  web.server.Handle(FakeWeChatSession::kSyncCheckPath, [&](const RecordedRequest&) {
    return testing_support::ScriptedReply{
        .body = logged_out ? fake_sync::SynccheckText(1101, 0) : fake_sync::SynccheckText(0, 2),
        .delay = std::chrono::milliseconds(2)};
  });
  // Every round brings a message of its own (one delivered again would be handed over once).
  std::atomic<int> rounds{0};
  web.server.Handle(FakeWeChatSession::kSyncPath, [&](const RecordedRequest&) {
    fake_sync::SyncMessage message{.FromUserName = "@friend",
                                   .ToUserName = "@me",
                                   .Content = "在吗",
                                   .MsgId = std::to_string(++rounds)};
    return testing_support::ScriptedReply{.body = fake_sync::WebwxsyncText({message}, {{1, 700}})};
  });

  const base::ThreadId loop = webclient::RunSyncLoopThread(web.client);
  ASSERT_NE(loop, 0u);
  ASSERT_TRUE(web.WaitUntil([&] { return web.rules.Names().size() >= 3; }));  // rounds go on

  const base::ThreadId sign_out = webclient::SignOutWeChatThread(web.client);
  ASSERT_NE(sign_out, 0u);
  ASSERT_TRUE(web.app().threads.Join(sign_out, std::chrono::seconds(10)));
  EXPECT_FALSE(web.app().threads.IsRunning(loop));
  // What a loop left running would do next.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));

  const auto requests = web.server.Requests();
  const auto logout = std::find_if(requests.begin(), requests.end(), [](const RecordedRequest& r) {
    return r.path == FakeWeChatSession::kLogoutPath;
  });
  ASSERT_NE(logout, requests.end());
  EXPECT_EQ(std::count_if(requests.begin(), logout, [](const RecordedRequest& r) {
              return r.path == FakeWeChatSession::kOplogPath;
            }),
            1);
  for (auto after = logout + 1; after != requests.end(); ++after)
    ADD_FAILURE() << "after the logout: " << after->path;
  for (const std::string& text : TextsOf(web.port, base::Controls::标签_提示))
    EXPECT_EQ(text.find("掉线"), std::string::npos) << text;
  ExpectSignedOutLook(web.port);
}

// A worker that sends for a session sends nothing once the session has ended, also when it
// asks without looking: its request in flight is cut, the next one never leaves, and a new
// sign-in does not make the old session's work send under the new one.
TEST(SignOutTest, EndsTheSendsOfItsSession) {
  namespace fake = testing_support::fake_send;
  struct Case {
    const char* what;
    bool in_flight;        // the worker is waiting for its first send's answer at the sign-out
    bool signed_in_again;  // a new sign-in comes between the sign-out and the worker's start
    std::size_t sent;      // sends that reach the service, all before the sign-out
  };
  const Case cases[] = {
      {"a send in flight is cut and none follows", true, false, 1},
      {"taken before the sign-out, started after it", false, false, 0},
      {"taken before the sign-out, started after the next sign-in", false, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SessionFixture web;
    web.fake.ServeLogout();
    web.server.Reply(fake::kSendMsgPath, {.body = fake::SendMsgText(0), .hang = true});
    webclient::PrepareSendMessageTemplate(web.client);
    const webclient::SessionTicket ticket = webclient::CurrentSession(web.app());
    std::mutex mutex;
    std::vector<std::string> results;
    const auto start = [&] {
      return web.app()
          .threads
          .Start("sends",
                 [&, ticket](std::stop_token) {
                   const webclient::SessionBinding session(web.app().threads, ticket);
                   for (int n = 0; n < 2; ++n) {
                     const std::string result =
                         webclient::SendTextMessage(web.client, "晚安", "@f1");
                     std::lock_guard lock(mutex);
                     results.push_back(result);
                   }
                 })
          .Release();
    };
    base::ThreadId worker = 0;
    if (c.in_flight) {
      worker = start();
      ASSERT_TRUE(web.server.WaitForRequests(1));
    }
    webclient::SignOutWeChat(web.client);
    if (c.signed_in_again) web.SignIn();
    if (!c.in_flight) worker = start();
    ASSERT_TRUE(web.app().threads.Join(worker, std::chrono::seconds(10)));

    EXPECT_EQ(web.server.RequestsTo(fake::kSendMsgPath).size(), c.sent);
    EXPECT_TRUE(FakeWeChatSession::AfterSignOut(web.server.Requests(), fake::kSendMsgPath).empty());
    EXPECT_EQ(results, (std::vector<std::string>{"失败！", "失败！"}));
  }
}

}  // namespace
