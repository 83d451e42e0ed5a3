#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "rules/engine.h"
#include "rules/rule_catalogue.h"
#include "rules/rule_file.h"
#include "support/fake_wechat_session.h"
#include "support/web_test_fixture.h"
#include "webclient/session_start.h"

namespace {

using rules::RuleFamilyId;
using testing_support::FakeGroup;
using testing_support::FakeWeChatSession;

// The group families, and the chat-command rules of groups.
constexpr RuleFamilyId kGroupFamilies[] = {
    RuleFamilyId::kGroupAnswer,        RuleFamilyId::kGroupTime,        RuleFamilyId::kGroupHarass,
    RuleFamilyId::kGroupAdvertisement, RuleFamilyId::kTransferAddGroup, RuleFamilyId::kGroupLock,
    RuleFamilyId::kMemberLock,         RuleFamilyId::kFixedApi};

class SignInBindingTest : public ::testing::Test, public testing_support::WebTestFixture {
 protected:
  SignInBindingTest() : engine(app()), client{app(), engine} {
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

  rules::Engine engine;
  webclient::WebClient client;
};

// After a sign-in the group rules of every family are bound to the group's user name of this
// session, whether saved with the group's stable id or, without one, by its name; the stable id
// comes from the contact list the session start fetched anyway.
TEST_F(SignInBindingTest, GroupRulesBindAtTheSignIn) {
  std::vector<FakeGroup> groups = {
      {.user_name = "@@feedbeef01", .name = "读书会", .members = {}, .seq = "7001"},
      {.user_name = "@@feedbeef02", .name = "无标识群", .members = {}, .seq = ""}};
  FakeWeChatSession(server).ServeSession(groups);
  WriteRules("7001", "读书会");

  webclient::InitializeWebSession(client);
  app().threads.StopAll(std::chrono::seconds(10));

  const base::Table& group_table = app().tables.超级列表框_群列表;
  ASSERT_EQ(group_table.RowCount(), 2);
  EXPECT_EQ(group_table.GetCell(0, 4), "7001");
  EXPECT_EQ(group_table.GetCell(1, 4), "");
  EXPECT_EQ(server.RequestsTo(FakeWeChatSession::kContactPath).size(), 2u)
      << "one for the pinning and the group read, one for the friend list";

  for (RuleFamilyId id : kGroupFamilies) {
    const rules::RuleFamily& family = rules::GetRuleFamily(id);
    SCOPED_TRACE(std::string(family.file_name));
    const base::Table& table = app().tables.*family.table;
    ASSERT_EQ(table.RowCount(), 4);
    for (int row = 0; row < 3; ++row)
      EXPECT_EQ(table.GetCell(row, family.user_name_column), "@@feedbeef01") << row;
    EXPECT_EQ(table.GetCell(3, family.user_name_column), "");  // an id of no group stays unbound
  }
}

}  // namespace
