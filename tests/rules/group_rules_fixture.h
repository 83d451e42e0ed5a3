#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "rules/engine.h"
#include "support/fake_wechat_send.h"
#include "support/manual_clock.h"
#include "support/web_test_fixture.h"
#include "webclient/member_records.h"
#include "webclient/send_message.h"

namespace rules_testing {

namespace fake = testing_support::fake_send;

// A line ending with the log's time text ("…年…月…日…"), cut off.
inline std::string WithoutTime(const std::string& line) {
  const std::size_t year = line.rfind("年");
  if (year == std::string::npos) return line;
  std::size_t start = year;
  while (start > 0 && line[start - 1] >= '0' && line[start - 1] <= '9') --start;
  return line.substr(0, start);
}

// A signed-in session against the fake service, whose sends and member removals all succeed
// (unless a test scripts otherwise); the group 读书会 @@g1 listed; its member record holding the
// members @m1 … @m105 named 成员1 … 成员105 and a member @wo who calls himself 我.
class GroupRulesFixture : public ::testing::Test, public testing_support::WebTestFixture {
 protected:
  GroupRulesFixture() : engine(app(), clock.Function()) {
    SignIn("@me");
    fake::ScriptAll(server);
    webclient::WebClient sender = engine.Client();
    webclient::PrepareSendMessageTemplate(sender);
    webclient::PrepareUploadTemplates(sender);
    std::filesystem::create_directories(app().paths.record_dir);
    app().tables.超级列表框_群列表.AppendRow({"1", "读书会", "106", "@@g1", "7001"});
    std::vector<webclient::MemberRecordEntry> members;
    for (int n = 1; n <= 105; ++n)
      members.push_back({.UserName = "@m" + std::to_string(n),
                         .NickName = "成员" + std::to_string(n),
                         .Group = "@@g1"});
    members.push_back({.UserName = "@wo", .NickName = "我", .Group = "@@g1"});
    EXPECT_TRUE(webclient::AppendMemberRecords(app().paths, "@@g1", members));
  }
  ~GroupRulesFixture() override { app().threads.StopAll(std::chrono::seconds(10)); }

  // Waits until every worker has returned (they are not stopped: they run to their end).
  void WaitForWorkers() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (app().threads.RunningCount() > 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(app().threads.RunningCount(), 0u);
  }

  // A message listed in the group real-time list, as the intake lists it; each time text here
  // stands for a second of its own.
  base::RowId ListMessage(const std::string& sender, const std::string& nick,
                          const std::string& text, const std::string& time = "12:00:00",
                          const std::string& group = "@@g1") {
    namespace row = base::group_row;
    return app().tables.超级列表框_群组_实时消息.AppendNumberedRow(
        base::CellsByName({{row::kSenderNick, nick},
                           {row::kGroupName, "读书会"},
                           {row::kText, text},
                           {row::kTime, time},
                           {row::kGroup, group},
                           {row::kSender, sender},
                           {row::kMessageSender, sender},
                           {row::kSecond, time}}));
  }

  // The texts the service was asked to send, in order, with their receivers.
  std::vector<std::string> SentTexts(const std::string& to = "@@g1") const {
    std::vector<std::string> texts;
    for (const auto& request : server.RequestsTo(fake::kSendMsgPath)) {
      const nlohmann::json body = nlohmann::json::parse(request.body);
      if (body["Msg"]["ToUserName"] == to) texts.push_back(body["Msg"]["Content"]);
    }
    return texts;
  }
  // The members the service was asked to remove, in order ("member in group").
  std::vector<std::string> Removals() const {
    std::vector<std::string> removed;
    for (const auto& request : server.RequestsTo(fake::kUpdateChatRoomPath)) {
      const nlohmann::json body = nlohmann::json::parse(request.body);
      removed.push_back(body.value("DelMemberList", std::string()) + " in " +
                        body.value("ChatRoomName", std::string()));
    }
    return removed;
  }
  // The lines of the group log, in order.
  std::vector<std::string> LogLines() const {
    std::vector<std::string> lines;
    for (const auto& call : port.Calls())
      if (call.what == "AppendLine" && call.control == base::Controls::编辑框_群组日志)
        lines.push_back(call.text);
    return lines;
  }

  // The lines of the friend log, without their time, in order.
  std::vector<std::string> FriendLogLines() const {
    std::vector<std::string> lines;
    for (const auto& call : port.Calls())
      if (call.what == "AppendLine" && call.control == base::Controls::编辑框_好友日志)
        lines.push_back(WithoutTime(call.text));
    return lines;
  }

  testing_support::ManualClock clock;
  rules::Engine engine;
};

}  // namespace rules_testing
