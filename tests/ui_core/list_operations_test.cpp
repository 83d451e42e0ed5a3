#include "ui/core/list_operations.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "support/temp_folder.h"
#include "support/thread_cpu_cost.h"
#include "ui/core/page_hints.h"

namespace {

std::vector<base::Column> Columns(int count) {
  return std::vector<base::Column>(static_cast<std::size_t>(count), base::Column{"c", 10});
}

// Friend rows of the full layout: number, nick, remark, account, sex, place, signature, user
// name, seq, and one column beyond the nine that are copied.
std::vector<std::string> Friend(const std::string& number, const std::string& nick,
                                const std::string& remark, const std::string& user) {
  return {number,          nick, remark, "acc" + number, "男", "北京",
          "签名" + number, user, "seq",  "extra"};
}

std::vector<std::string> Column(const base::Table& table, int column) {
  std::vector<std::string> cells;
  for (int row = 0; row < table.RowCount(); ++row) cells.push_back(table.GetCell(row, column));
  return cells;
}

TEST(FilterListRows, TakesTheRowsWhoseCellContainsTheTextWithCase) {
  base::Table source("src", Columns(10));
  source.AppendRow(Friend("1", "ABC", "", "@a"), 1);
  source.AppendRow(Friend("2", "xabcx", "公众号", "@b"), 1);
  source.AppendRow(Friend("3", "张三", "老张", "@c"));
  struct Case {
    int column;
    std::string text;
    std::vector<std::string> numbers;
  };
  const Case cases[] = {
      {0, "", {"1", "2", "3"}},  // an empty text takes every row, in order
      {1, "abc", {"2"}},         // with case: "abc" does not find "ABC"
      {1, "ABC", {"1"}},
      {2, "老", {"3"}},  // a part of a Chinese text
      {2, "公众号", {"2"}},
      {1, "nobody", {}},
      {-1, "x", {}},  // no column chosen: every cell reads empty
      {6, "签名3", {"3"}},
  };
  for (const Case& c : cases) {
    base::Table target("dst", Columns(10));
    target.AppendRow(Friend("9", "old", "", "@old"));
    ui::FilterListRows(c.column, c.text, source, target);
    EXPECT_EQ(Column(target, 0), c.numbers) << c.column << " " << c.text;
    for (int row = 0; row < target.RowCount(); ++row) {
      EXPECT_EQ(target.GetCheck(row), 0) << "checks are not copied";
      EXPECT_EQ(target.GetCell(row, 8), "seq");
      EXPECT_EQ(target.GetCell(row, 9), "") << "only columns 0 to 8 are copied";
    }
  }
}

TEST(SetAllCheckStates, TickAllTicksEveryRowAndAnyOtherModeUnticksEveryRow) {
  struct Case {
    std::vector<int> start;
    int mode;
    int expected;
  };
  const Case cases[] = {
      {{0, 1, 0}, 1, 1}, {{1, 1, 1}, 1, 1}, {{0, 1, 0}, 0, 0},
      {{0, 0, 0}, 0, 0},  // "反选" on unticked rows leaves them unticked: no inversion
      {{1, 0, 1}, 2, 0},
  };
  for (const Case& c : cases) {
    base::Table table("t", Columns(3));
    for (int check : c.start) table.AppendRow({"n"}, check);
    EXPECT_EQ(ui::SetAllCheckStates(table, c.mode), 3);
    for (int row = 0; row < 3; ++row) EXPECT_EQ(table.GetCheck(row), c.expected) << c.mode;
  }
  base::Table empty("t", Columns(3));
  EXPECT_EQ(ui::SetAllCheckStates(empty, 1), 0);
}

TEST(FilterOfficialAccounts, RemovesOrKeepsOnlyTheOfficialAccounts) {
  struct Case {
    std::vector<std::string> remarks;
    int mode;
    std::vector<std::string> kept;
  };
  const Case cases[] = {
      // Adjacent official accounts are both removed: the cursor does not skip the second.
      {{"公众号", "公众号", "老张", "公众号", ""}, 1, {"老张", ""}},
      {{"公众号", "公众号", "老张", "公众号", ""}, 2, {"公众号", "公众号", "公众号"}},
      {{"老张", "公众号x"}, 2, {}},  // only the whole cell counts
      {{"老张", "公众号x"}, 1, {"老张", "公众号x"}},
  };
  for (const Case& c : cases) {
    base::Table shown("shown", Columns(9));
    for (const std::string& remark : c.remarks) shown.AppendRow({"1", "nick", remark});
    ui::FilterOfficialAccounts(shown, c.mode);
    EXPECT_EQ(Column(shown, 2), c.kept) << c.mode;
  }
}

TEST(RemoveDuplicateMembers, EveryMemberIsListedOnceAtItsFirstPlace) {
  base::Table members("m", Columns(10));
  // "@three" is in three groups, "@two" in two.
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"g1", "@three"}, {"g1", "@two"},   {"g1", "@one"}, {"g2", "@three"},
      {"g2", "@two"},   {"g3", "@three"}, {"g3", "@solo"}};
  for (const auto& [group, user] : rows)
    members.AppendRow({"1", "nick", group, "", "", "", "", "", user});
  ui::RemoveDuplicateMembers(members);
  EXPECT_EQ(Column(members, 8), (std::vector<std::string>{"@three", "@two", "@one", "@solo"}));
  EXPECT_EQ(Column(members, 2), (std::vector<std::string>{"g1", "g1", "g1", "g3"}));
}

// A user name as the service gives them: "@" and 64 hex digits, unique per number.
std::string UserName(std::size_t number) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string name = "@";
  std::size_t bits = number * 0x9E3779B97F4A7C15ull + 1;
  for (int digit = 0; digit < 64; ++digit) {
    name += kHex[(bits >> ((digit % 16) * 4)) & 15];
    if (digit % 16 == 15) bits = bits * 6364136223846793005ull + number;
  }
  return name;
}

// Every member of `groups` groups of 500, as 查看所有群成员 lists them: neighbouring groups
// share 150 members, so 30% of the rows repeat a member listed before.
std::vector<std::vector<std::string>> AllGroupsMembers(std::size_t groups) {
  const std::size_t members = groups * 350;
  std::vector<std::vector<std::string>> rows;
  for (std::size_t g = 0; g < groups; ++g)
    for (std::size_t i = 0; i < 500; ++i) {
      const std::size_t member = (g * 350 + i) % members;
      rows.push_back({std::to_string(rows.size() + 1), "成员" + std::to_string(member), "",
                      "wxid_" + std::to_string(member), "否", "女", "广东",
                      "今天也是元气满满的一天，欢迎来聊" + std::to_string(member), UserName(member),
                      std::to_string(member * 7), "@" + UserName(g)});
    }
  return rows;
}

// A friend list of `count` friends, every fourth an official account.
std::vector<std::vector<std::string>> ManyFriends(std::size_t count) {
  std::vector<std::vector<std::string>> rows;
  for (std::size_t n = 0; n < count; ++n)
    rows.push_back(Friend(std::to_string(n + 1), "好友" + std::to_string(n),
                          n % 4 == 0 ? "公众号" : "", UserName(n)));
  return rows;
}

// The list operations look through a long list once, with one change, however many rows they
// remove: each costs a few copies of the list (a copy is what a refill of it costs anyway).
TEST(ListOperationCosts, EachIsOnePassOverALongList) {
  struct Case {
    const char* what;
    std::vector<std::vector<std::string>> rows;
    std::function<void(base::Table&)> operation;
    int rows_left;
  };
  const Case cases[] = {
      {"the repeats of 40 groups' members removed", AllGroupsMembers(40),
       [](base::Table& t) { ui::RemoveDuplicateMembers(t); }, 14'000},
      {"the official accounts removed", ManyFriends(20'000),
       [](base::Table& t) { ui::FilterOfficialAccounts(t, 1); }, 15'000},
      {"only the official accounts kept", ManyFriends(20'000),
       [](base::Table& t) { ui::FilterOfficialAccounts(t, 2); }, 5'000},
  };
  constexpr double kMostCopies = 6;
  for (const Case& c : cases) {
    base::Table table("t", Columns(11));
    std::vector<base::Row> copy;
    const double copies = testing_support::CostInPasses(
        [&] {
          copy.clear();
          table.ReplaceAllRows(c.rows);
        },
        [&] { c.operation(table); }, [&] { copy = table.GetAllRows(); });
    EXPECT_LE(copies, kMostCopies) << c.what;
    EXPECT_EQ(table.RowCount(), c.rows_left) << c.what;
  }
}

TEST(ResultsByUserName, ReachTheRowThatHoldsTheNameAfterTheListChanged) {
  base::Table friends("f", Columns(10));
  friends.AppendRow(Friend("1", "甲", "旧甲", "@a"));
  friends.AppendRow(Friend("2", "乙", "旧乙", "@b"));
  // The list is reloaded in another order while the request runs.
  friends.ReplaceAllRows({Friend("1", "丙", "", "@c"), Friend("2", "乙", "旧乙", "@b"),
                          Friend("3", "甲", "旧甲", "@a")});
  EXPECT_EQ(ui::SetFriendRemark(friends, "@a", "新甲"), 2);
  EXPECT_EQ(Column(friends, 2), (std::vector<std::string>{"", "旧乙", "新甲"}));
  EXPECT_EQ(ui::SetFriendRemark(friends, "@gone", "x"), -1);
  EXPECT_EQ(ui::SetFriendRemark(friends, "", "x"), -1);
}

TEST(MemberPointsFile, OnlyAPlainFileNamedByTheGroupIsDeleted) {
  testing_support::TempFolder folder;
  const auto edb = folder.path() / "data" / "edb";
  std::filesystem::create_directories(edb);
  const auto make = [](const std::filesystem::path& path) { std::ofstream(path) << "points"; };
  make(edb / "快乐群.edb");
  make(folder.path() / "data" / "x.edb");  // what "../x" would reach
  make(edb / ".edb");
  std::filesystem::create_directories(edb / "folder.edb");
  struct Case {
    std::string name;
    bool deleted;
  };
  const Case cases[] = {
      {"快乐群", true},
      {"快乐群", false},  // gone after the first time
      {"不存在", false},
      {"../x", false},
      {"..", false},
      {"", false},
      {"a/b", false},
      {"a\\b", false},
      {std::string("x\0y", 3), false},
      {".hidden", false},
      {"folder", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ui::DeleteMemberPointsFile(folder.path(), c.name), c.deleted) << c.name;
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "data" / "x.edb"));
  EXPECT_TRUE(std::filesystem::exists(edb / "folder.edb"));
}

TEST(PageHints, MemberHintShowsTheUinOnlyWhenKnown) {
  EXPECT_EQ(ui::MemberHint("小明", "12345", "你好"), "小明(12345) 说：你好");
  EXPECT_EQ(ui::MemberHint("小明", "", ""), "小明 说：这家伙很懒，什么都没有说");
  EXPECT_EQ(ui::FriendRequestHint("小红", ""), "小红 说：没有填写验证内容");
  EXPECT_EQ(ui::GroupRowHint("群"), "当前选中群：群  双击鼠标左键可在群内聊天");
}

}  // namespace
