#include "rules/engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "rule_test_fixture.h"
#include "rules/rule_catalogue.h"
#include "webclient/session_scope.h"

namespace {

using rules_testing::RuleFixture;

// The group read ends by filling the seven group families' main tables from their files, then the
// chat-command rules again, whose group rules bind only once the groups are listed; the friend
// families are left to the friend list.
TEST_F(RuleFixture, GroupRuleFamiliesFillTheirTables) {
  for (const char* file : {"GroupAnswer.ini", "GroupTime.ini", "GroupHarass.ini",
                           "GroupAdvertisement.ini", "TransferAddGroup.ini", "GroupLock.ini",
                           "memberLock.ini", "FriendAnswer.ini", "FixedApi.ini"})
    CopyGolden(file);
  rules::Engine engine(app_);
  engine.LoadGroupRuleFamilies();
  auto& t = app_.tables;
  for (base::Table* table :
       {&t.超级列表框_群组_回复规则, &t.超级列表框_群组_定时规则, &t.超级列表框_群组_炸群规则,
        &t.超级列表框_群组_广告规则, &t.超级列表框_转帐_加群规则, &t.超级列表框_群组_锁定群名规则,
        &t.超级列表框_群成员_锁定成员规则})
    EXPECT_GT(table->RowCount(), 0) << table->Name();
  EXPECT_EQ(t.超级列表框_好友_回复规则.RowCount(), 0);
  EXPECT_GT(t.超级列表框_固定接口规则.RowCount(), 0);
}

TEST_F(RuleFixture, FriendReloadFillsFriendAndChatCommandTables) {
  for (const char* file : {"FriendAnswer.ini", "FriendTime.ini", "FixedApi.ini"}) CopyGolden(file);
  rules::Engine engine(app_);
  app_.state.WxSignedIn = 1;  // the friend families follow the friend list of a session
  engine.ReloadFriendRuleFamilies(webclient::CurrentSession(app_));
  // The chat-command rules are loaded on this thread; the two friend loaders on their own.
  EXPECT_GT(app_.tables.超级列表框_固定接口规则.RowCount(), 0);
  app_.threads.StopAll(std::chrono::seconds(10));
  EXPECT_GT(app_.tables.超级列表框_好友_回复规则.RowCount(), 0);
  EXPECT_GT(app_.tables.超级列表框_好友_定时规则.RowCount(), 0);
}

// What a load must leave in a family's table: the file's rules in place of what the table held
// (a stale row of the last session here), bound to the chat's user name of this session.
void ExpectReloadedAndBound(base::AppState& app, rules::RuleFamilyId id, const std::string& chat,
                            const std::string& user_name) {
  const rules::RuleFamily& family = rules::GetRuleFamily(id);
  SCOPED_TRACE(std::string(family.file_name));
  const std::vector<base::Row> rows = (app.tables.*family.table).GetAllRows();
  const auto named = [&](const std::string& name) {
    return std::find_if(rows.begin(), rows.end(), [&](const base::Row& row) {
      return row.cells[static_cast<std::size_t>(family.name_column)] == name;
    });
  };
  EXPECT_EQ(named("旧规则"), rows.end());
  const auto rule = named(chat);
  ASSERT_NE(rule, rows.end());
  EXPECT_EQ(rule->cells[static_cast<std::size_t>(family.user_name_column)], user_name);
}

void AddStaleRow(base::AppState& app, rules::RuleFamilyId id) {
  const rules::RuleFamily& family = rules::GetRuleFamily(id);
  (void)(app.tables.*family.table)
      .AppendRow(std::vector<std::string>(static_cast<std::size_t>(family.column_count), "旧规则"),
                 1);
}

// A later sign-in: the group 青岚交流群 has a new user name and the tables still hold the last
// session's rules. Each family's load replaces them and binds its rules to the new name; the
// chat-command rules too, whose group rules found no group when they were loaded at the start.
TEST_F(RuleFixture, GroupRuleFamiliesAreReplacedAndBoundToThisSession) {
  using Id = rules::RuleFamilyId;
  const Id families[] = {Id::kGroupAnswer,        Id::kGroupTime,        Id::kGroupHarass,
                         Id::kGroupAdvertisement, Id::kTransferAddGroup, Id::kGroupLock,
                         Id::kMemberLock,         Id::kFixedApi};
  for (const Id id : families) {
    CopyGolden(rules::GetRuleFamily(id).file_name);
    AddStaleRow(app_, id);
  }
  app_.tables.超级列表框_群列表.SetCell(0, base::group_list::kUserName, "@@fresh");
  rules::Engine engine(app_);
  engine.LoadGroupRuleFamilies();
  for (const Id id : families) ExpectReloadedAndBound(app_, id, "青岚交流群", "@@fresh");
}

// The same for the friend families and the chat-command rules when the friend list is read.
TEST_F(RuleFixture, FriendRuleFamiliesAreReplacedAndBoundToThisSession) {
  using Id = rules::RuleFamilyId;
  const Id families[] = {Id::kFriendAnswer, Id::kFriendTime, Id::kFixedApi};
  for (const Id id : families) {
    CopyGolden(rules::GetRuleFamily(id).file_name);
    AddStaleRow(app_, id);
  }
  app_.tables.超级列表框_好友_列表_后台.SetCell(0, 7, "@fresh");
  rules::Engine engine(app_);
  app_.state.WxSignedIn = 1;
  engine.ReloadFriendRuleFamilies(webclient::CurrentSession(app_));
  app_.threads.StopAll(std::chrono::seconds(10));
  for (const Id id : families) ExpectReloadedAndBound(app_, id, "小明", "@fresh");
}

}  // namespace
