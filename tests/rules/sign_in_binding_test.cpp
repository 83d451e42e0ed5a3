#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/tables.h"
#include "rules/engine.h"
#include "rules/rule_catalogue.h"
#include "rules/rule_file.h"
#include "support/fake_wechat_account.h"
#include "support/fake_wechat_send.h"
#include "support/fake_wechat_session.h"
#include "support/manual_clock.h"
#include "support/member_database_rows.h"
#include "support/read_observer.h"
#include "support/web_test_fixture.h"
#include "webclient/friend_list.h"
#include "webclient/session_start.h"
#include "webclient/sign_out.h"

namespace {

using rules::RuleFamilyId;
using testing_support::FakeGroup;
using testing_support::FakeSignIn;
using testing_support::FakeWeChatSession;
using testing_support::NthSignIn;
using Rows = std::vector<std::vector<std::string>>;

// The group families, and the chat-command rules of groups.
constexpr RuleFamilyId kGroupFamilies[] = {
    RuleFamilyId::kGroupAnswer,        RuleFamilyId::kGroupTime,        RuleFamilyId::kGroupHarass,
    RuleFamilyId::kGroupAdvertisement, RuleFamilyId::kTransferAddGroup, RuleFamilyId::kGroupLock,
    RuleFamilyId::kMemberLock,         RuleFamilyId::kFixedApi};

class SignInBindingTest : public ::testing::Test, public testing_support::WebTestFixture {
 protected:
  SignInBindingTest() : engine(app(), clock.Function()), client{app(), engine} {
    SignIn();
    app().http.WxCookies.Set("wxuin=2100123456; wxsid=sid123");
    (void)app().database.OpenOrCreateDatabase();
    std::filesystem::create_directories(app().paths.rule_dir);
  }
  ~SignInBindingTest() override { app().threads.StopAll(std::chrono::seconds(10)); }

  // Per family: a rule saved with the group's stable id (under a name the group no longer has)
  // and one saved before its id was known, by name, with the id empty and with "0"; one with a
  // stored id of no group.
  void WriteRules(const std::string& seq, const std::string& name) {
    for (RuleFamilyId id : kGroupFamilies) {
      const rules::RuleFamily& family = rules::GetRuleFamily(id);
      std::vector<rules::RuleRow> rows;
      for (const auto& [stored_seq, stored_name] : std::vector<std::pair<std::string, std::string>>{
               {seq, "旧群名"}, {"", name}, {"0", name}, {"424242", name}}) {
        rules::RuleRow row{std::vector<std::string>(static_cast<std::size_t>(family.column_count)),
                           1};
        row.cells[static_cast<std::size_t>(family.seq_column)] = stored_seq;
        row.cells[static_cast<std::size_t>(family.name_column)] = stored_name;
        if (family.type_column >= 0)
          row.cells[static_cast<std::size_t>(family.type_column)] = "群组";
        rows.push_back(std::move(row));
      }
      ASSERT_TRUE(rules::WriteRuleFile(family, rules::RuleFilePath(app().paths, family), rows));
    }
  }

  // The friend timed rule 早上好 at 10:30 for the account's friend, saved with his stable id.
  void WriteFriendTimeRule() {
    const rules::RuleFamily& family = rules::GetRuleFamily(RuleFamilyId::kFriendTime);
    namespace column = base::friend_time_rule;
    rules::RuleRow rule{std::vector<std::string>(static_cast<std::size_t>(family.column_count)), 1};
    rule.cells[column::kName] = "老朋友";
    rule.cells[column::kTime] = "10:30";
    rule.cells[column::kType] = "文本内容";
    rule.cells[column::kMode] = "固定";
    rule.cells[column::kContent] = "早上好";
    rule.cells[column::kHour] = "10";
    rule.cells[column::kMinute] = "30";
    rule.cells[column::kSeq] = testing_support::kFakeFriendSeq;
    ASSERT_TRUE(rules::WriteRuleFile(family, rules::RuleFilePath(app().paths, family), {rule}));
  }

  std::vector<std::string> FriendLog() const {
    std::vector<std::string> lines;
    for (const auto& call : port.Calls())
      if (call.what == "AppendLine" && call.control == base::Controls::编辑框_好友日志)
        lines.push_back(call.text);
    return lines;
  }

  bool Running(const std::string& name) {
    for (const std::string& running : app().threads.RunningNames())
      if (running == name) return true;
    return false;
  }

  Rows MemberIdentities() {
    return testing_support::DatabaseRows(dir() / "tuanke.db", app().settings.database_password,
                                         "SELECT 临时标识 FROM 成员标识 ORDER BY rowid");
  }

  testing_support::ManualClock clock;
  rules::Engine engine;
  webclient::WebClient client;
};

// One account's sign-in after the other's, with a sign-out between. After each, the group rules of
// every family are bound to the group's user name of this session, whether saved with the
// group's stable id or, without one, by its name (the stable id comes from the contact list the
// session start fetched anyway); nothing of the last account's groups stays in use: an account
// without a group leaves every group rule unbound, the member page empty and 成员标识 empty.
TEST_F(SignInBindingTest, GroupRulesBindAtTheSignIn) {
  struct SignInCase {
    const char* name;
    std::vector<FakeGroup> groups;
    std::string bound;        // the user name the rules of the group 读书会 get
    Rows identities;          // 成员标识 after the sign-in
    std::size_t member_rows;  // the member page: the last group's members
  };
  const std::vector<SignInCase> cases = {
      {"an account with groups",
       {{.user_name = "@@feedbeef01",
         .name = "读书会",
         .members = {{.uin = "1234567", .user_name = "@m1", .nick_name = "甲"},
                     {.uin = "7654321", .user_name = "@m2", .nick_name = "乙"}},
         .seq = "7001"},
        {.user_name = "@@feedbeef02",
         .name = "无标识群",
         .members = {{.uin = "1122334", .user_name = "@m3", .nick_name = "丙"}},
         .seq = ""}},
       "@@feedbeef01",
       {{"@m1"}, {"@m2"}, {"@m3"}},
       1},
      {"another account, without a group", {}, "", {}, 0},
  };
  WriteRules("7001", "读书会");

  int n = 0;
  for (const SignInCase& c : cases) {
    SCOPED_TRACE(c.name);
    const FakeSignIn sign_in = NthSignIn(hosts(), ++n);
    testing_support::ServeSignIn(server, sign_in, c.groups);
    server.ClearRequests();
    testing_support::SignInAs(app(), hosts(), sign_in);

    webclient::InitializeWebSession(client);
    ASSERT_EQ(app().state.session.Get().MyUserName, sign_in.user_name);
    ASSERT_TRUE(server.WaitUntil([&] { return !Running("friend-list"); }));

    const base::Table& group_table = app().tables.超级列表框_群列表;
    ASSERT_EQ(group_table.RowCount(), static_cast<int>(c.groups.size()));
    for (int row = 0; row < group_table.RowCount(); ++row)
      EXPECT_EQ(group_table.GetCell(row, 4), c.groups[static_cast<std::size_t>(row)].seq);
    EXPECT_EQ(server.RequestsTo(FakeWeChatSession::kContactPath).size(), 2u)
        << "one for the pinning and the group read, one for the friend list";
    EXPECT_EQ(app().tables.超级列表框_群成员.RowCount(), static_cast<int>(c.member_rows));
    EXPECT_EQ(MemberIdentities(), c.identities);

    for (RuleFamilyId id : kGroupFamilies) {
      const rules::RuleFamily& family = rules::GetRuleFamily(id);
      SCOPED_TRACE(std::string(family.file_name));
      const base::Table& table = app().tables.*family.table;
      ASSERT_EQ(table.RowCount(), 4);
      for (int row = 0; row < 3; ++row)
        EXPECT_EQ(table.GetCell(row, family.user_name_column), c.bound) << row;
      EXPECT_EQ(table.GetCell(3, family.user_name_column), "");  // an id of no group: unbound
    }
    webclient::SignOutWeChat(client);
  }
}

// A friend timed rule that comes due while the groups are still being read sends once, with the
// host, tickets and user name of this session, to the friend's user name of this session: at the
// first sign-in, at one after a sign-out (the last session's send templates are gone), and there
// also when the refill of the friend rules is slow (the friend tick waits for it, rather than
// reading the rules still bound to the last session's user names).
TEST_F(SignInBindingTest, AFriendTimedRuleDueDuringTheGroupReadSendsWithThisSession) {
  struct DueCase {
    const char* name;
    bool signed_in_before;  // a sign-in at 10:00 and its sign-out came first
    bool slow_refill;
  };
  const DueCase cases[] = {
      {"the first sign-in", false, false},
      {"a sign-in after a sign-out", true, false},
      {"a sign-in after a sign-out, the friend rules refilled slowly", true, true},
  };
  const std::vector<FakeGroup> groups = {
      {.user_name = "@@feedbeef01",
       .name = "读书会",
       .members = {{.uin = "1234567", .user_name = "@m1", .nick_name = "甲"}},
       .seq = "7001"}};
  namespace column = base::friend_time_rule;

  // The slow refill: its read of the rule file waits until the test lets it go on.
  struct SlowRead {
    std::mutex mutex;
    std::condition_variable changed;
    bool holding = false, entered = false;
  } slow;
  const auto let_go = [&slow] {
    std::lock_guard lock(slow.mutex);
    slow.holding = false;
    slow.changed.notify_all();
  };
  const testing_support::ScopedReadObserver observer([&slow](const std::filesystem::path& file) {
    if (file.filename() != "FriendTime.ini") return true;
    std::unique_lock lock(slow.mutex);
    slow.entered = slow.holding;
    slow.changed.notify_all();
    slow.changed.wait(lock, [&slow] { return !slow.holding; });
    return true;
  });

  std::size_t logged = 0;  // the friend log's lines of the cases before
  const auto run = [&](const DueCase& c) {
    WriteFriendTimeRule();
    int n = 0;
    if (c.signed_in_before) {
      clock.SetLocal(2026, 12, 16, 10, 0, 5);
      const FakeSignIn before = NthSignIn(hosts(), ++n);
      testing_support::ServeSignIn(server, before, groups);
      testing_support::SignInAs(app(), hosts(), before);
      webclient::InitializeWebSession(client);
      ASSERT_TRUE(server.WaitUntil([&] { return !Running("friend-list"); }));
      ASSERT_TRUE(server.WaitUntil([&] {
        return app().tables.超级列表框_好友_定时规则.GetCell(0, column::kUserName) ==
               before.friend_user_name;
      }));
      webclient::SignOutWeChat(client);
      ASSERT_EQ(FriendLog().size(), logged);
    }

    clock.SetLocal(2026, 12, 16, 10, 30, 5);
    const FakeSignIn sign_in = NthSignIn(hosts(), ++n);
    testing_support::ServeSignIn(server, sign_in, groups);
    server.Reply(FakeWeChatSession::kSyncPath,
                 {.body = FakeWeChatSession::GroupSyncReplyText(groups), .hang = true});
    server.ClearRequests();
    {
      std::lock_guard lock(slow.mutex);
      slow.holding = c.slow_refill;
      slow.entered = false;
    }
    testing_support::SignInAs(app(), hosts(), sign_in);
    const base::ThreadId session = webclient::InitializeWebSessionThread(client);
    ASSERT_NE(session, 0u);

    if (c.slow_refill) {
      // The refill waits in its read until the friend list's thread is done with the friend
      // rules; a tick of that thread's own would have run by then.
      (void)server.WaitUntil([&] {
        std::lock_guard lock(slow.mutex);
        return slow.entered && !Running("friend-list");
      });
      let_go();
    }
    ASSERT_TRUE(server.WaitUntil([&] { return FriendLog().size() > logged; }));
    ASSERT_TRUE(
        server.WaitUntil([&] { return !server.RequestsTo(FakeWeChatSession::kSyncPath).empty(); }));
    EXPECT_EQ(app().tables.超级列表框_群列表.RowCount(), 0) << "sent while the groups are read";
    server.ReleaseHangs();
    EXPECT_TRUE(app().threads.Join(session, std::chrono::seconds(30)));

    const auto sends = server.RequestsTo(testing_support::fake_send::kSendMsgPath);
    ASSERT_EQ(sends.size(), 1u);
    const auto body = FakeWeChatSession::BodyJson(sends[0]);
    EXPECT_EQ(sends[0].host, testing_support::HostWithoutPort(sign_in.host));
    EXPECT_EQ(sends[0].QueryValue("pass_ticket"), sign_in.tokens.pass_ticket);
    EXPECT_EQ(body["BaseRequest"]["Uin"].dump(), sign_in.tokens.wxuin);
    EXPECT_EQ(body["BaseRequest"]["Sid"], sign_in.tokens.wxsid);
    EXPECT_EQ(body["BaseRequest"]["Skey"], sign_in.tokens.skey);
    EXPECT_EQ(body["Msg"]["FromUserName"], sign_in.user_name);
    EXPECT_EQ(body["Msg"]["ToUserName"], sign_in.friend_user_name);
    EXPECT_EQ(body["Msg"]["Content"], "早上好");
    ASSERT_EQ(FriendLog().size(), logged + 1);
    EXPECT_NE(FriendLog().back().find("成功！"), std::string::npos) << FriendLog().back();
    EXPECT_EQ(app().tables.超级列表框_好友_定时规则.GetCell(0, column::kSent), "已发送");
  };
  for (const DueCase& c : cases) {
    SCOPED_TRACE(c.name);
    run(c);
    let_go();
    server.ReleaseHangs();
    webclient::SignOutWeChat(client);
    ASSERT_TRUE(server.WaitUntil([&] { return app().threads.RunningCount() == 0; }));
    app().tables.超级列表框_好友_定时规则.DeleteAllRows();
    logged = FriendLog().size();
  }
}

// The friend list of a session is read slowly (a long list, a slow service) and the user signs out
// meanwhile. When the read ends, whether while signed out or once the next sign-in has its
// tokens, nothing of it is in use: the friend tables hold none of its friends, the friend-request
// body and the upload templates stay as the sign-out left them (empty: they held its skey and
// tickets), and no friend rule is refilled or sent for it. The next session's friend list builds
// them anew, with its own tokens, and its friend tick sends to its own friend.
TEST_F(SignInBindingTest, AFriendListReadOfAnEndedSessionBuildsNothing) {
  struct EndCase {
    const char* name;
    bool next_sign_in_first;  // the next sign-in has its tokens before the read ends
  };
  const EndCase cases[] = {
      {"the read ends while signed out", false},
      {"the read ends once the next sign-in has its tokens", true},
  };
  namespace column = base::friend_time_rule;
  constexpr int kUserName = base::friend_list::kUserName;
  base::Tables& tables = app().tables;
  const auto lists = [&](const std::string& user_name) {
    return tables.超级列表框_好友_列表_名单.FindRow(user_name, 0, kUserName) >= 0 ||
           tables.超级列表框_好友_列表_后台.FindRow(user_name, 0, kUserName) >= 0;
  };
  clock.SetLocal(2026, 12, 16, 10, 30, 5);  // the friend's timed rule is due: a tick sends it

  int n = 0;
  std::size_t logged = 0;
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFriendTimeRule();
    const FakeSignIn ended = NthSignIn(hosts(), ++n);
    const FakeSignIn next = NthSignIn(hosts(), ++n);
    testing_support::ServeSignIn(server, ended, {}, /*hold_contact_list=*/true);
    server.ClearRequests();
    testing_support::SignInAs(app(), hosts(), ended);
    const base::ThreadId session = webclient::InitializeWebSessionThread(client);
    ASSERT_NE(session, 0u);
    // The friend list's read and the session start's own read of the contact list, both held.
    ASSERT_TRUE(server.WaitUntil(
        [&] { return server.RequestsTo(FakeWeChatSession::kContactPath).size() == 2; }));
    webclient::SignOutWeChat(client);
    if (c.next_sign_in_first) testing_support::SignInAs(app(), hosts(), next);
    server.ReleaseHangs();
    ASSERT_TRUE(server.WaitUntil([&] { return app().threads.RunningCount() == 0; }));

    EXPECT_EQ(app().state.WxVerifyUserBodyTemplate.Get(), "");
    base::SendTemplateValues templates = app().state.send_templates.Get();
    EXPECT_EQ(templates.WxUploadBodyTemplate, "");
    EXPECT_EQ(templates.WxUploadHeaderTemplate, "");
    EXPECT_FALSE(lists(ended.friend_user_name));
    EXPECT_EQ(tables.超级列表框_好友_定时规则.RowCount(), 0) << "friend rules refilled";
    EXPECT_TRUE(server.RequestsTo(testing_support::fake_send::kSendMsgPath).empty());
    EXPECT_EQ(FriendLog().size(), logged);

    if (!c.next_sign_in_first) testing_support::SignInAs(app(), hosts(), next);
    testing_support::ServeSignIn(server, next, {});
    webclient::InitializeWebSession(client);
    ASSERT_TRUE(server.WaitUntil([&] { return !Running("friend-list"); }));
    ASSERT_TRUE(server.WaitUntil([&] { return FriendLog().size() > logged; }));

    const auto verify = nlohmann::json::parse(app().state.WxVerifyUserBodyTemplate.Get());
    EXPECT_EQ(verify["BaseRequest"]["Uin"].dump(), next.tokens.wxuin);
    EXPECT_EQ(verify["BaseRequest"]["Sid"], next.tokens.wxsid);
    EXPECT_EQ(verify["BaseRequest"]["Skey"], next.tokens.skey);
    EXPECT_EQ(verify["skey"], next.tokens.skey);
    templates = app().state.send_templates.Get();
    for (const std::string& own : {next.tokens.wxsid, next.tokens.skey, next.tokens.pass_ticket})
      EXPECT_NE(templates.WxUploadBodyTemplate.find(own), std::string::npos) << own;
    EXPECT_NE(templates.WxUploadHeaderTemplate.find("Host: file." + next.host), std::string::npos);
    EXPECT_TRUE(lists(next.friend_user_name));
    EXPECT_FALSE(lists(ended.friend_user_name));
    EXPECT_EQ(tables.超级列表框_好友_定时规则.GetCell(0, column::kUserName), next.friend_user_name);
    const auto sends = server.RequestsTo(testing_support::fake_send::kSendMsgPath);
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(FakeWeChatSession::BodyJson(sends[0])["Msg"]["ToUserName"], next.friend_user_name);
    ASSERT_EQ(FriendLog().size(), logged + 1);
    EXPECT_NE(FriendLog().back().find("成功！"), std::string::npos) << FriendLog().back();

    webclient::SignOutWeChat(client);
    ASSERT_TRUE(server.WaitUntil([&] { return app().threads.RunningCount() == 0; }));
    tables.超级列表框_好友_定时规则.DeleteAllRows();
    logged = FriendLog().size();
  }
}

// A session's friend list was read, and the refill of its friend rules is slow (its read of the
// rule file waits for the disk) until that session has ended and the next one is under way: its
// send templates built, its own friend list still being read. The old refill's tick marks and
// sends nothing under the next session: its rules are bound to the old session's friend, a user
// name the service no longer knows, and a sent mark would keep the next session's own tick from
// sending. The next session's tick, after its own refill, sends to its friend.
TEST_F(SignInBindingTest, AFriendRefillThatOutlivesItsSessionTicksNothing) {
  namespace column = base::friend_time_rule;
  WriteFriendTimeRule();
  clock.SetLocal(2026, 12, 16, 10, 30, 5);  // the friend's timed rule is due: a tick sends it
  struct SlowRead {
    std::mutex mutex;
    std::condition_variable changed;
    bool holding = true, entered = false;
  } slow;
  const auto let_go = [&slow] {
    std::lock_guard lock(slow.mutex);
    slow.holding = false;
    slow.changed.notify_all();
  };
  // Also when a check below ends the test early: no refill waits on for ever.
  struct AtEnd {
    std::function<void()> run;
    ~AtEnd() { run(); }
  } const released{[&] {
    let_go();
    app().threads.StopAll(std::chrono::seconds(10));
  }};
  const testing_support::ScopedReadObserver observer([&slow](const std::filesystem::path& file) {
    if (file.filename() != "FriendTime.ini") return true;
    std::unique_lock lock(slow.mutex);
    slow.entered = true;
    slow.changed.notify_all();
    slow.changed.wait(lock, [&slow] { return !slow.holding; });
    return true;
  });

  const FakeSignIn ended = NthSignIn(hosts(), 1);
  const FakeSignIn next = NthSignIn(hosts(), 2);
  testing_support::ServeSignIn(server, ended, {});
  testing_support::SignInAs(app(), hosts(), ended);
  ASSERT_NE(webclient::LoadFriendListThread(client), 0u);
  ASSERT_TRUE(server.WaitUntil([&] {
    std::lock_guard lock(slow.mutex);
    return slow.entered && !Running("friend-list");
  }));
  webclient::SignOutWeChat(client);

  testing_support::ServeSignIn(server, next, {}, /*hold_contact_list=*/true);
  server.ClearRequests();
  testing_support::SignInAs(app(), hosts(), next);
  const base::ThreadId session = webclient::InitializeWebSessionThread(client);
  ASSERT_NE(session, 0u);
  ASSERT_TRUE(server.WaitUntil(
      [&] { return server.RequestsTo(FakeWeChatSession::kContactPath).size() == 2; }));
  let_go();
  ASSERT_TRUE(server.WaitUntil(
      [&] { return !Running("LoadRules FriendTime.ini") && !Running("SendFriendTimedMessage"); }));
  EXPECT_TRUE(server.RequestsTo(testing_support::fake_send::kSendMsgPath).empty());
  EXPECT_TRUE(FriendLog().empty());
  EXPECT_NE(app().tables.超级列表框_好友_定时规则.GetCell(0, column::kSent), "已发送");

  server.ReleaseHangs();
  ASSERT_TRUE(server.WaitUntil([&] { return !FriendLog().empty(); }));
  EXPECT_TRUE(app().threads.Join(session, std::chrono::seconds(30)));
  const auto sends = server.RequestsTo(testing_support::fake_send::kSendMsgPath);
  ASSERT_EQ(sends.size(), 1u);
  EXPECT_EQ(FakeWeChatSession::BodyJson(sends[0])["Msg"]["ToUserName"], next.friend_user_name);
  ASSERT_EQ(FriendLog().size(), 1u);
  EXPECT_NE(FriendLog().back().find("成功！"), std::string::npos) << FriendLog().back();
  EXPECT_EQ(app().tables.超级列表框_好友_定时规则.GetCell(0, column::kUserName),
            next.friend_user_name);
  webclient::SignOutWeChat(client);
  ASSERT_TRUE(server.WaitUntil([&] { return app().threads.RunningCount() == 0; }));
}

}  // namespace
