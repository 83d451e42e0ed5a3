// The group guards as a group owner meets them, through the program's own start-up: the rule
// files are on disk before the sign-in, the session start reads the group and its members, and
// the synchronisation loop brings the notices. A member whose name holds quotes is found by the
// name the notice gives; an inviter is never removed for the join lines the program composes.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/program.h"
#include "rules/engine.h"
#include "rules/rule_catalogue.h"
#include "rules/rule_file.h"
#include "support/fake_https_server.h"
#include "support/fake_wechat_send.h"
#include "support/fake_wechat_session.h"
#include "support/fake_wechat_sync.h"
#include "support/program_on_fakes.h"
#include "support/recording_window_port.h"

namespace {

namespace fs = std::filesystem;
using testing_support::FakeWeChatSession;
using testing_support::RecordedRequest;
using testing_support::ScriptedReply;
namespace fake_send = testing_support::fake_send;
namespace fake_sync = testing_support::fake_sync;

constexpr char kQuoted[] = "q\"u'o`te";

void WriteRules(const fs::path& rule_dir, rules::RuleFamilyId family, const char* file,
                std::vector<std::string> cells) {
  ASSERT_TRUE(
      rules::WriteRuleFile(rules::GetRuleFamily(family), rule_dir / file, {{std::move(cells), 1}}));
}

// The group 读书会 locks its name (renamer removed and told), removes flooders ("按秒", two
// messages) and advertisers of 读书. A member named q"u'o`te renames it; then 邀请人 invites
// three people at once. Only the renamer is removed, by one request naming him.
TEST(GroupGuardsTest, QuotedRenamerIsRemovedAndAnInviterOfThreeIsNot) {
  testing_support::FakeHttpsServer server;
  testing_support::RecordingWindowPort port;
  testing_support::ProgramOnFakes run(
      server, port, [](base::AppState& state) { return std::make_unique<rules::Engine>(state); });
  app::Program& program = run.program();
  base::AppState& state = run.state();
  ASSERT_TRUE(run.Start());

  // Bound by the group's name: the group has no stable id in these replies.
  const fs::path rule_dir = run.folder() / "data/rule";
  WriteRules(rule_dir, rules::RuleFamilyId::kGroupLock, "GroupLock.ini",
             {"1", "读书会", "读书会", "恢复并移出", "是", "{name}请勿改群名", "", "0"});
  WriteRules(rule_dir, rules::RuleFamilyId::kGroupHarass, "GroupHarass.ini",
             {"1", "读书会", "按秒", "1", "2", "只移出群", "{name}刷屏", "", "0"});
  WriteRules(rule_dir, rules::RuleFamilyId::kGroupAdvertisement, "GroupAdvertisement.ini",
             {"1", "读书会", "读书", "只移出群", "{name}发广告", "", "0"});

  fake_send::ScriptAll(server);
  const testing_support::FakeGroup group{
      "@@group01",
      "读书会",
      {{.uin = "1234567", .user_name = "@quoted", .nick_name = kQuoted},
       {.uin = "7654321", .user_name = "@inviter", .nick_name = "邀请人"},
       {.uin = "7654322", .user_name = "@new1", .nick_name = "新人一"},
       {.uin = "7654323", .user_name = "@new2", .nick_name = "新人二"},
       {.uin = "7654324", .user_name = "@new3", .nick_name = "新人三"}}};
  const testing_support::FakeSignInToSession service(server, run.hosts(), {group}, {{"1", "650"}});
  // The member list of the group (asked for by a join notice) beside the members' details.
  std::vector<fake_sync::FakeMember> listed;
  for (const testing_support::FakeMember& m : group.members)
    listed.push_back({.UserName = m.user_name, .NickName = m.nick_name});
  const std::string member_list = fake_sync::BatchContactText(
      {fake_sync::GroupContact({group.user_name, group.name, "", "5", listed})});
  // The server answers until the program has ended, after this test's locals: the handler keeps
  // its own copies.
  server.Handle(
      FakeWeChatSession::kBatchPath, [group, member_list](const RecordedRequest& request) {
        const nlohmann::json body = nlohmann::json::parse(request.body);
        if (body["List"][0].contains("ChatRoomId")) return ScriptedReply{.body = member_list};
        // Each member the list names, with his details.
        std::vector<nlohmann::ordered_json> details;
        for (const nlohmann::json& item : body["List"])
          for (const testing_support::FakeMember& m : group.members)
            if (item["UserName"] == m.user_name)
              details.push_back(FakeWeChatSession::MemberDetailsContact(m, group.user_name));
        return ScriptedReply{.body = fake_sync::BatchContactText(details)};
      });

  const std::string rename = std::string("\"") + kQuoted + "\"修改群名为“乱改”";
  const std::string join = "\"邀请人\"邀请\"新人一\"、\"新人二\"、\"新人三\"加入了群聊";
  server.ReplyInTurn(
      FakeWeChatSession::kSyncPath,
      {{.body = FakeWeChatSession::GroupSyncReplyText({group})},
       {.body = fake_sync::WebwxsyncText({fake_sync::SyncMessage{.FromUserName = group.user_name,
                                                                 .ToUserName = "@me",
                                                                 .MsgType = 10000,
                                                                 .Content = rename},
                                          fake_sync::SyncMessage{.FromUserName = group.user_name,
                                                                 .ToUserName = "@me",
                                                                 .MsgType = 10000,
                                                                 .Content = join,
                                                                 .MsgId = "6280453512781446291"}},
                                         {{1, 700}})}});
  server.ReplyInTurn(FakeWeChatSession::kSyncCheckPath,
                     {{.body = fake_sync::SynccheckText(0, 2)}, {.hang = true}});

  ASSERT_EQ(webclient::DecideSignInClick(state.state), webclient::SignInClick::kOpenQrWindow);
  ASSERT_NE(webclient::RunQrSignInThread(program.client(),
                                         std::make_shared<testing_support::SilentQrView>())
                .Release(),
            0u);

  // The join is through once the last invitee's details were asked for a second time (the
  // session start asked first), after his row was listed and its workers started; then every
  // worker ends.
  ASSERT_TRUE(testing_support::WaitUntil(server, [&] {
    int asked = 0;
    for (const RecordedRequest& request : server.RequestsTo(FakeWeChatSession::kBatchPath)) {
      const nlohmann::json body = nlohmann::json::parse(request.body);
      for (const nlohmann::json& item : body["List"]) asked += item["UserName"] == "@new3";
    }
    return asked == 2;
  }));
  EXPECT_EQ(state.tables.超级列表框_群组_实时消息.RowCount(), 4);
  ASSERT_TRUE(testing_support::WaitUntil(server, [&] {
    return state.threads.RunningNames().size() <= 1;  // the synchronisation loop, waiting
  }));

  const std::vector<RecordedRequest> removals = [&] {
    std::vector<RecordedRequest> found;
    for (const RecordedRequest& request : server.RequestsTo(fake_send::kUpdateChatRoomPath))
      if (request.QueryValue("fun") == "delmember") found.push_back(request);
    return found;
  }();
  ASSERT_EQ(removals.size(), 1u);
  EXPECT_EQ(removals[0].method, "POST");
  EXPECT_EQ(removals[0].host, "wx.localhost");
  const nlohmann::json body = nlohmann::json::parse(removals[0].body);
  EXPECT_EQ(body["DelMemberList"], "@quoted");
  EXPECT_EQ(body["ChatRoomName"], "@@group01");

  // Renamed back, and the one notice of the name lock went out once the removal was confirmed.
  std::vector<std::string> sent;
  for (const RecordedRequest& request : server.RequestsTo(fake_send::kSendMsgPath))
    sent.push_back(nlohmann::json::parse(request.body)["Msg"]["Content"]);
  EXPECT_EQ(sent, std::vector<std::string>{std::string(kQuoted) + "请勿改群名"});
}

}  // namespace
