#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialog_made_rules.h"
#include "friend_rules_fixture.h"
#include "rules/friend_answer_rules.h"

namespace {

namespace fake = testing_support::fake_send;

using rules_testing::FriendRulesFixture;
using Rules = std::vector<std::vector<std::string>>;

class FriendAnswerRulesTest : public FriendRulesFixture {
 protected:
  // A message of this friend listed in the friend real-time list, as the intake lists it.
  base::RowId ListMessage(const std::string& sender, const std::string& text) {
    return app().tables.超级列表框_好友_聊天消息.AppendNumberedRow(
        {"", "小明", "我", text, "12:00:00", sender, ""});
  }
  void Answer(base::RowId row) {
    webclient::WebClient client = engine.Client();
    rules::ApplyFriendAnswerRules(client, row);
  }
};

// Which rules answer a message, in which order, and what the log says. Every matching rule
// answers, the first rule first; matching keeps case; a rule bound to another friend or not
// checked stays silent.
TEST_F(FriendAnswerRulesTest, MatchingRulesAnswerTheSenderInRuleOrder) {
  const Rules every_then_exact = {{"全部好友", "你好", "模糊", "文本", "一", "固定", ""},
                                  {"小明", "你好", "精准", "文本", "二", "固定", "@f1"}};
  struct Case {
    const char* name;
    Rules rules;
    std::vector<int> checks;  // per rule; empty: all checked
    std::string sender, text;
    std::vector<std::string> sent;
    std::vector<std::string> log;
  };
  const Case cases[] = {
      {"both rules",
       every_then_exact,
       {},
       "@f1",
       "你好",
       {"一", "二"},
       {"自动回复：发送固定文本成功！内容为：一 ", "自动回复：发送固定文本成功！内容为：二 "}},
      {"exact rule misses",
       every_then_exact,
       {},
       "@f1",
       "你好啊",
       {"一"},
       {"自动回复：发送固定文本成功！内容为：一 "}},
      {"rule of another friend",
       every_then_exact,
       {},
       "@f2",
       "你好",
       {"一"},
       {"自动回复：发送固定文本成功！内容为：一 "}},
      {"bound rule before the every-friend rule",
       {{"小明", "在吗", "模糊", "文本", "甲", "固定", "@f1"},
        {"全部好友", "在", "模糊", "文本", "乙", "固定", ""}},
       {},
       "@f1",
       "在吗",
       {"甲", "乙"},
       {}},
      {"case kept",
       {{"全部好友", "Hello", "模糊", "文本", "hi", "固定", ""}},
       {},
       "@f1",
       "hello",
       {},
       {}},
      {"random without alternatives sends it whole",
       {{"全部好友", "", "模糊", "文本", "甲乙丙", "随机", ""}},
       {},
       "@f1",
       "x",
       {"甲乙丙"},
       {"自动回复：发送随机文本成功！内容为：甲乙丙 "}},
      {"unchecked", every_then_exact, {0, 0}, "@f1", "你好", {}, {}},
      {"a friend called 全部好友 beside the rule for every friend",
       {{"全部好友", "订单", "模糊", "文本", "请稍候", "固定", ""},
        {"全部好友", "订单", "模糊", "文本", "已发货", "固定", "@f9", "2009"}},
       {},
       "@f1",
       "订单",
       {"请稍候"},
       {"自动回复：发送固定文本成功！内容为：请稍候 "}},
      {"the friend called 全部好友 himself",
       {{"全部好友", "订单", "模糊", "文本", "请稍候", "固定", ""},
        {"全部好友", "订单", "模糊", "文本", "已发货", "固定", "@f9", "2009"}},
       {},
       "@f9",
       "订单",
       {"请稍候", "已发货"},
       {}},
      {"his rule while he is not to be found",
       {{"全部好友", "订单", "模糊", "文本", "已发货", "固定", "", "0"}},
       {},
       "@f1",
       "订单",
       {},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.ClearRequests();
    const std::size_t log_before = FriendLogLines().size();
    app().tables.超级列表框_好友_回复规则.DeleteAllRows();
    for (std::size_t i = 0; i < c.rules.size(); ++i)
      AddFriendRule(c.rules[i], c.checks.empty() ? 1 : c.checks[i]);
    Answer(ListMessage(c.sender, c.text));
    EXPECT_EQ(SentTexts(c.sender), c.sent);
    EXPECT_EQ(server.RequestsTo(fake::kSendMsgPath).size(), c.sent.size());
    if (!c.log.empty()) {
      const std::vector<std::string> log = FriendLogLines();
      EXPECT_EQ(std::vector<std::string>(log.begin() + log_before, log.end()), c.log);
    }
  }
}

// The same made in the dialog, saved as its "×" does and loaded: a friend who calls himself
// "全部好友", listed without a stable id, has a rule of his own, bound by his name.
TEST_F(FriendAnswerRulesTest, AFriendCalledAllFriendsHasARuleOfHisOwn) {
  for (base::Table* friends :
       {&app().tables.超级列表框_好友_列表_名单, &app().tables.超级列表框_好友_列表_后台})
    friends->AppendRow({"9", "全部好友", "", "", "", "", "", "@f9", ""});
  const auto inputs = [](int target, const std::string& reply) {
    return ui::ControlValues{{"组合框1", {"", target}}, {"编辑框_收到关键字", {"订单"}},
                             {"组合框2", {"模糊", 1}},  {"组合框3", {"文本", 0}},
                             {"组合框4", {"固定", 0}},  {"编辑框_回复的内容", {reply}}};
  };
  rules_testing::MakeRulesWithDialog(
      app(), rules::RuleFamilyId::kFriendAnswer,
      {{inputs(0, "请稍候")}, {inputs(1, "已发货"), /*selected_row=*/0}});
  ASSERT_EQ(app().tables.超级列表框_好友_回复规则.RowCount(), 2);
  const std::pair<const char*, std::vector<std::string>> cases[] = {{"@f1", {"请稍候"}},
                                                                    {"@f9", {"请稍候", "已发货"}}};
  for (const auto& [sender, sent] : cases) {
    SCOPED_TRACE(sender);
    Answer(ListMessage(sender, "订单号多少"));
    EXPECT_EQ(SentTexts(sender), sent);
  }
}

// The user deletes rows from this list: a worker whose row is gone answers nothing, and never the
// message that now stands where it stood.
TEST_F(FriendAnswerRulesTest, DeletedRowAnswersNothing) {
  AddFriendRule({"全部好友", "", "模糊", "文本", "收到", "固定", ""});
  const base::RowId gone = ListMessage("@f1", "第一条");
  (void)ListMessage("@f2", "第二条");
  ASSERT_TRUE(app().tables.超级列表框_好友_聊天消息.DeleteRowById(gone));
  Answer(gone);
  EXPECT_TRUE(server.RequestsTo(fake::kSendMsgPath).empty());
  EXPECT_TRUE(FriendLogLines().empty());
}

}  // namespace
