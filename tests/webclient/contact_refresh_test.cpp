#include "webclient/contact_refresh.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <future>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "session_test_support.h"
#include "support/fake_wechat_sync.h"
#include "support/web_test_fixture.h"
#include "webclient/group_list.h"
#include "webclient/member_records.h"
#include "webclient/session_start.h"
#include "webclient/sign_out.h"

namespace {

namespace fake = testing_support::fake_sync;
using testing_support::RecordedRequest;

fake::FakeGroup Group(std::string user_name, std::string nick_name, std::string seq,
                      std::vector<fake::FakeMember> members) {
  fake::FakeGroup group{user_name, std::move(nick_name),
                        seq.empty() ? "/cgi-bin/mmwebwx-bin/webwxgetheadimg?username=" + user_name
                                    : fake::HeadImgUrlWithSeq(user_name, seq),
                        std::to_string(members.size()), std::move(members)};
  return group;
}

// Three groups; the second has no stable id in its avatar address.
std::vector<fake::FakeGroup> ThreeGroups() {
  return {Group("@@aa01", "读书会", "625061591",
                {{.UserName = "@m1",
                  .NickName = "一号",
                  .DisplayName = "群里一号",
                  .Province = "广东",
                  .City = "深圳",
                  .Sex = 1},
                 {.UserName = "@m2", .NickName = "二号", .Sex = 2}}),
          Group("@@bb02", "跑步群", "", {{.UserName = "@m3", .NickName = "三号"}}),
          Group("@@cc03", "家长群", "625061593", {})};
}

std::vector<std::vector<std::string>> GroupRows(base::AppState& app) {
  std::vector<std::vector<std::string>> rows;
  for (const base::Row& row : app.tables.超级列表框_群列表.GetAllRows())
    rows.emplace_back(row.cells.begin(), row.cells.begin() + 5);
  return rows;
}

std::vector<std::string> RecordedUserNames(const base::Paths& paths, const std::string& group) {
  std::vector<std::string> names;
  for (const webclient::MemberRecordEntry& m : webclient::ReadMemberRecord(paths, group))
    names.push_back(m.UserName);
  return names;
}

std::string FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

class ContactRefreshTest : public ::testing::Test, public testing_support::WebTestFixture {
 protected:
  ContactRefreshTest() {
    SignIn();
    app().http.WxCookies.Set("wxuin=2100123456; webwx_data_ticket=d1");
    std::filesystem::create_directories(app().paths.record_dir);
  }

  fake::FakeWeChatSync sync{server};
  webclient::WebClient client{app(), rules};
};

TEST_F(ContactRefreshTest, FetchContactAsksForOneEntry) {
  const std::vector<fake::FakeGroup> groups = ThreeGroups();
  sync.ServeContacts(groups);
  EXPECT_EQ(webclient::FetchContact(client, "@@aa01"),
            fake::BatchContactText({fake::GroupContact(groups[0])}));

  const std::vector<RecordedRequest> asked = server.RequestsTo(fake::kBatchGetContactPath);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].method, "POST");
  EXPECT_EQ(asked[0].host + ":" + std::to_string(server.Port()), hosts().main_web);
  EXPECT_TRUE(std::regex_match(asked[0].query, std::regex("type=ex&r=[0-9]{13}")))
      << asked[0].query;
  EXPECT_EQ(asked[0].Header("Cookie"), "wxuin=2100123456; webwx_data_ticket=d1");
  const auto body = nlohmann::ordered_json::parse(asked[0].body);
  std::vector<std::string> order;
  for (const auto& item : body.items()) order.push_back(item.key());
  EXPECT_EQ(order, (std::vector<std::string>{"BaseRequest", "Count", "List"}));
  EXPECT_EQ(body["BaseRequest"]["Uin"], 2100123456u);
  EXPECT_EQ(body["Count"], 1);
  EXPECT_EQ(body["List"].dump(), R"([{"UserName":"@@aa01","EncryChatRoomId":""}])");

  // Outside text stays a JSON string; a failed request gives nothing.
  server.Reply(fake::kBatchGetContactPath, {.status = 500});
  EXPECT_EQ(webclient::FetchContact(client, "@x\",\"Count\":9"), "");
  const auto odd =
      nlohmann::ordered_json::parse(server.RequestsTo(fake::kBatchGetContactPath)[1].body);
  EXPECT_EQ(odd["List"][0]["UserName"], "@x\",\"Count\":9");
  EXPECT_EQ(odd["Count"], 1);
}

TEST_F(ContactRefreshTest, FetchInitDataRepeatsWebwxinit) {
  sync.ServeWebwxinit(ThreeGroups());
  EXPECT_EQ(webclient::FetchInitData(client), fake::WebwxinitText(ThreeGroups()));
  const std::vector<RecordedRequest> asked = server.RequestsTo(fake::kWebwxinitPath);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_TRUE(
      std::regex_match(asked[0].query, std::regex("r=-[0-9]{9}&lang=zh_CN&pass_ticket=ticket%2B1")))
      << asked[0].query;
  const auto body = nlohmann::ordered_json::parse(asked[0].body);
  EXPECT_EQ(body.size(), 1u);
  EXPECT_EQ(body["BaseRequest"]["Uin"], "2100123456");
  EXPECT_TRUE(std::regex_match(body["BaseRequest"]["DeviceID"].get<std::string>(),
                               std::regex("e[0-9]{15}")));
}

TEST_F(ContactRefreshTest, LoadGroupListListsEveryGroupWithItsSeqAndRecordsItsMembers) {
  sync.ServeWebwxinit(ThreeGroups());
  sync.ServeContacts(ThreeGroups());
  webclient::LoadGroupList(client, "");

  EXPECT_EQ(GroupRows(app()),
            (std::vector<std::vector<std::string>>{{"1", "读书会", "2", "@@aa01", "625061591"},
                                                   {"2", "跑步群", "1", "@@bb02", ""},
                                                   {"3", "家长群", "0", "@@cc03", "625061593"}}));
  EXPECT_EQ(RecordedUserNames(app().paths, "@@aa01"), (std::vector<std::string>{"@m1", "@m2"}));
  EXPECT_EQ(RecordedUserNames(app().paths, "@@bb02"), std::vector<std::string>{"@m3"});
  EXPECT_TRUE(RecordedUserNames(app().paths, "@@cc03").empty());
  const webclient::MemberRecordEntry first = webclient::ReadMemberRecord(app().paths, "@@aa01")[0];
  EXPECT_EQ(first.NickName, "一号");
  EXPECT_EQ(first.DisplayName, "群里一号");
  EXPECT_EQ(first.Province, "广东深圳");
  EXPECT_EQ(first.Sex, "男");
  EXPECT_EQ(first.Group, "@@aa01");

  // The first group's members are shown.
  std::vector<std::string> shown;
  for (const base::Row& row : app().tables.超级列表框_群成员.GetAllRows())
    shown.push_back(row.cells[8]);
  EXPECT_EQ(shown, (std::vector<std::string>{"@m1", "@m2"}));
}

TEST_F(ContactRefreshTest, OnlyRecordsInTheServicesLayoutAreListed) {
  std::vector<fake::FakeGroup> groups = ThreeGroups();
  groups[2].MemberCount = "1234567";  // more than six digits
  std::string source = fake::WebwxinitText(groups);
  // Another key between NickName and HeadImgUrl of the second group.
  const std::string plain = "\"NickName\": \"跑步群\",\n";
  source.replace(source.find(plain), plain.size(), plain + "\"Remark\": \"\",\n");
  sync.ServeContacts(groups);
  webclient::LoadGroupList(client, source);
  EXPECT_EQ(GroupRows(app()),
            (std::vector<std::vector<std::string>>{{"1", "读书会", "2", "@@aa01", "625061591"}}));
}

// A group is listed once however often it is read: a refill replaces the list, keeping what
// only the list knows of a group still there; a group a message brings joins the list, or is
// brought up to date in its row.
TEST_F(ContactRefreshTest, GroupsAreListedOnceHoweverOftenTheyAreRead) {
  const std::vector<fake::FakeGroup> groups = ThreeGroups();
  sync.ServeContacts(groups);
  sync.ServeWebwxinit(groups);
  base::Table& table = app().tables.超级列表框_群列表;
  webclient::LoadGroupList(client, "");
  // What the user and the intake added to the second group's row meanwhile.
  const base::RowId kept = table.GetRow(1)->id;
  table.SetCheck(1, 1);
  table.SetCell(1, base::group_list::kLastSpeaker, "三号");
  app().tables.超级列表框_群成员.AppendRow({"9", "外人"});

  webclient::LoadGroupList(client, "");
  EXPECT_EQ(GroupRows(app()),
            (std::vector<std::vector<std::string>>{{"1", "读书会", "2", "@@aa01", "625061591"},
                                                   {"2", "跑步群", "1", "@@bb02", ""},
                                                   {"3", "家长群", "0", "@@cc03", "625061593"}}));
  EXPECT_EQ(table.GetRow(1)->id, kept);
  EXPECT_EQ(table.GetCheck(1), 1);
  EXPECT_EQ(table.GetCell(1, base::group_list::kLastSpeaker), "三号");
  std::vector<std::string> shown;
  for (const base::Row& row : app().tables.超级列表框_群成员.GetAllRows())
    shown.push_back(row.cells[0] + row.cells[8]);
  EXPECT_EQ(shown, (std::vector<std::string>{"1@m1", "2@m2"})) << "the first group's members only";

  // A message names the second group (renamed meanwhile) and one not listed yet.
  std::vector<fake::FakeGroup> brought = {groups[1], groups[2]};
  brought[0].NickName = "晨跑群";
  brought[1].UserName = "@@dd04";
  webclient::LoadGroupList(client, fake::WebwxinitText(brought));
  EXPECT_EQ(GroupRows(app()),
            (std::vector<std::vector<std::string>>{{"1", "读书会", "2", "@@aa01", "625061591"},
                                                   {"2", "晨跑群", "1", "@@bb02", ""},
                                                   {"3", "家长群", "0", "@@cc03", "625061593"},
                                                   {"4", "家长群", "0", "@@dd04", "625061593"}}));
  EXPECT_EQ(RecordedUserNames(app().paths, "@@aa01"), (std::vector<std::string>{"@m1", "@m2"}));

  // A refill whose read fails leaves the list as it was.
  server.Reply(fake::kWebwxinitPath, {.status = 500});
  webclient::LoadGroupList(client, "");
  EXPECT_EQ(table.RowCount(), 4);
}

// A refill whose search of the reply is stopped by its bounds found part of the groups at best:
// the list, its rows' ids and the records stay as they were, and the status line says so.
// Both ways of reading the whole list again: a search stopped by its bounds changes no group and
// no record, and the refresh keeps the records it would otherwise start afresh.
TEST_F(ContactRefreshTest, ARefillWhoseSearchIsStoppedKeepsTheList) {
  const std::vector<fake::FakeGroup> groups = ThreeGroups();
  sync.ServeContacts(groups);
  sync.ServeWebwxinit(groups);
  webclient::LoadGroupList(client, "");
  const base::RowId first = app().tables.超级列表框_群列表.GetRow(0)->id;
  const std::string record = FileBytes(app().paths.record_dir / "@@aa01.ini");

  base::RegexMatcher::Limits small;
  small.step_budget = 20;
  const std::pair<const char*, std::function<void()>> reads[] = {
      {"load", [&] { webclient::LoadGroupList(client, "", small); }},
      {"refresh", [&] { webclient::RefreshGroupList(client, small); }},
  };
  for (const auto& [name, read] : reads) {
    SCOPED_TRACE(name);
    const std::size_t requests = server.Requests().size();
    read();
    EXPECT_EQ(GroupRows(app()),
              (std::vector<std::vector<std::string>>{{"1", "读书会", "2", "@@aa01", "625061591"},
                                                     {"2", "跑步群", "1", "@@bb02", ""},
                                                     {"3", "家长群", "0", "@@cc03", "625061593"}}));
    EXPECT_EQ(app().tables.超级列表框_群列表.GetRow(0)->id, first);
    EXPECT_EQ(FileBytes(app().paths.record_dir / "@@aa01.ini"), record);
    // webwxinit only: no member list asked for.
    EXPECT_EQ(server.Requests().size(), requests + 1);
    EXPECT_EQ(port.Text(base::Controls::标签_提示), webclient::kGroupListUnreadText);
  }
}

// The refresh starts the records afresh once the list is read: a group that is gone keeps no
// record, and each listed group's is written again.
TEST_F(ContactRefreshTest, RefreshDropsTheRecordsOfGroupsGone) {
  const std::vector<fake::FakeGroup> groups = ThreeGroups();
  sync.ServeContacts(groups);
  sync.ServeWebwxinit(groups);
  ASSERT_TRUE(webclient::AppendMemberRecords(
      app().paths, "@@gone", {{.UserName = "@old", .NickName = "旧", .Group = "@@gone"}}));
  webclient::RefreshGroupList(client);
  EXPECT_FALSE(std::filesystem::exists(app().paths.record_dir / "@@gone.ini"));
  EXPECT_EQ(RecordedUserNames(app().paths, "@@aa01"), (std::vector<std::string>{"@m1", "@m2"}));
  EXPECT_EQ(GroupRows(app()).size(), 3u);
}

// Signed out, a refresh asks for no member list: the session's cookies are gone.
TEST_F(ContactRefreshTest, SignedOutARefreshAsksForNoMemberList) {
  const std::vector<fake::FakeGroup> groups = ThreeGroups();
  sync.ServeContacts(groups);
  sync.ServeWebwxinit(groups);
  app().state.WxSignedIn = 0;
  webclient::LoadGroupList(client, "");
  EXPECT_TRUE(server.RequestsTo(fake::kBatchGetContactPath).empty());
}

struct LookUpCase {
  std::string name;
  std::string member_user_name, member_nick_name;
  std::string found;
};

class FetchGroupMembersLookUpTest : public ContactRefreshTest,
                                    public ::testing::WithParamInterface<LookUpCase> {};

TEST_P(FetchGroupMembersLookUpTest, FindsOneMember) {
  const LookUpCase& c = GetParam();
  sync.ServeContacts({Group("@@aa01", "读书会", "1",
                            {{.UserName = "@m1", .NickName = "一号"},
                             {.UserName = "@m2", .NickName = "二号"},
                             {.UserName = "@m3", .NickName = "@m1"}})});
  EXPECT_EQ(
      webclient::FetchGroupMembers(client, "@@aa01", 0, c.member_user_name, c.member_nick_name),
      c.found);
  // A look-up writes no record.
  EXPECT_FALSE(std::filesystem::exists(app().paths.record_dir / "@@aa01.ini"));
}

INSTANTIATE_TEST_SUITE_P(Table, FetchGroupMembersLookUpTest,
                         ::testing::Values(LookUpCase{"NickNameOfAUserName", "@m2", "", "二号"},
                                           LookUpCase{"UserNameOfANickName", "", "二号", "@m2"},
                                           // Each member is tested by user name first.
                                           LookUpCase{"UserNameWinsOverANickName", "@m1", "二号",
                                                      "一号"},
                                           LookUpCase{"CaseMatters", "@M2", "", ""},
                                           LookUpCase{"TheGroupIsNoMember", "@@aa01", "读书会", ""},
                                           LookUpCase{"NothingGiven", "", "", ""}),
                         [](const auto& info) { return info.param.name; });

// The whole member list in one request, in the service's order, the group itself not among them.
TEST_F(ContactRefreshTest, FetchGroupMemberListNamesEveryMember) {
  sync.ServeContacts(ThreeGroups());
  std::vector<std::string> pairs;
  for (const webclient::GroupMember& member : webclient::FetchGroupMemberList(client, "@@aa01"))
    pairs.push_back(member.user_name + " " + member.nick_name);
  EXPECT_EQ(pairs, (std::vector<std::string>{"@m1 一号", "@m2 二号"}));
  const std::vector<RecordedRequest> asked = server.RequestsTo(fake::kBatchGetContactPath);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].method, "POST");
  EXPECT_EQ(asked[0].QueryValue("pass_ticket"), "ticket%2B1");
  EXPECT_EQ(nlohmann::ordered_json::parse(asked[0].body)["List"].dump(),
            R"([{"UserName":"@@aa01","ChatRoomId":""}])");

  server.Reply(fake::kBatchGetContactPath, {.status = 500});
  EXPECT_TRUE(webclient::FetchGroupMemberList(client, "@@aa01").empty());
  EXPECT_TRUE(webclient::FetchGroupMemberList(client, "").empty());
  EXPECT_EQ(server.RequestsTo(fake::kBatchGetContactPath).size(), 2u);
}

TEST_F(ContactRefreshTest, RewriteReplacesTheRecordInOneStep) {
  const base::Paths& paths = app().paths;
  ASSERT_TRUE(webclient::ReplaceMemberRecord(
      paths, "@@aa01", {{.UserName = "@old1", .NickName = "旧一"}, {.UserName = "@old2"}}));
  const std::filesystem::path file = *webclient::MemberRecordPath(paths, "@@aa01");
  const std::string old_bytes = FileBytes(file);

  std::vector<fake::FakeMember> members;
  for (int i = 1; i <= 4; ++i)
    members.push_back({.UserName = "@n" + std::to_string(i), .NickName = "新" + std::to_string(i)});
  sync.ServeContacts({Group("@@aa01", "读书会", "1", members)}, std::chrono::milliseconds(40));

  std::atomic<bool> rewritten{false};
  std::thread rewrite([&] {
    (void)webclient::FetchGroupMembers(client, "@@aa01", 1);
    rewritten = true;
  });
  // While the members' details come in, readers see the whole old record.
  ASSERT_TRUE(server.WaitForRequests(2));
  std::set<std::string> seen;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!rewritten && std::chrono::steady_clock::now() < deadline) {
    seen.insert(FileBytes(file));
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  rewrite.join();
  seen.insert(FileBytes(file));

  const std::string new_bytes = FileBytes(file);
  EXPECT_NE(new_bytes, old_bytes);
  EXPECT_TRUE(seen.count(old_bytes));
  for (const std::string& bytes : seen) EXPECT_TRUE(bytes == old_bytes || bytes == new_bytes);
  EXPECT_EQ(RecordedUserNames(paths, "@@aa01"),
            (std::vector<std::string>{"@n1", "@n2", "@n3", "@n4"}));
  // One request for the group, one for its members' details.
  EXPECT_EQ(server.RequestsTo(fake::kBatchGetContactPath).size(), 2u);
}

// A rewrite asks for the details of up to 50 members a request, and records each member exactly
// as the request for that member alone does.
TEST_F(ContactRefreshTest, RewriteAsksForFiftyMembersARequest) {
  std::vector<fake::FakeMember> members;
  for (int i = 0; i < 120; ++i) {
    const std::string id = std::to_string(i);
    members.push_back({.UserName = "@n" + id,
                       .NickName = i % 9 == 4 ? "" : "新" + id,
                       .DisplayName = "名片" + id,
                       .Alias = "a" + id,
                       .Province = "广东",
                       .City = i % 2 == 0 ? "深圳" : "",
                       .Signature = "签名" + id,
                       .Sex = i % 4});
  }
  sync.ServeContacts({Group("@@aa01", "读书会", "1", members)});
  (void)webclient::FetchGroupMembers(client, "@@aa01", 1);
  // One request for the group, three for its members' details.
  EXPECT_EQ(server.RequestsTo(fake::kBatchGetContactPath).size(), 4u);

  std::vector<webclient::MemberRecordEntry> one_by_one;
  for (const fake::FakeMember& m : members)
    one_by_one.push_back(
        *webclient::FetchMemberRecordEntry(client, m.UserName, m.NickName, "@@aa01", ""));
  ASSERT_TRUE(webclient::ReplaceMemberRecord(app().paths, "@@oracle", one_by_one));
  EXPECT_EQ(FileBytes(app().paths.record_dir / "@@aa01.ini"),
            FileBytes(app().paths.record_dir / "@@oracle.ini"));
}

// A refresh of a large group asks for each member's details for minutes; a member the join
// intake records meanwhile is kept by the rewrite, while one who left before the list was read
// is not.
TEST_F(ContactRefreshTest, RewriteKeepsAMemberRecordedWhileTheDetailsCameIn) {
  ASSERT_TRUE(webclient::ReplaceMemberRecord(app().paths, "@@aa01", {{.UserName = "@left"}}));
  const fake::FakeMember member{.UserName = "@m1", .NickName = "一号"};
  const fake::FakeGroup group = Group("@@aa01", "读书会", "1", {member});
  std::promise<void> details_asked, go_on;
  std::shared_future<void> released = go_on.get_future().share();
  std::atomic<bool> first_details{true};
  server.Handle(fake::kBatchGetContactPath, [&, released](const RecordedRequest& request) {
    const auto body = nlohmann::ordered_json::parse(request.body, nullptr, false);
    const auto list = body.is_object() ? body.value("List", nlohmann::ordered_json::array())
                                       : nlohmann::ordered_json::array();
    if (request.method != "POST" || list.size() != 1)
      return testing_support::ScriptedReply{.status = 400};
    if (list[0].value("UserName", "") == group.UserName)
      return testing_support::ScriptedReply{
          .body = fake::BatchContactText({fake::GroupContact(group)})};
    if (first_details.exchange(false)) {
      details_asked.set_value();
      released.wait();
    }
    return testing_support::ScriptedReply{
        .body = fake::BatchContactText({fake::MemberContact(member)})};
  });
  std::thread rewrite([&] { (void)webclient::FetchGroupMembers(client, "@@aa01", 1); });
  const bool asked =
      details_asked.get_future().wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  const bool joined = webclient::AppendMemberRecord(app().paths, "@@aa01",
                                                    {.UserName = "@joined", .NickName = "新人"});
  go_on.set_value();
  rewrite.join();
  ASSERT_TRUE(asked);
  ASSERT_TRUE(joined);
  EXPECT_EQ(RecordedUserNames(app().paths, "@@aa01"), (std::vector<std::string>{"@m1", "@joined"}));
}

TEST_F(ContactRefreshTest, RewriteWithoutAnAnswerKeepsTheRecord) {
  ASSERT_TRUE(webclient::ReplaceMemberRecord(app().paths, "@@aa01", {{.UserName = "@old1"}}));
  (void)webclient::FetchGroupMembers(client, "@@aa01", 1);  // nothing answers
  EXPECT_EQ(RecordedUserNames(app().paths, "@@aa01"), std::vector<std::string>{"@old1"});

  // A group that answers with no members has none afterwards.
  sync.ServeContacts({Group("@@aa01", "读书会", "1", {})});
  (void)webclient::FetchGroupMembers(client, "@@aa01", 1);
  EXPECT_TRUE(RecordedUserNames(app().paths, "@@aa01").empty());
}

// Replies that are no member list of the group: the record stays as it was.
class RewriteErrorReplyTest : public ContactRefreshTest,
                              public ::testing::WithParamInterface<std::string> {};

TEST_P(RewriteErrorReplyTest, KeepsTheRecord) {
  ASSERT_TRUE(webclient::ReplaceMemberRecord(app().paths, "@@aa01", {{.UserName = "@old1"}}));
  server.Reply(fake::kBatchGetContactPath, {.body = GetParam()});
  (void)webclient::FetchGroupMembers(client, "@@aa01", 1);
  EXPECT_EQ(RecordedUserNames(app().paths, "@@aa01"), std::vector<std::string>{"@old1"});
}

INSTANTIATE_TEST_SUITE_P(
    Replies, RewriteErrorReplyTest,
    ::testing::Values(fake::ServiceText({{"BaseResponse", {{"Ret", 1}, {"ErrMsg", ""}}},
                                         {"Count", 0},
                                         {"ContactList", nlohmann::ordered_json::array()}}),
                      fake::ServiceText({{"BaseResponse", {{"Ret", 0}, {"ErrMsg", ""}}},
                                         {"Count", 0},
                                         {"ContactList", nlohmann::ordered_json::array()}}),
                      "<html><body>系统繁忙</body></html>"));

TEST_F(ContactRefreshTest, RewriteOfAnInvalidGroupNameWritesNoFile) {
  const std::string group = "@@..%2Fx";
  sync.ServeContacts({Group(group, "坏名", "1", {{.UserName = "@m1", .NickName = "一号"}})});
  (void)webclient::FetchGroupMembers(client, group, 1);
  EXPECT_TRUE(std::filesystem::is_empty(app().paths.record_dir));
}

// The group page's refresh belongs to the session it was started in. Its webwxinit is held
// while the user signs out and in again, and the service gives the next session new tokens
// and new user names: the sign-out ends the refresh, and the old reply, when it comes at last,
// changes nothing of the next session's list, records or files, nor asks the service about the
// old groups with the new tokens.
TEST(GroupRefreshAcrossSignInsTest, ALateReplyLeavesTheNextSessionAlone) {
  using session_test::FakeWeChatSession;
  session_test::SessionFixture web;
  const std::vector<session_test::FakeGroup> first = {
      {"@@g1",
       "一群",
       {{.uin = "1234567", .user_name = "@m1", .nick_name = "甲"},
        {.uin = "7654321", .user_name = "@m2", .nick_name = "乙"}}}};
  web.fake.ServeSession(first);
  webclient::InitializeWebSession(web.client);
  ASSERT_EQ(web.app().tables.超级列表框_群列表.RowCount(), 1);

  // The refresh reads the groups again; the service answers only later.
  const std::vector<fake::FakeGroup> first_again = {
      Group("@@g1", "一群", "625061591",
            {{.UserName = "@m1", .NickName = "甲"}, {.UserName = "@m2", .NickName = "乙"}})};
  web.server.Reply(fake::kWebwxinitPath, {.body = fake::WebwxinitText(first_again), .hang = true});
  const std::size_t inits = web.server.RequestsTo(fake::kWebwxinitPath).size();
  const base::ThreadId refresh = webclient::RefreshGroupListThread(web.client);
  ASSERT_NE(refresh, 0u);
  ASSERT_TRUE(
      web.WaitUntil([&] { return web.server.RequestsTo(fake::kWebwxinitPath).size() > inits; }));

  webclient::SignOutWeChat(web.client);

  // The next sign-in: new tokens, and new user names for the account and its groups.
  const std::vector<session_test::FakeGroup> next = {
      {"@@h1", "新群", {{.uin = "5555555", .user_name = "@n1", .nick_name = "新"}}}};
  web.fake.ServeSession(next);
  web.fake.ServeInit("@me2", "新的我", {{"1", "900"}});
  web.SignIn("");
  web.app().state.session.Update([](base::WebSessionValues& s) {
    s.WxSkey = "@crypt_skey2";
    s.WxSid = "sid456";
    s.WxUin = "2100999999";
    s.WxPassTicket = "ticket2";
  });
  web.app().http.WxCookies.Set("wxuin=2100999999; wxsid=sid456");
  webclient::InitializeWebSession(web.client);
  const auto rows = web.app().tables.超级列表框_群列表.GetAllRows();
  ASSERT_EQ(rows.size(), 1u);
  ASSERT_EQ(rows[0].cells[base::group_list::kUserName], "@@h1");
  const std::string record = FileBytes(web.app().paths.record_dir / "@@h1.ini");
  const std::vector<std::string> files = web.Files();
  const std::size_t before_reply = web.server.Requests().size();

  web.server.ReleaseHangs();
  ASSERT_TRUE(web.app().threads.Join(refresh, std::chrono::seconds(30)));

  const auto after = web.app().tables.超级列表框_群列表.GetAllRows();
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0].id, rows[0].id);
  EXPECT_EQ(after[0].cells, rows[0].cells);
  EXPECT_EQ(web.Files(), files);
  EXPECT_EQ(FileBytes(web.app().paths.record_dir / "@@h1.ini"), record);
  const std::vector<RecordedRequest> requests = web.server.Requests();
  for (std::size_t i = before_reply; i < requests.size(); ++i)
    EXPECT_NE(requests[i].path, fake::kBatchGetContactPath) << requests[i].body;
}

}  // namespace
