#include "rules/engine.h"

#include <gtest/gtest.h>

#include "rule_test_fixture.h"
#include "rules/rule_catalogue.h"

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
  engine.ReloadFriendRuleFamilies();
  // The chat-command rules are loaded on this thread; the two friend loaders on their own.
  EXPECT_GT(app_.tables.超级列表框_固定接口规则.RowCount(), 0);
  app_.threads.StopAll(std::chrono::seconds(10));
  EXPECT_GT(app_.tables.超级列表框_好友_回复规则.RowCount(), 0);
  EXPECT_GT(app_.tables.超级列表框_好友_定时规则.RowCount(), 0);
}

}  // namespace
