// The member database across starts of one program folder: a start killed right after making
// tuanke.db left it empty, and the next start cannot read its settings, so its database password
// is its own alone. That run leaves the file empty wherever it would open the connection (the
// start, the sign-in's group read, an invitation's record) and says why: made into a database
// with that password, the file would refuse every later start, and being there, it would never
// be made anew. The next start that reads its settings makes it the database.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/program.h"
#include "support/fake_https_server.h"
#include "support/fake_wechat_session.h"
#include "support/fake_wechat_sync.h"
#include "support/member_database_rows.h"
#include "support/program_on_fakes.h"
#include "support/read_observer.h"
#include "support/recording_window_port.h"
#include "support/temp_folder.h"
#include "webclient/sign_out.h"

namespace {

namespace fs = std::filesystem;
using testing_support::FakeWeChatSession;
using testing_support::RecordedRequest;
using testing_support::ScriptedReply;
namespace fake_sync = testing_support::fake_sync;
using Rows = std::vector<std::vector<std::string>>;

constexpr auto kBound = std::chrono::seconds(10);

const testing_support::FakeGroup kGroup{
    "@@group01",
    "读书会",
    {{.uin = "1234567", .user_name = "@m1", .nick_name = "甲"},
     {.uin = "7654321", .user_name = "@new", .nick_name = "新人"}}};

// The service for one sign-in with kGroup: the group read, then one round bringing `messages`,
// after which the long poll waits. A member list (asked for by a join notice) is kGroup's, the
// details of each member his own.
void ServeSession(testing_support::FakeHttpsServer& server,
                  const std::vector<fake_sync::SyncMessage>& messages) {
  std::vector<fake_sync::FakeMember> listed;
  for (const testing_support::FakeMember& m : kGroup.members)
    listed.push_back({.UserName = m.user_name, .NickName = m.nick_name});
  const std::string member_list = fake_sync::BatchContactText(
      {fake_sync::GroupContact({kGroup.user_name, kGroup.name, "", "2", listed})});
  // Kept by the handler: the server answers until the program has ended.
  server.Handle(FakeWeChatSession::kBatchPath, [member_list](const RecordedRequest& request) {
    const nlohmann::json body = nlohmann::json::parse(request.body);
    if (body["List"][0].contains("ChatRoomId")) return ScriptedReply{.body = member_list};
    std::vector<nlohmann::ordered_json> details;
    for (const nlohmann::json& item : body["List"])
      for (const testing_support::FakeMember& m : kGroup.members)
        if (item["UserName"] == m.user_name)
          details.push_back(FakeWeChatSession::MemberDetailsContact(m, kGroup.user_name));
    return ScriptedReply{.body = fake_sync::BatchContactText(details)};
  });
  server.ReplyInTurn(FakeWeChatSession::kSyncPath,
                     {{.body = FakeWeChatSession::GroupSyncReplyText({kGroup})},
                      {.body = fake_sync::WebwxsyncText(messages, {{1, 700}})}});
  server.ReplyInTurn(FakeWeChatSession::kSyncCheckPath,
                     {{.body = fake_sync::SynccheckText(0, 2)}, {.hang = true}});
}

// Signs in and waits until the loop's round has been handed on (the loop polls again), then
// signs out.
void SignInOneRoundAndSignOut(testing_support::FakeHttpsServer& server,
                              testing_support::ProgramOnFakes& run) {
  ASSERT_NE(webclient::RunQrSignInThread(run.program().client(),
                                         std::make_shared<testing_support::SilentQrView>())
                .Release(),
            0u);
  ASSERT_TRUE(testing_support::WaitUntil(
      server, [&] { return server.RequestsTo(FakeWeChatSession::kSyncCheckPath).size() == 2; }));
  ASSERT_TRUE(
      run.state().threads.Join(webclient::SignOutWeChatThread(run.program().client()), kBound));
}

bool Prompted(const testing_support::RecordingWindowPort& port, const std::string& text) {
  for (const auto& call : port.Calls())
    if (call.what == "SetText" && call.control == base::Controls::标签_提示 && call.text == text)
      return true;
  return false;
}

TEST(MemberDatabaseStartTest, AnEmptyFileIsMadeTheDatabaseOnlyByAStartThatStoredItsPassword) {
  testing_support::TempFolder folder;
  const fs::path settings = folder.path() / "data" / "settings.ini";
  const fs::path database = folder.path() / "tuanke.db";
  fs::create_directories(settings.parent_path());
  std::ofstream(settings) << "[settings]\r\ndatabase_password=kept\r\n";
  std::ofstream(database).close();

  {
    const testing_support::UnreadableFile unreadable(settings);
    testing_support::FakeHttpsServer server;
    testing_support::RecordingWindowPort port;
    testing_support::ProgramOnFakes run(server, port, folder.path());
    ASSERT_FALSE(run.state().settings.database_password_stored);
    const testing_support::FakeSignInToSession service(server, run.hosts(), {kGroup});
    ServeSession(server, {{.FromUserName = kGroup.user_name,
                           .ToUserName = "@me",
                           .MsgType = 10000,
                           .Content = "\"甲\"邀请\"新人\"加入了群聊"}});
    testing::internal::CaptureStderr();
    EXPECT_FALSE(run.Start());
    SignInOneRoundAndSignOut(server, run);
    const std::string said = testing::internal::GetCapturedStderr();

    EXPECT_EQ(fs::file_size(database), 0u);
    EXPECT_NE(said.find("tuanke.db is empty and is not made into the database in this run: the "
                        "database password could not be stored"),
              std::string::npos)
        << said;
    EXPECT_TRUE(Prompted(port, "数据库连接失败！"));
    // The join was handled up to its record: the new member's details were asked for.
    bool asked = false;
    for (const RecordedRequest& request : server.RequestsTo(FakeWeChatSession::kBatchPath))
      asked = asked || request.body.find(R"("UserName":"@new")") != std::string::npos;
    EXPECT_TRUE(asked);
    EXPECT_FALSE(Prompted(port, "添加邀请入群数据失败"));
  }

  testing_support::FakeHttpsServer server;
  testing_support::RecordingWindowPort port;
  testing_support::ProgramOnFakes run(server, port, folder.path());
  ASSERT_TRUE(run.state().settings.database_password_stored);
  const testing_support::FakeSignInToSession service(server, run.hosts(), {kGroup});
  ServeSession(server, {});
  EXPECT_TRUE(run.Start());
  SignInOneRoundAndSignOut(server, run);

  EXPECT_TRUE(Prompted(port, "群列表读取完成！"));
  EXPECT_EQ(
      testing_support::DatabaseRows(
          database, "kept", "SELECT 临时标识, 固定标识, 成员名字 FROM 成员标识 ORDER BY rowid"),
      (Rows{{"@m1", "1234567", "甲"}, {"@new", "7654321", "新人"}}));
  EXPECT_EQ(testing_support::DatabaseRows(database, "kept", "SELECT count(*) FROM 邀请统计"),
            (Rows{{"0"}}));
}

}  // namespace
