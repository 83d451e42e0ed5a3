#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "dialog_made_rules.h"
#include "group_rules_fixture.h"
#include "rules/member_lock_rules.h"
#include "rules/rule_file.h"
#include "rules/rule_loaders.h"
#include "support/fake_wechat_sync.h"
#include "support/member_database_rows.h"
#include "webclient/contact_operations.h"
#include "webclient/member_records.h"

namespace {

using rules_testing::GroupRulesFixture;
using rules_testing::WithoutTime;
using Rows = std::vector<std::vector<std::string>>;
using Texts = std::vector<std::string>;
namespace fake = testing_support::fake_send;
namespace fake_sync = testing_support::fake_sync;

constexpr char kTime[] = "12:30:00";

// The group 读书会 (@@g1) as the service lists it now: some of its members, the two members it
// has just gained (新人甲, 新人乙), members whose names hold the notices' words or the rename's
// full-width marks, and two members who share a nick name. The members already in the group are in
// its record as well.
class SystemIntakeTest : public GroupRulesFixture {
 protected:
  SystemIntakeTest() {
    const std::vector<fake_sync::FakeMember> earlier = {
        {.UserName = "@inv", .NickName = "邀请达人"},
        {.UserName = "@t1", .NickName = "双胞胎"},
        {.UserName = "@t2", .NickName = "双胞胎"},
        {.UserName = "@aq", .NickName = "“阿强”"},
        {.UserName = "@mk", .NickName = "x\"修改群名为“乱改"}};
    std::vector<fake_sync::FakeMember> listed = {
        {.UserName = "@m1", .NickName = "成员1"},  {.UserName = "@m3", .NickName = "成员3"},
        {.UserName = "@n1", .NickName = "新人甲"}, {.UserName = "@n2", .NickName = "新人乙"},
        {.UserName = "@x", .NickName = "甲、乙"},  {.UserName = "@y", .NickName = "邀请 丙"}};
    listed.insert(listed.end(), earlier.begin(), earlier.end());
    sync.ServeContacts({{"@@g1", "读书会", "", "108", listed}});
    std::vector<webclient::MemberRecordEntry> recorded;
    for (const fake_sync::FakeMember& member : earlier)
      recorded.push_back(
          {.UserName = member.UserName, .NickName = member.NickName, .Group = "@@g1"});
    EXPECT_TRUE(webclient::AppendMemberRecords(app().paths, "@@g1", recorded));

    // A removal names a member; the service refuses one that names nobody.
    server.Handle(fake::kUpdateChatRoomPath, [](const testing_support::RecordedRequest& request) {
      const nlohmann::json body = nlohmann::json::parse(request.body);
      const bool named = !body.contains("DelMemberList") || body["DelMemberList"] != "";
      return testing_support::ScriptedReply{.body = fake::RetText(named ? 0 : 1)};
    });
  }

  void Notice(const std::string& text, const std::string& from = "@@g1",
              const std::string& to = "@me") {
    engine.HandleSystemMessage(from, to, text, kTime, "{\"whole reply\": 1}");
    WaitForWorkers();
  }

  // Columns 1, 2, 3, 5, 7, 8 and 9 of every listed row.
  Rows Listed() const {
    Rows rows;
    for (const base::Row& row : app_const().tables.超级列表框_群组_实时消息.GetAllRows()) {
      const auto& c = row.cells;
      rows.push_back({c[1], c[2], c[3], c[5], c[7], c[8], c[9]});
    }
    return rows;
  }
  std::string MemberCount() { return app().tables.超级列表框_群列表.GetCell(0, 2); }

  // The update requests of one kind ("delmember", "modtopic") with a member of their bodies.
  Texts Updates(const std::string& fun, const std::string& member) const {
    Texts values;
    for (const auto& request : server.RequestsTo(fake::kUpdateChatRoomPath)) {
      if (request.QueryValue("fun") != fun) continue;
      const nlohmann::json body = nlohmann::json::parse(request.body);
      EXPECT_EQ(body["ChatRoomName"], "@@g1");
      values.push_back(body.value(member, std::string()));
    }
    return values;
  }
  Texts Removed() const { return Updates("delmember", "DelMemberList"); }
  Texts Renamed() const { return Updates("modtopic", "NewTopic"); }
  // The member-list requests for the group (the details requests name a member instead).
  std::size_t MemberListRequests() const {
    std::size_t count = 0;
    for (const auto& request : server.RequestsTo(fake_sync::kBatchGetContactPath))
      if (nlohmann::json::parse(request.body)["List"][0].contains("ChatRoomId")) ++count;
    return count;
  }
  // The group log's lines since calls_seen_, without their times.
  Texts LogWithoutTimes() const {
    Texts lines;
    const auto calls = port.Calls();
    for (std::size_t i = calls_seen_; i < calls.size(); ++i)
      if (calls[i].what == "AppendLine" && calls[i].control == base::Controls::编辑框_群组日志)
        lines.push_back(WithoutTime(calls[i].text));
    return lines;
  }
  Rows Invitations() {
    return testing_support::DatabaseRows(
        dir() / "tuanke.db", app().settings.database_password,
        "SELECT 邀请人, 被邀请人, 邀请时间, 群名字, 群标识 FROM 邀请统计 ORDER BY rowid");
  }
  Texts Prompts() const {
    Texts texts;
    for (const auto& call : port.Calls())
      if (call.control == base::Controls::标签_提示 && call.what == "SetText" &&
          call.text.starts_with("添加"))
        texts.push_back(call.text);
    return texts;
  }
  const base::AppState& app_const() const { return const_cast<SystemIntakeTest*>(this)->app(); }

  fake_sync::FakeWeChatSync sync{server};
  std::size_t calls_seen_ = 0;
};

struct NoticeCase {
  const char* name;
  std::string from, text;
  Rows rows;          // columns 1, 2, 3, 5, 7, 8, 9 of the rows listed
  std::string count;  // the group's member count afterwards
};

// What a notice becomes: the rows it lists (the join rows with the invited member and the member
// count), and the group's member count. Each notice starts from the group's 106 members.
TEST_F(SystemIntakeTest, NoticesAreListedByWhatTheySay) {
  const std::string ad = "邀请达人 邀请 ";
  const NoticeCase cases[] = {
      {"member rename",
       "@@g1",
       "\"成员3\"修改群名为“新名字”",
       {{"成员3", "读书会", "\"成员3\"修改群名为“新名字”", "@@g1", "@m3", "", ""}},
       "106"},
      {"own rename",
       "@@g1",
       "你修改群名为“新名字”",
       {{"我", "读书会", "你修改群名为“新名字”", "@@g1", "@me", "", ""}},
       "106"},
      {"renamer unknown",
       "@@g1",
       "\"路人\"修改群名为“新”",
       {{"", "读书会", "\"路人\"修改群名为“新”", "@@g1", "", "", ""}},
       "106"},
      {"two invitees",
       "@@g1",
       "\"成员1\"邀请\"新人甲\"、\"新人乙\"加入了群聊",
       {{"成员1", "读书会", "成员1 邀请 新人甲 加入群 读书会", "@@g1", "@m1", "@n1", "108"},
        {"成员1", "读书会", "成员1 邀请 新人乙 加入群 读书会", "@@g1", "@m1", "@n2", "109"}},
       "108"},
      {"own invitation",
       "@@g1",
       "你邀请\"新人甲\"加入了群聊",
       {{"我", "读书会", "我邀请 新人甲 加入群 读书会", "@@g1", "@me", "@n1", "108"}},
       "107"},
      {"names holding the words",
       "@@g1",
       "\"邀请达人\"邀请\"甲、乙\"、\"邀请 丙\"加入了群聊",
       {{"邀请达人", "读书会", ad + "甲、乙 加入群 读书会", "@@g1", "@inv", "@x", "108"},
        {"邀请达人", "读书会", ad + "邀请 丙 加入群 读书会", "@@g1", "@inv", "@y", "109"}},
       "108"},
      {"invitee not yet listed",
       "@@g1",
       "\"成员1\"邀请\"还没到\"加入了群聊",
       {{"成员1", "读书会", "成员1 邀请 还没到 加入群 读书会", "@@g1", "@m1", "", "108"}},
       "107"},
      {"invitee sharing a nick name",
       "@@g1",
       "\"成员1\"邀请\"双胞胎\"加入了群聊",
       {{"成员1", "读书会", "成员1 邀请 双胞胎 加入群 读书会", "@@g1", "@m1", "", "108"}},
       "107"},
      // A notice is one kind or none, whatever words its names hold.
      {"rename to the words of a join",
       "@@g1",
       "\"成员3\"修改群名为“x\"邀请\"成员1\"加入了群聊”",
       {{"成员3", "读书会", "\"成员3\"修改群名为“x\"邀请\"成员1\"加入了群聊”", "@@g1", "@m3", "",
         ""}},
       "106"},
      {"code-scan join of a member named like a join",
       "@@g1",
       "\"x\"邀请\"成员1\"加入了群聊\"通过扫描\"成员3\"分享的二维码加入群聊",
       {},
       "106"},
      {"group red packet", "@@g1", "收到红包，请在手机上查看", {}, "106"},
      {"the user invited", "@@g1", "\"成员1\"邀请你加入了群聊", {}, "106"},
      {"friend red packet", "@f1", "收到红包，请在手机上查看", {}, "106"},
  };
  for (const NoticeCase& c : cases) {
    SCOPED_TRACE(c.name);
    app().tables.超级列表框_群组_实时消息.DeleteAllRows();
    app().tables.超级列表框_群列表.SetCell(0, 2, "106");
    server.ClearRequests();
    Notice(c.text, c.from);
    EXPECT_EQ(Listed(), c.rows);
    EXPECT_EQ(MemberCount(), c.count);
    // A join asks for the member list once, however many it names; nothing else does.
    const bool join = !c.rows.empty() && !c.rows[0][6].empty();
    EXPECT_EQ(MemberListRequests(), join ? 1u : 0u);
    EXPECT_TRUE(Removed().empty());
  }
}

// Every invitation is stored once the database opens, with the user's own nick name when the
// user invited, and the status line says so; the new members are recorded under their own names.
TEST_F(SystemIntakeTest, InvitationsAreCountedAndMembersRecorded) {
  ASSERT_TRUE(app().database.OpenOrCreateDatabase());
  Notice("\"成员1\"邀请\"新人甲\"、\"新人乙\"加入了群聊");
  Notice("你邀请\"邀请 丙\"加入了群聊");
  EXPECT_EQ(Invitations(), (Rows{{"成员1", "新人甲", kTime, "读书会", "@@g1"},
                                 {"成员1", "新人乙", kTime, "读书会", "@@g1"},
                                 {"我的昵称", "邀请 丙", kTime, "读书会", "@@g1"}}));
  EXPECT_EQ(Prompts(), Texts(3, "添加邀请入群数据成功"));
  EXPECT_EQ(port.Text(base::Controls::标签_提示), "添加邀请入群数据成功");

  Texts recorded;
  for (const webclient::MemberRecordEntry& member :
       webclient::ReadMemberRecord(app().paths, "@@g1"))
    if (member.UserName == "@n1" || member.UserName == "@n2" || member.UserName == "@y")
      recorded.push_back(member.UserName + " " + member.NickName);
  EXPECT_EQ(recorded, (Texts{"@n1 新人甲", "@n2 新人乙", "@y 邀请 丙"}));
  // The new member's messages now show the member's name.
  const base::RowId id = engine.HandleGroupMessage("@n2", "@@g1", "#hi", kTime, "", "");
  EXPECT_EQ(app().tables.超级列表框_群组_实时消息.GetRowById(id)->cells[1], "新人乙");
}

// A failed insert is shown, and the rest of the join goes on.
TEST_F(SystemIntakeTest, FailedInsertIsShownAndTheJoinGoesOn) {
  ASSERT_TRUE(app().database.OpenOrCreateDatabase());
  ASSERT_TRUE(app().database.ConnectDatabase());
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((dir() / "tuanke.db").c_str(), &db), SQLITE_OK);
  const std::string& key = app().settings.database_password;
  if (!key.empty()) sqlite3_key(db, key.data(), static_cast<int>(key.size()));
  EXPECT_EQ(sqlite3_exec(db, "DROP TABLE 邀请统计", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);

  Notice("\"成员1\"邀请\"新人甲\"加入了群聊");
  EXPECT_EQ(Prompts(), Texts{"添加邀请入群数据失败"});
  EXPECT_EQ(
      Listed(),
      (Rows{{"成员1", "读书会", "成员1 邀请 新人甲 加入群 读书会", "@@g1", "@m1", "@n1", "108"}}));
}

TEST_F(SystemIntakeTest, WithoutTheDatabaseNothingIsStoredOrShown) {
  Notice("\"成员1\"邀请\"新人甲\"加入了群聊");
  EXPECT_EQ(Listed().size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(dir() / "tuanke.db"));
  EXPECT_TRUE(Prompts().empty());
}

struct NameLockCase {
  const char* name;
  std::string notice;
  std::string locked, mode, prompt;
  int check;
  std::string rule_group;
  Texts renamed, removed, sent, log;
};

// The group-name lock on rename notices: a rename by a member to another name is logged and
// undone, the renamer removed with "恢复并移出" and told with "是"; the user's own rename is only
// logged. A nick name two members share names no one: no removal is asked for.
TEST_F(SystemIntakeTest, NameLockUndoesOthersRenames) {
  const std::string renamed = "读书会 群名被 成员3 修改为：乱改...";
  const NameLockCase cases[] = {
      {"undone, removed, told",
       "\"成员3\"修改群名为“乱改”",
       "读书会",
       "恢复并移出",
       "是",
       1,
       "@@g1",
       {"读书会"},
       {"@m3"},
       {"成员3请勿改群名"},
       {renamed, "恢复锁定群名： 读书会 成功", "移出成员： 成员3 成功", "发送提示语成功！",
        "处理完成！"}},
      {"only undone",
       "\"成员3\"修改群名为“乱改”",
       "读书会",
       "只恢复群名",
       "否",
       1,
       "@@g1",
       {"读书会"},
       {},
       {},
       {renamed, "恢复锁定群名： 读书会 成功", "处理完成！"}},
      {"the locked name",
       "\"成员3\"修改群名为“读书会”",
       "读书会",
       "恢复并移出",
       "是",
       1,
       "@@g1",
       {},
       {},
       {},
       {}},
      {"unchecked rule",
       "\"成员3\"修改群名为“乱改”",
       "读书会",
       "恢复并移出",
       "是",
       0,
       "@@g1",
       {},
       {},
       {},
       {}},
      {"another group's rule",
       "\"成员3\"修改群名为“乱改”",
       "读书会",
       "恢复并移出",
       "是",
       1,
       "@@g2",
       {},
       {},
       {},
       {}},
      {"own rename",
       "你修改群名为“乱改”",
       "读书会",
       "恢复并移出",
       "是",
       1,
       "@@g1",
       {},
       {},
       {},
       {"读书会 群名被 我 修改为：乱改...", "处理完成！"}},
      {"shared nick name",
       "\"双胞胎\"修改群名为“乱改”",
       "读书会",
       "恢复并移出",
       "否",
       1,
       "@@g1",
       {"读书会"},
       {},
       {},
       {"读书会 群名被  修改为：乱改...", "恢复锁定群名： 读书会 成功",
        "移出成员：  失败：找不到该成员，未发出移出请求", "处理完成！"}},
      {"join by a member named like a rename",
       "\"成员3\"修改群名为“乱改\"邀请\"新人甲\"加入了群聊",
       "读书会",
       "恢复并移出",
       "是",
       1,
       "@@g1",
       {},
       {},
       {},
       {}},
      {"a rule without a locked name",
       "\"成员3\"修改群名为“乱改”",
       "",
       "恢复并移出",
       "是",
       1,
       "@@g1",
       {},
       {},
       {},
       {}},
      // The new name follows the renamer's name: marks in his name shift nothing.
      {"renamer in full-width marks, the locked name",
       "\"“阿强”\"修改群名为“读书会”",
       "读书会",
       "恢复并移出",
       "是",
       1,
       "@@g1",
       {},
       {},
       {},
       {}},
      {"renamer in full-width marks, another name",
       "\"“阿强”\"修改群名为“乱改”",
       "读书会",
       "恢复并移出",
       "是",
       1,
       "@@g1",
       {"读书会"},
       {"@aq"},
       {"“阿强”请勿改群名"},
       {"读书会 群名被 “阿强” 修改为：乱改...", "恢复锁定群名： 读书会 成功",
        "移出成员： “阿强” 成功", "发送提示语成功！", "处理完成！"}},
      // A nick name holding the rename marker itself: the new name follows his whole name.
      {"renamer named with the marker, the locked name",
       "\"x\"修改群名为“乱改\"修改群名为“读书会”",
       "读书会",
       "恢复并移出",
       "是",
       1,
       "@@g1",
       {},
       {},
       {},
       {}},
      {"renamer named with the marker, another name",
       "\"x\"修改群名为“乱改\"修改群名为“乱改”",
       "读书会",
       "恢复并移出",
       "否",
       1,
       "@@g1",
       {"读书会"},
       {"@mk"},
       {},
       {"读书会 群名被 x\"修改群名为“乱改 修改为：乱改...", "恢复锁定群名： 读书会 成功",
        "移出成员： x\"修改群名为“乱改 成功", "处理完成！"}},
      {"new name with quotes inside",
       "\"成员3\"修改群名为““好”书”",
       "读书会",
       "只恢复群名",
       "否",
       1,
       "@@g1",
       {"读书会"},
       {},
       {},
       {"读书会 群名被 成员3 修改为：“好”书...", "恢复锁定群名： 读书会 成功", "处理完成！"}},
  };
  base::Table& rules = app().tables.超级列表框_群组_锁定群名规则;
  for (const NameLockCase& c : cases) {
    SCOPED_TRACE(c.name);
    rules.ReplaceAllRows(
        {{"1", "读书会", c.locked, c.mode, c.prompt, "{name}请勿改群名", c.rule_group, "7001"}},
        {c.check});
    server.ClearRequests();
    calls_seen_ = port.Calls().size();
    Notice(c.notice);
    EXPECT_EQ(Renamed(), c.renamed);
    EXPECT_EQ(Removed(), c.removed);
    EXPECT_EQ(SentTexts(), c.sent);
    EXPECT_EQ(LogWithoutTimes(), c.log);
  }
}

// The owner renames the group through the program: the rules in use follow at once, so that a
// member's rename afterwards is put back to the new name (not to the name the owner replaced)
// and a rule bound by the group's name still answers; a window of a renamed family that was open
// meanwhile keeps the rename when it is closed with "×".
TEST_F(SystemIntakeTest, AProgramRenameReachesTheRulesInUseAndOpenWindows) {
  using rules::RuleFamilyId;
  const std::vector<rules::RuleRow> lock = {
      {{"", "读书会", "读书会", "只恢复群名", "否", "", "", "7001"}, 1}};
  const std::vector<rules::RuleRow> answer = {
      {{"", "读书会", "你好", "精准", "文本", "欢迎", "固定", "", "0"}, 1}};  // bound by name
  const std::pair<const char*, std::optional<RuleFamilyId>> cases[] = {
      {"no window open", std::nullopt},
      {"name-lock window open", RuleFamilyId::kGroupLock},
      {"auto-reply window open", RuleFamilyId::kGroupAnswer}};
  for (const auto& [name, window] : cases) {
    SCOPED_TRACE(name);
    app().tables.超级列表框_群列表.SetCell(0, base::group_list::kName, "读书会");
    for (const auto& [family, rows] : {std::pair{RuleFamilyId::kGroupLock, lock},
                                       std::pair{RuleFamilyId::kGroupAnswer, answer}}) {
      const rules::RuleFamily& file = rules::GetRuleFamily(family);
      ASSERT_TRUE(rules::WriteRuleFile(file, rules::RuleFilePath(app().paths, file), rows));
    }
    engine.LoadGroupRuleFamilies();
    // The window's list, filled from the file when it opened.
    std::optional<base::Table> list;
    const std::size_t renames_seen = app().group_renames.Mark();
    if (window) {
      const ui::RuleDialogDescription* dialog = ui::DescribeRuleDialog(*window);
      ASSERT_NE(dialog, nullptr);
      list.emplace(dialog->list_name, dialog->list_columns);
      rules::LoadRules(app(), *window, rules::kLoadIntoDialogList, &*list);
    }
    server.ClearRequests();
    webclient::WebClient client = engine.Client();
    ASSERT_EQ(webclient::ModifyChatRoomTopic(client, "读书会二", "@@g1"), "成功");
    if (window) rules_testing::SaveAsTheCrossDoes(app(), *window, *list, renames_seen);

    Notice("\"成员3\"修改群名为“乱改”");
    EXPECT_EQ(Renamed(), (Texts{"读书会二", "读书会二"}));
    const rules::RuleFamily& lock_file = rules::GetRuleFamily(RuleFamilyId::kGroupLock);
    const std::vector<rules::RuleRow> stored =
        rules::ReadRuleFile(lock_file, rules::RuleFilePath(app().paths, lock_file));
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].cells[base::group_lock_rule::kTitle], "读书会二");
    (void)engine.HandleGroupMessage("@m1", "@@g1", "你好", kTime, "", "");
    WaitForWorkers();
    EXPECT_EQ(SentTexts(), (Texts{"欢迎"}));
  }
}

struct MemberLockCase {
  const char* name;
  std::string type, range, mode, prompt, notice;
  std::string count;  // column 9 of the join row
  Texts removed, sent, log;
};

// The member lock on one join row (成员1 invited 新人甲, @n1).
TEST_F(SystemIntakeTest, MemberLockRemovesByItsMode) {
  const std::string line = "成员1 邀请 新人甲 加入群 读书会...";
  const MemberLockCase cases[] = {
      {"inviter",
       "锁定邀请人",
       "我",
       "移出邀请人",
       "否",
       "",
       "108",
       {"@m1"},
       {},
       {line, "移出邀请人成功", "处理完成！"}},
      {"invitee",
       "锁定邀请人",
       "我",
       "移出被邀人",
       "否",
       "",
       "108",
       {"@n1"},
       {},
       {line, "移出被邀人成功", "处理完成！"}},
      {"both, inviter first",
       "锁定邀请人",
       "我",
       "以上都移出",
       "否",
       "",
       "108",
       {"@m1", "@n1"},
       {},
       {line, "移出邀请人成功", "移出被邀人成功", "处理完成！"}},
      {"limit passed",
       "锁定成员数",
       "50",
       "移出被邀人",
       "是",
       "{name}，群已满",
       "51",
       {"@n1"},
       {"成员1，群已满"},
       {line, "移出被邀人成功", "发送提示语到群内成功！", "处理完成！"}},
      {"limit reached", "锁定成员数", "50", "移出被邀人", "是", "{name}，群已满", "50", {}, {}, {}},
      // A limit that is no number locks nothing: read as 0, it removed every invitee.
      {"limit left empty",
       "锁定成员数",
       "",
       "移出被邀人",
       "是",
       "{name}，群已满",
       "51",
       {},
       {},
       {}},
      {"limit in full-width digits",
       "锁定成员数",
       "５０",
       "移出被邀人",
       "是",
       "{name}",
       "51",
       {},
       {},
       {}},
      {"limit in words", "锁定成员数", "五十", "以上都移出", "否", "", "51", {}, {}, {}},
      {"prompt without notice",
       "锁定邀请人",
       "我",
       "移出邀请人",
       "是",
       "",
       "108",
       {"@m1"},
       {},
       {line, "移出邀请人成功", "处理完成！"}},
      {"notice not asked for",
       "锁定邀请人",
       "我",
       "移出邀请人",
       "否",
       "别拉人",
       "108",
       {"@m1"},
       {},
       {line, "移出邀请人成功", "处理完成！"}},
  };
  base::Table& rules = app().tables.超级列表框_群成员_锁定成员规则;
  base::Table& list = app().tables.超级列表框_群组_实时消息;
  for (const MemberLockCase& c : cases) {
    SCOPED_TRACE(c.name);
    rules.ReplaceAllRows(
        {{"1", "读书会", c.type, c.range, c.mode, c.prompt, c.notice, "@@g1", "7001"}}, {1});
    server.ClearRequests();
    calls_seen_ = port.Calls().size();
    const base::RowId row = ListMessage("@m1", "成员1", "成员1 邀请 新人甲 加入群 读书会");
    ASSERT_TRUE(list.SetCellById(row, 8, "@n1"));
    ASSERT_TRUE(list.SetCellById(row, 9, c.count));
    webclient::WebClient client = engine.Client();
    rules::ApplyMemberLockRules(client, row);
    EXPECT_EQ(Removed(), c.removed);
    EXPECT_EQ(SentTexts(), c.sent);
    EXPECT_EQ(LogWithoutTimes(), c.log);
  }
}

// The member lock runs for invitations by others only; unchecked rules and other groups' rules
// do nothing. A notice that invites nobody has nobody removed: a rename to a join's words, or a
// member whose nick name holds them joining by a code.
TEST_F(SystemIntakeTest, MemberLockGuardsOthersInvitations) {
  app().tables.超级列表框_群成员_锁定成员规则.ReplaceAllRows(
      {{"1", "读书会", "锁定邀请人", "我", "移出被邀人", "否", "", "@@g1", "7001"},
       {"2", "读书会", "锁定邀请人", "我", "以上都移出", "否", "", "@@g1", "7001"},
       {"3", "跑步群", "锁定邀请人", "我", "以上都移出", "否", "", "@@g2", "7002"}},
      {1, 0, 1});
  const struct {
    const char* name;
    std::string notice;
    Texts removed;
  } cases[] = {
      {"own invitation", "你邀请\"新人甲\"加入了群聊", {}},
      {"others' invitation", "\"成员1\"邀请\"新人甲\"、\"新人乙\"加入了群聊", {"@n1", "@n2"}},
      {"rename to the words of a join", "\"成员3\"修改群名为“x\"邀请\"成员1\"加入了群聊”", {}},
      {"code-scan join of a member named like a join",
       "\"x\"邀请\"成员1\"加入了群聊\"通过扫描\"成员3\"分享的二维码加入群聊",
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.ClearRequests();
    Notice(c.notice);
    Texts removed = Removed();
    std::sort(removed.begin(), removed.end());  // one worker per row, running side by side
    EXPECT_EQ(removed, c.removed);
  }
}

// Join rows pass the group workers like any message: an auto-reply keyword in a join line
// answers it.
TEST_F(SystemIntakeTest, JoinLineAnswersAnAutoReplyKeyword) {
  app().tables.超级列表框_群组_回复规则.AppendRow(
      {"1", "读书会", "加入群", "模糊", "文本", "欢迎新朋友", "固定", "@@g1", "7001"}, 1);
  Notice("\"成员1\"邀请\"新人甲\"加入了群聊");
  EXPECT_EQ(SentTexts(), Texts{"欢迎新朋友"});
}

struct ComposedCase {
  const char* name;
  std::string notice;
  Texts sent;
};

// The rows a notice becomes hold no member's words: with a flood rule ("按秒", 2) and an
// advertisement keyword in the group's name, nobody is removed for a rename or for inviting
// three at once; the auto-reply still answers each join line.
TEST_F(SystemIntakeTest, ComposedRowsPassTheAutoReplyOnly) {
  app().tables.超级列表框_群组_炸群规则.AppendRow(
      {"1", "读书会", "按秒", "1", "2", "只移出群", "{name}刷屏", "@@g1", "7001"}, 1);
  app().tables.超级列表框_群组_广告规则.AppendRow(
      {"1", "读书会", "读书", "只移出群", "{name}广告", "@@g1", "7001"}, 1);
  app().tables.超级列表框_群组_回复规则.AppendRow(
      {"1", "读书会", "加入群", "模糊", "文本", "欢迎新朋友", "固定", "@@g1", "7001"}, 1);
  const ComposedCase cases[] = {
      {"inviter of three", "\"成员1\"邀请\"新人甲\"、\"新人乙\"、\"邀请 丙\"加入了群聊",
       Texts(3, "欢迎新朋友")},
      {"rename to the keyword", "\"成员3\"修改群名为“读书读书”", {}},
      {"inviter named like a command", "\"#开启接口\"邀请\"新人甲\"加入了群聊",
       Texts{"欢迎新朋友"}},
  };
  for (const ComposedCase& c : cases) {
    SCOPED_TRACE(c.name);
    server.ClearRequests();
    Notice(c.notice);
    EXPECT_TRUE(Removed().empty());
    EXPECT_EQ(SentTexts(), c.sent);
  }
}

// A notice's rows are no messages of its sender either when his own messages are counted: the
// inviter of three who writes once in the same second has posted one message, the renamer who
// writes twice two.
TEST_F(SystemIntakeTest, TheFloodGuardCountsOnlyTheMessagesOfTheSecondOfANotice) {
  app().tables.超级列表框_群组_炸群规则.AppendRow(
      {"1", "读书会", "按秒", "1", "2", "只移出群", "{name}刷屏", "@@g1", "7001"}, 1);
  Notice("\"成员1\"邀请\"新人甲\"、\"新人乙\"、\"邀请 丙\"加入了群聊");
  Notice("\"成员3\"修改群名为“书友会”");
  ASSERT_EQ(app().tables.超级列表框_群组_实时消息.RowCount(), 4);
  (void)engine.HandleGroupMessage("@m1", "@@g1", "欢迎", kTime, "", "");
  (void)engine.HandleGroupMessage("@m3", "@@g1", "改好了", kTime, "", "");
  WaitForWorkers();
  EXPECT_TRUE(Removed().empty());
  (void)engine.HandleGroupMessage("@m3", "@@g1", "好了", kTime, "", "");
  WaitForWorkers();
  EXPECT_EQ(Removed(), Texts{"@m3"});
}

struct OnceCase {
  const char* name;
  std::string notice, mode;
  int ret;  // the service's answer to a removal
  Texts removed, sent;
  std::string last_log;  // the line before "处理完成！"
};

// One notice, one account of removals: each member is asked for once however many rows name
// him, nobody is asked for without a user name, and the rule's notice goes out once, after
// every removal it announces was confirmed.
TEST_F(SystemIntakeTest, MemberLockRemovesEachMemberOncePerNotice) {
  const std::string three = "\"成员1\"邀请\"新人甲\"、\"新人乙\"、\"邀请 丙\"加入了群聊";
  const OnceCase cases[] = {
      {"inviter of three",
       three,
       "移出邀请人",
       0,
       {"@m1"},
       {"成员1别拉人"},
       "发送提示语到群内成功！"},
      {"everyone",
       three,
       "以上都移出",
       0,
       {"@m1", "@n1", "@n2", "@y"},
       {"成员1别拉人"},
       "发送提示语到群内成功！"},
      {"refused", three, "移出邀请人", 1, {"@m1"}, {}, "移出未成功，不发送提示语"},
      {"inviter unknown",
       "\"路人\"邀请\"新人甲\"加入了群聊",
       "移出邀请人",
       0,
       {},
       {},
       "移出未成功，不发送提示语"},
      {"one invitee unknown",
       "\"成员1\"邀请\"新人甲\"、\"还没到\"加入了群聊",
       "移出被邀人",
       0,
       {},
       {},
       "移出未成功，不发送提示语"},
  };
  for (const OnceCase& c : cases) {
    SCOPED_TRACE(c.name);
    app().tables.超级列表框_群成员_锁定成员规则.ReplaceAllRows(
        {{"1", "读书会", "锁定邀请人", "我", c.mode, "是", "{name}别拉人", "@@g1", "7001"}}, {1});
    server.Handle(fake::kUpdateChatRoomPath,
                  [ret = c.ret](const testing_support::RecordedRequest&) {
                    return testing_support::ScriptedReply{.body = fake::RetText(ret)};
                  });
    server.ClearRequests();
    calls_seen_ = port.Calls().size();
    Notice(c.notice);
    EXPECT_EQ(Removed(), c.removed);
    EXPECT_EQ(SentTexts(), c.sent);
    const Texts log = LogWithoutTimes();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], c.last_log);
    EXPECT_EQ(log.back(), "处理完成！");
  }
}

// Members whose names hold quotes, backslashes or line breaks are recorded by the names the
// notices give, and found by them: the one who renames the locked group is removed.
TEST_F(SystemIntakeTest, NamesWithQuotesAndBreaksAreFound) {
  app().tables.超级列表框_群组_锁定群名规则.ReplaceAllRows(
      {{"1", "读书会", "读书会", "恢复并移出", "否", "", "@@g1", "7001"}}, {1});
  const std::string names[] = {"q\"u'o`te", "a/b\\c", "x\r\ny", "\\\"全\\\""};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    sync.ServeContacts(
        {{"@@g1",
          "读书会",
          "",
          "108",
          {{.UserName = "@m1", .NickName = "成员1"}, {.UserName = "@odd", .NickName = name}}}});
    ASSERT_TRUE(webclient::ReplaceMemberRecord(app().paths, "@@g1", {}));
    Notice("\"成员1\"邀请\"" + name + "\"加入了群聊");
    server.ClearRequests();
    Notice("\"" + name + "\"修改群名为“乱改”");
    EXPECT_EQ(Removed(), Texts{"@odd"});
  }
}

}  // namespace
