#include "rules/rule_loaders.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "rule_test_fixture.h"
#include "rules/rule_file.h"

namespace {

using rules::RuleFamilyId;
using namespace std::chrono_literals;

class RuleLoadersTest : public rules_testing::RuleFixture {
 protected:
  // One rule naming its chat by seq and name (and type, for the chat-command family).
  void WriteOneRule(const rules::RuleFamily& family, const std::string& seq,
                    const std::string& name, const std::string& type = "") {
    rules::RuleRow row{std::vector<std::string>(static_cast<std::size_t>(family.column_count)), 1};
    row.cells[static_cast<std::size_t>(family.seq_column)] = seq;
    row.cells[static_cast<std::size_t>(family.name_column)] = name;
    if (family.type_column >= 0) row.cells[static_cast<std::size_t>(family.type_column)] = type;
    ASSERT_TRUE(rules::WriteRuleFile(family, rules::RuleFilePath(app_.paths, family), {row}));
  }
};

TEST_F(RuleLoadersTest, DialogListKeepsItsRowsAndNumbersOn) {
  CopyGolden("GroupAnswer.ini");
  base::Table list("超级列表框1", app_.tables.超级列表框_群组_回复规则.Columns());
  list.AppendRow({"1", "甲"});
  list.AppendRow({"2", "乙"}, 1);

  rules::LoadGroupAnswerRules(app_, rules::kLoadIntoDialogList, &list);

  ASSERT_EQ(list.RowCount(), 5);
  EXPECT_EQ(list.GetCell(0, 1), "甲");
  EXPECT_EQ(list.GetCell(1, 1), "乙");
  EXPECT_EQ(list.GetCheck(1), 1);
  EXPECT_EQ(list.GetCell(2, 0), "3");
  EXPECT_EQ(list.GetCell(3, 0), "4");
  EXPECT_EQ(list.GetCell(4, 0), "5");
  EXPECT_EQ(list.GetCell(2, 1), "青岚交流群");
  EXPECT_EQ(list.GetCell(3, 7), "@@c3d4");
  EXPECT_EQ(app_.tables.超级列表框_群组_回复规则.RowCount(), 0);  // the rule table is not touched
}

// A worker reading the rule table sees the old rules or the new ones, never an emptied or
// half-filled table: the observer woken by the refill finds every new row in place.
TEST_F(RuleLoadersTest, RuleTableIsReplacedInOneStep) {
  CopyGolden("GroupAnswer.ini");
  base::Table& table = app_.tables.超级列表框_群组_回复规则;
  for (int i = 0; i < 5; ++i) table.AppendRow({"old"});
  std::vector<int> seen;
  const auto observer = table.AttachObserver([&] { seen.push_back(table.RowCount()); }).id;
  rules::LoadGroupAnswerRules(app_, rules::kLoadIntoRuleTable);
  table.DetachObserver(observer);
  EXPECT_EQ(seen, std::vector<int>{3});
  ASSERT_EQ(table.RowCount(), 3);
  EXPECT_EQ(table.GetCell(2, 0), "3");
  EXPECT_EQ(table.GetCell(2, 1), "旧群名");
}

TEST_F(RuleLoadersTest, TwoRefillsAtOnceLeaveOneSetOfRules) {
  CopyGolden("GroupAnswer.ini");
  for (int round = 0; round < 20; ++round) {
    const base::ThreadId a = rules::LoadGroupAnswerRulesThread(app_, rules::kLoadIntoRuleTable);
    const base::ThreadId b = rules::LoadGroupAnswerRulesThread(app_, rules::kLoadIntoRuleTable);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    ASSERT_TRUE(app_.threads.Join(a, 10s));
    ASSERT_TRUE(app_.threads.Join(b, 10s));
    ASSERT_EQ(app_.tables.超级列表框_群组_回复规则.RowCount(), 3) << "round " << round;
  }
}

// glibc marks a mutex that another thread has to wait for with 2: the test holds the refill
// lock and learns that a refill stands in front of it without waiting a fixed time.
bool ARefillWaitsFor(std::mutex& held) {
  return __atomic_load_n(&held.native_handle()->__data.__lock, __ATOMIC_ACQUIRE) == 2;
}

// A refill that had to wait for another one reads its file when its turn comes: the file it
// replaces the rules with is the newest, never one read before the other refill's file.
TEST_F(RuleLoadersTest, RefillThatWaitedReadsTheNewestFile) {
  const rules::RuleFamily& family = rules::GetRuleFamily(RuleFamilyId::kVerification);
  const auto write = [&](const char* greeting) {
    ASSERT_TRUE(rules::WriteRuleFile(family, rules::RuleFilePath(app_.paths, family),
                                     {{{"", greeting, "通过验证", "不回复"}, 1}}));
  };
  write("旧的问候");
  base::ThreadId waiting = 0;
  {
    std::lock_guard other_refill(app_.state.rule_table_refill_mutex);
    waiting = rules::LoadVerificationRulesThread(app_, rules::kLoadIntoRuleTable);
    ASSERT_NE(waiting, 0u);
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!ARefillWaitsFor(app_.state.rule_table_refill_mutex)) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline);
      std::this_thread::yield();
    }
    write("新的问候");  // the dialog closed again while the first refill was running
  }
  ASSERT_TRUE(app_.threads.Join(waiting, 10s));
  ASSERT_EQ(app_.tables.超级列表框_好友_智能处理规则.RowCount(), 1);
  EXPECT_EQ(app_.tables.超级列表框_好友_智能处理规则.GetCell(0, 1), "新的问候");
}

TEST_F(RuleLoadersTest, OtherModesAndAMissingListDoNothing) {
  CopyGolden("Verification.ini");
  base::Table& table = app_.tables.超级列表框_好友_智能处理规则;
  table.AppendRow({"1", "kept"});
  rules::LoadVerificationRules(app_, 3);
  rules::LoadVerificationRules(app_, rules::kLoadIntoDialogList, nullptr);
  ASSERT_EQ(table.RowCount(), 1);
  EXPECT_EQ(table.GetCell(0, 1), "kept");
}

TEST_F(RuleLoadersTest, MissingFileEmptiesTheRuleTable) {
  app_.tables.超级列表框_转帐_回复规则.AppendRow({"1", "0.01 - 1"});
  rules::LoadTransferAnswerRules(app_, rules::kLoadIntoRuleTable);
  EXPECT_EQ(app_.tables.超级列表框_转帐_回复规则.RowCount(), 0);
}

struct LookupCase {
  RuleFamilyId family;
  const char* seq;
  const char* name;
  const char* type;
  const char* user_name;
};

// Groups: 青岚交流群 1001 @@a1b2, 测试群 (no id) @@c3d4, type 1003 @@e5f6, an unnamed group
// without id @@nameless. Friends: 小明 2001 @f1, 李四 (no id) @f2.
TEST_F(RuleLoadersTest, UserNamesAreLookedUpAsEachFamilyAllows) {
  const LookupCase cases[] = {
      {RuleFamilyId::kGroupAnswer, "1001", "别的名字", "", "@@a1b2"},
      {RuleFamilyId::kGroupAnswer, "0", "测试群", "", "@@c3d4"},
      {RuleFamilyId::kGroupAnswer, "", "测试群", "", "@@c3d4"},
      {RuleFamilyId::kGroupAnswer, "9999", "青岚交流群", "", ""},  // an id that is gone
      {RuleFamilyId::kGroupAnswer, "", "", "", ""},                // never the unnamed group
      {RuleFamilyId::kGroupHarass, "0", "青岚交流群", "", "@@a1b2"},
      {RuleFamilyId::kGroupAdvertisement, "0", "type", "", "@@e5f6"},
      {RuleFamilyId::kTransferAddGroup, "0", "测试群", "", "@@c3d4"},
      // Every family binds a rule saved without a known id by its name, the timed sends, the
      // locks and the friend families included; a stored id that is gone binds nothing.
      {RuleFamilyId::kGroupTime, "1001", "", "", "@@a1b2"},
      {RuleFamilyId::kGroupTime, "", "测试群", "", "@@c3d4"},
      {RuleFamilyId::kGroupTime, "0", "测试群", "", "@@c3d4"},
      {RuleFamilyId::kGroupTime, "9999", "测试群", "", ""},
      {RuleFamilyId::kGroupTime, "", "", "", ""},
      {RuleFamilyId::kGroupLock, "1003", "", "", "@@e5f6"},
      {RuleFamilyId::kGroupLock, "0", "type", "", "@@e5f6"},
      {RuleFamilyId::kMemberLock, "", "测试群", "", "@@c3d4"},
      {RuleFamilyId::kFriendAnswer, "2001", "", "", "@f1"},
      {RuleFamilyId::kFriendAnswer, "", "李四", "", "@f2"},
      {RuleFamilyId::kFriendAnswer, "2002", "李四", "", ""},
      {RuleFamilyId::kFriendTime, "0", "小明", "", "@f1"},
      {RuleFamilyId::kFixedApi, "0", "青岚交流群", "群组", "@@a1b2"},
      {RuleFamilyId::kFixedApi, "0", "小明", "好友", "@f1"},
      {RuleFamilyId::kFixedApi, "", "李四", "好友", "@f2"},
      {RuleFamilyId::kFixedApi, "2001", "", "好友", "@f1"},
      {RuleFamilyId::kFixedApi, "1001", "", "好友", ""},  // a group's id among the friends
      {RuleFamilyId::kFixedApi, "1001", "青岚交流群", "其他", ""},
  };
  for (const LookupCase& c : cases) {
    const rules::RuleFamily& family = rules::GetRuleFamily(c.family);
    SCOPED_TRACE(std::string(family.file_name) + " seq=" + c.seq + " name=" + c.name);
    WriteOneRule(family, c.seq, c.name, c.type);
    rules::LoadRules(app_, c.family, rules::kLoadIntoRuleTable);
    const base::Table& table = app_.tables.*family.table;
    ASSERT_EQ(table.RowCount(), 1);
    EXPECT_EQ(table.GetCell(0, family.user_name_column), c.user_name);
    EXPECT_EQ(table.GetCell(0, family.seq_column), c.seq);  // the stored id is kept as it was
  }
}

struct TickCase {
  RuleFamilyId family;
  int signed_in;
  int mode;
  int group_ticks, friend_ticks;
};

TEST_F(RuleLoadersTest, TimedLoadersTickOnceOnlyWhenSignedIn) {
  const TickCase cases[] = {
      {RuleFamilyId::kGroupTime, 0, rules::kLoadIntoRuleTable, 0, 0},
      {RuleFamilyId::kGroupTime, 1, rules::kLoadIntoRuleTable, 1, 0},
      {RuleFamilyId::kGroupTime, 1, rules::kLoadIntoDialogList, 1, 0},
      {RuleFamilyId::kFriendTime, 0, rules::kLoadIntoDialogList, 0, 0},
      {RuleFamilyId::kFriendTime, 1, rules::kLoadIntoRuleTable, 0, 1},
      {RuleFamilyId::kGroupAnswer, 1, rules::kLoadIntoRuleTable, 0, 0},
  };
  for (const TickCase& c : cases) {
    const rules::RuleFamily& family = rules::GetRuleFamily(c.family);
    SCOPED_TRACE(std::string(family.file_name) + " signed in " + std::to_string(c.signed_in) +
                 " mode " + std::to_string(c.mode));
    CopyGolden(family.file_name);
    app_.state.WxSignedIn = c.signed_in;
    int group_ticks = 0, friend_ticks = 0;
    const rules::TimedSendTicks ticks{[&] { ++group_ticks; }, [&] { ++friend_ticks; }};
    base::Table list("超级列表框1", (app_.tables.*family.table).Columns());
    rules::LoadRules(app_, c.family, c.mode, &list, ticks);
    EXPECT_EQ(group_ticks, c.group_ticks);
    EXPECT_EQ(friend_ticks, c.friend_ticks);
  }
}

// The tick runs on the loader's thread, after the rows are in: it reads the rule table.
TEST_F(RuleLoadersTest, ThreadedTimedLoadTicksAfterItsRows) {
  CopyGolden("GroupTime.ini");
  app_.state.WxSignedIn = 1;
  std::atomic<int> ticks{0};
  std::atomic<int> rows_seen{-1};
  std::atomic<bool> on_loader_thread{false};
  const std::thread::id test_thread = std::this_thread::get_id();
  const base::ThreadId id = rules::LoadGroupTimeRulesThread(
      app_, rules::kLoadIntoRuleTable,
      rules::TimedSendTicks{[&] {
                              ++ticks;
                              rows_seen = app_.tables.超级列表框_群组_定时规则.RowCount();
                              on_loader_thread = std::this_thread::get_id() != test_thread;
                            },
                            {}});
  ASSERT_TRUE(app_.threads.Join(id, 10s));
  EXPECT_EQ(ticks, 1);
  EXPECT_EQ(rows_seen, 2);
  EXPECT_TRUE(on_loader_thread);
}

TEST_F(RuleLoadersTest, DialogListOutlivesItsDialog) {
  CopyGolden("FixedApi.ini");
  auto list =
      std::make_shared<base::Table>("超级列表框1", app_.tables.超级列表框_固定接口规则.Columns());
  std::weak_ptr<base::Table> watch = list;
  const base::ThreadId id =
      rules::LoadFixedApiRulesThread(app_, rules::kLoadIntoDialogList, std::move(list));
  ASSERT_TRUE(app_.threads.Join(id, 10s));
  EXPECT_TRUE(watch.expired());  // the thread let go of it when done
}

// Stock counts and next codes come from data/SecretKey/<class>.txt, never from the stored path.
TEST_F(RuleLoadersTest, PrepaidCodesComeFromTheClassStockFile) {
  WriteText(app_.paths.secret_key_dir / "月卡.txt", "A1\r\nB2\r\n");
  WriteText(app_.paths.secret_key_dir / "空卡.txt", "");
  WriteText(app_.paths.secret_key_dir / "空行卡.txt", "\r\nC1\r\n\r\n");  // empty lines are no stock
  WriteText(folder_.path() / "elsewhere.txt", "X1\r\nX2\r\nX3\r\n");
  const std::string elsewhere = (folder_.path() / "elsewhere.txt").string();
  const rules::RuleFamily& family = rules::GetRuleFamily(RuleFamilyId::kTransferSellTicket);
  auto rule = [](std::string name, std::string address) {
    std::vector<std::string> cells(10);
    cells[1] = std::move(name);
    cells[8] = std::move(address);
    return rules::RuleRow{cells, 1};
  };
  ASSERT_TRUE(rules::WriteRuleFile(family, rules::RuleFilePath(app_.paths, family),
                                   {rule("月卡", elsewhere), rule("空卡", ""), rule("没有库存", ""),
                                    rule("../elsewhere", elsewhere), rule("空行卡", "")}));
  base::Table& table = app_.tables.超级列表框_转帐_卡密_规则列表;
  const auto observer = table.AttachObserver([] {}).id;

  rules::LoadTransferSellTicketRules(app_);

  ASSERT_EQ(table.RowCount(), 5);
  const std::pair<const char*, const char*> expected[] = {
      {"2", "A1"}, {"0", ""}, {"0", ""}, {"0", ""}, {"1", "C1"}};
  for (int row = 0; row < 5; ++row) {
    EXPECT_EQ(table.GetCell(row, 3), expected[row].first) << row;
    EXPECT_EQ(table.GetCell(row, 9), expected[row].second) << row;
  }
  EXPECT_EQ(table.GetCell(0, 8), elsewhere);  // kept for the file, not used
  const base::Table::Journal journal = table.TakeChanges(observer);
  ASSERT_FALSE(journal.changes.empty());
  EXPECT_EQ(journal.changes.back().kind, base::TableChange::Kind::ShowRow);
  EXPECT_EQ(journal.changes.back().row, 4);
  table.DetachObserver(observer);
}

}  // namespace
