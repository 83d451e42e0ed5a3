// The program as a user meets it, from the first start on an empty folder to the sign-out, run
// through the program's own start-up code with a recording port in place of the windows and a
// fake web service in place of the real one. Read this first: every later test looks at one
// part of this path in detail.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/program.h"
#include "rules/engine.h"
#include "rules/rule_file.h"
#include "support/fake_https_server.h"
#include "support/fake_wechat_send.h"
#include "support/fake_wechat_session.h"
#include "support/fake_wechat_sync.h"
#include "support/manual_clock.h"
#include "support/member_database_rows.h"
#include "support/program_on_fakes.h"
#include "support/recording_rule_engine.h"
#include "support/recording_window_port.h"
#include "ui/core/task_rules.h"
#include "ui/core/task_runner.h"
#include "webclient/qr_sign_in.h"
#include "webclient/session_scope.h"
#include "webclient/sign_out.h"

namespace {

namespace fs = std::filesystem;
using testing_support::FakeWeChatSession;
using testing_support::RecordedRequest;
using testing_support::ScriptedReply;
namespace fake_sync = testing_support::fake_sync;

constexpr auto kBound = std::chrono::seconds(10);

// What the QR window would show; the sign-in reports to it from its thread.
class RecordingQrView : public webclient::QrSignInView {
 public:
  void SetCaption(const std::string& text) override { Add("caption " + text); }
  void ShowQrCode(const std::string& picture) override { Add("qr " + picture); }
  void ShowScannerAvatar(const std::string&) override { Add("avatar"); }
  void Close() override { Add("close"); }
  std::vector<std::string> Shown() const {
    std::lock_guard lock(mutex_);
    return shown_;
  }

 private:
  void Add(std::string what) {
    std::lock_guard lock(mutex_);
    shown_.push_back(std::move(what));
  }
  mutable std::mutex mutex_;
  std::vector<std::string> shown_;
};

std::vector<std::string> Paths(const std::vector<RecordedRequest>& requests) {
  std::vector<std::string> paths;
  for (const RecordedRequest& request : requests) paths.push_back(request.path);
  return paths;
}

TEST(FirstStartToSignOutTest, EmptyFolderSignInOneSyncRoundAndSignOut) {
  testing_support::FakeHttpsServer server;
  testing_support::RecordingWindowPort port;

  // The program's own rule engine, watched on its way in.
  testing_support::RecordingRuleEngine* engine = nullptr;
  testing_support::ProgramOnFakes run(server, port, [&](base::AppState& state) {
    auto watched = std::make_unique<testing_support::RecordingRuleEngine>(
        std::make_unique<rules::Engine>(state));
    engine = watched.get();
    return watched;
  });
  app::Program& program = run.program();
  base::AppState& state = run.state();
  const fs::path& folder = run.folder();

  // 1. The first start makes the folders and the member database with its tables.
  ASSERT_TRUE(run.FolderWasEmpty());
  ASSERT_TRUE(run.Start());
  for (const char* dir : {"data", "data/rule", "data/record"})
    EXPECT_TRUE(fs::is_directory(folder / dir)) << dir;
  const fs::path database = folder / "tuanke.db";
  ASSERT_TRUE(fs::exists(database));
  EXPECT_EQ(testing_support::DatabaseRows(
                database, state.settings.database_password,
                "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"),
            (std::vector<std::vector<std::string>>{{"成员标识"}, {"邀请统计"}}));

  // The service: a QR code, a confirmed scan, the tokens; a session with one group of two
  // members; then one synchronisation round carrying a group message, after which the long
  // poll waits.
  const testing_support::FakeGroup group{
      "@@group01",
      "读书会",
      {{.uin = "1234567", .user_name = "@m1", .nick_name = "甲"},
       {.uin = "7654321", .user_name = "@m2", .nick_name = "乙"}}};
  const testing_support::FakeSignInToSession service(server, run.hosts(), {group});
  fake_sync::SyncMessage message{
      .FromUserName = group.user_name, .ToUserName = "@me", .Content = "@m1:<br/>大家好"};
  // The session start's group read comes first, the loop's round after it.
  server.ReplyInTurn(FakeWeChatSession::kSyncPath,
                     {{.body = FakeWeChatSession::GroupSyncReplyText({group})},
                      {.body = fake_sync::WebwxsyncText({message}, {{1, 700}, {2, 701}})}});
  server.ReplyInTurn(FakeWeChatSession::kSyncCheckPath,
                     {{.body = fake_sync::SynccheckText(0, 2)}, {.hang = true}});

  // 2. The QR sign-in, as the QR window runs it.
  ASSERT_EQ(webclient::DecideSignInClick(state.state), webclient::SignInClick::kOpenQrWindow);
  auto view = std::make_shared<RecordingQrView>();
  ASSERT_NE(webclient::RunQrSignInThread(program.client(), view).Release(), 0u);

  // 3. The session start lists the group and its members and fills the database; 4. the loop's
  // round reaches the rule engine.
  ASSERT_TRUE(testing_support::WaitUntil(server, [&] {
    for (const auto& call : engine->Calls())
      if (call.front() == "HandleGroupMessage") return true;
    return false;
  }));
  ASSERT_TRUE(testing_support::WaitUntil(server, [&] {
    return server.RequestsTo(FakeWeChatSession::kOplogPath).size() == 2;  // pinned, unpinned
  }));
  EXPECT_EQ(view->Shown().back(), "close");
  EXPECT_EQ(state.state.WxSignedIn.load(), 1);
  EXPECT_EQ(state.state.session.Get().MyUserName, "@me");
  EXPECT_EQ(port.Text(base::Controls::超级按钮_登录), "退出微信");
  EXPECT_EQ(port.Text(base::Controls::标签_帐户提示), "欢迎您：我的昵称 么么哒！");
  ASSERT_EQ(state.tables.超级列表框_群列表.RowCount(), 1);
  EXPECT_EQ(state.tables.超级列表框_群列表.GetCell(0, 3), "@@group01");
  EXPECT_EQ(
      testing_support::DatabaseRows(
          database, state.settings.database_password,
          "SELECT 临时标识, 固定标识, 成员名字 FROM 成员标识 ORDER BY rowid"),
      (std::vector<std::vector<std::string>>{{"@m1", "1234567", "甲"}, {"@m2", "7654321", "乙"}}));
  EXPECT_TRUE(fs::exists(folder / "data/record" / "@@group01.ini"));
  const auto group_message = [&] {
    for (const auto& call : engine->Calls())
      if (call.front() == "HandleGroupMessage") return call;
    return testing_support::RecordingRuleEngine::Call{};
  }();
  ASSERT_EQ(group_message.size(), 6u);
  EXPECT_EQ(group_message[1], "@m1");
  EXPECT_EQ(group_message[2], "@@group01");
  EXPECT_EQ(group_message[3], "大家好");
  EXPECT_EQ(state.state.session.Get().WxSyncKey, "1_700|2_701");

  // 5. The sign-out, as the signed-in button runs it: the loop stops first, then the group is
  // unpinned and the logout posted; nothing reads the logout as a lost session.
  ASSERT_EQ(webclient::DecideSignInClick(state.state), webclient::SignInClick::kSignOut);
  const std::size_t before = server.Requests().size();
  const base::ThreadId sign_out = webclient::SignOutWeChatThread(program.client());
  ASSERT_NE(sign_out, 0u);
  ASSERT_TRUE(state.threads.Join(sign_out, kBound));
  const auto after = server.Requests();
  const std::vector<RecordedRequest> sign_out_requests(after.begin() + before, after.end());
  EXPECT_EQ(Paths(sign_out_requests), (std::vector<std::string>{FakeWeChatSession::kOplogPath,
                                                                FakeWeChatSession::kLogoutPath}));
  EXPECT_EQ(sign_out_requests.back().method, "POST");
  EXPECT_EQ(sign_out_requests.back().host, "wx.localhost");
  EXPECT_EQ(sign_out_requests.back().body, "sid=QwErTy12sid&uin=2100123456");
  EXPECT_EQ(state.state.WxSignedIn.load(), 0);
  EXPECT_EQ(state.http.WxCookies.Get(), "");
  EXPECT_EQ(port.Text(base::Controls::超级按钮_登录), "微信登录");
  EXPECT_EQ(port.Text(base::Controls::标签_提示).find("掉线"), std::string::npos);
  EXPECT_EQ(webclient::DecideSignInClick(state.state), webclient::SignInClick::kOpenQrWindow);
  EXPECT_EQ(state.threads.RunningCount(), 0u);

  // The requests the service saw, in the order a user's run makes them.
  const std::vector<std::string> first_steps = {"/",
                                                "/jslogin",
                                                "/qrcode/uuid01",
                                                "/cgi-bin/mmwebwx-bin/login",
                                                "/cgi-bin/mmwebwx-bin/webwxnewloginpage",
                                                FakeWeChatSession::kInitPath};
  const auto all = Paths(server.Requests());
  ASSERT_GE(all.size(), first_steps.size());
  EXPECT_EQ(std::vector<std::string>(all.begin(), all.begin() + first_steps.size()), first_steps);
}

// A group timed-send rule saved before, due in the minute after the sign-in: the sign-in binds it
// to its group and arms the timer, and the timer's ticks in its minute send it once.
TEST(FirstStartToSignOutTest, AGroupTimedSendDueAfterTheSignInIsSentOnce) {
  testing_support::FakeHttpsServer server;
  testing_support::RecordingWindowPort port;
  testing_support::ManualClock clock;
  clock.SetLocal(2026, 12, 1, 10, 29, 30);

  rules::Engine* engine = nullptr;
  testing_support::ProgramOnFakes run(server, port, [&](base::AppState& state) {
    auto made = std::make_unique<rules::Engine>(state, clock.Function());
    engine = made.get();
    return made;
  });
  app::Program& program = run.program();
  base::AppState& state = run.state();
  ASSERT_TRUE(run.Start());

  const rules::RuleFamily& family = rules::GetRuleFamily(rules::RuleFamilyId::kGroupTime);
  ASSERT_TRUE(
      rules::WriteRuleFile(family, rules::RuleFilePath(state.paths, family),
                           {rules::RuleRow{{"", "旧群名", "固定时间", "10:30", "文本", "固定",
                                            "早上好", "@@old", "10", "30", "7001", ""},
                                           1}}));

  const testing_support::FakeGroup group{
      .user_name = "@@group01", .name = "读书会", .members = {}, .seq = "7001"};
  testing_support::FakeSignInToSession service(server, run.hosts(), {group});
  service.session.ServeGroups({group});
  service.session.HoldSyncCheck();
  server.Reply(testing_support::fake_send::kSendMsgPath,
               {.body = testing_support::fake_send::SendMsgText(0)});

  auto view = std::make_shared<RecordingQrView>();
  ASSERT_NE(webclient::RunQrSignInThread(program.client(), view).Release(), 0u);
  const auto armed = [&] {
    for (const auto& call : port.Calls())
      if (call.what == "SetTimerPeriod" && call.control == base::Controls::时钟_群定时)
        return call.text;
    return std::string();
  };
  ASSERT_TRUE(testing_support::WaitUntil(
      server, [&] { return port.Text(base::Controls::标签_提示).starts_with("准备就绪") && !armed().empty(); }));
  EXPECT_EQ(armed(), "20000");
  const base::Table& rules_table = state.tables.超级列表框_群组_定时规则;
  EXPECT_EQ(rules_table.GetCell(0, 7), "@@group01");
  EXPECT_EQ(rules_table.GetCell(0, 11), "未发送");

  // The timer's ticks, 20 seconds apart, as the main window runs them.
  for (int tick = 0; tick < 3; ++tick) {
    clock.SetLocal(2026, 12, 1, 10, 30, tick * 20);
    engine->RunGroupTimedSendTick();
  }
  const auto sends = [&] { return server.RequestsTo(testing_support::fake_send::kSendMsgPath); };
  ASSERT_TRUE(testing_support::WaitUntil(server, [&] { return !sends().empty(); }));
  ASSERT_TRUE(state.threads.Join(webclient::SignOutWeChatThread(program.client()), kBound));
  ASSERT_TRUE(
      testing_support::WaitUntil(server, [&] { return state.threads.RunningCount() == 0; }));
  ASSERT_EQ(sends().size(), 1u);
  const RecordedRequest sent = sends().front();
  EXPECT_EQ(sent.method, "POST");
  EXPECT_EQ(sent.host, "wx.localhost");
  EXPECT_NE(sent.body.find(R"("ToUserName":"@@group01")"), std::string::npos) << sent.body;
  EXPECT_NE(sent.body.find(R"("Content":"早上好")"), std::string::npos) << sent.body;
  EXPECT_EQ(rules_table.GetCell(0, 11), "已发送");
}

// Signed in with forty friends, a bulk send to all of them under way (each send answered in
// 100 ms): the sign-out ends it, and no send reaches the service after the sign-out's requests
// begin.
TEST(FirstStartToSignOutTest, SigningOutEndsABulkSendUnderWay) {
  namespace fake_send = testing_support::fake_send;
  testing_support::FakeHttpsServer server;
  testing_support::RecordingWindowPort port;
  testing_support::ProgramOnFakes run(server, port);
  app::Program& program = run.program();
  base::AppState& state = run.state();
  ASSERT_TRUE(run.Start());

  const testing_support::FakeGroup group{
      .user_name = "@@group01", .name = "读书会", .members = {}, .seq = "7001"};
  testing_support::FakeSignInToSession service(server, run.hosts(), {group});
  std::vector<fake_send::FakeContact> contacts;
  for (int n = 1; n <= 40; ++n)
    contacts.push_back({.UserName = "@friend" + std::to_string(n),
                        .NickName = "好友" + std::to_string(n),
                        .seq = std::to_string(620000 + n)});
  contacts.push_back({.UserName = group.user_name, .NickName = group.name, .seq = group.seq});
  server.Reply(FakeWeChatSession::kContactPath, {.body = fake_send::ContactListText(contacts)});
  service.session.ServeGroups({group});
  service.session.HoldSyncCheck();
  server.Reply(fake_send::kSendMsgPath,
               {.body = fake_send::SendMsgText(0), .delay = std::chrono::milliseconds(100)});

  ASSERT_NE(webclient::RunQrSignInThread(program.client(),
                                         std::make_shared<testing_support::SilentQrView>())
                .Release(),
            0u);
  ASSERT_TRUE(testing_support::WaitUntil(server, [&] {
    return port.Text(base::Controls::标签_提示).starts_with("准备就绪") &&
           state.tables.超级列表框_好友_列表_名单.RowCount() == 41;
  }));

  // The friend bulk send as its window runs it: every friend, one send after another.
  std::mutex mutex;
  std::vector<std::string> log;
  ui::TaskRunner runner(state, [&](const std::string& line) {
    std::lock_guard lock(mutex);
    log.push_back(line);
  });
  ui::TaskRun bulk;
  bulk.tasks =
      ui::BuildBulkSendTasks(state.tables.超级列表框_好友_列表_名单, 1, 7,
                             {.pick = ui::RowPick::kAll, .friends_only = true, .text = "晚安"});
  ASSERT_EQ(bulk.tasks.size(), 40u);
  bulk.action = [client = program.client()](const ui::Task& task) mutable {
    return ui::RunBulkSendTask(client, task);
  };
  ASSERT_TRUE(runner.Start(std::move(bulk)));
  const auto sends = [&] { return server.RequestsTo(fake_send::kSendMsgPath).size(); };
  ASSERT_TRUE(testing_support::WaitUntil(server, [&] { return sends() >= 3; }));

  const std::size_t before = server.Requests().size();
  ASSERT_TRUE(state.threads.Join(webclient::SignOutWeChatThread(program.client()), kBound));
  ASSERT_TRUE(testing_support::WaitUntil(server, [&] { return !runner.Running(); }));
  EXPECT_TRUE(
      FakeWeChatSession::AfterSignOut(server.Requests(), fake_send::kSendMsgPath, before).empty());
  EXPECT_LT(sends(), 40u);
  std::lock_guard lock(mutex);
  ASSERT_FALSE(log.empty());
  EXPECT_TRUE(log.back().starts_with(webclient::kSessionEndedText)) << log.back();
}

}  // namespace
