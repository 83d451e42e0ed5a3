/*
 * Tests the main window's start-up work and its small status helpers. StartMainWindowWork is
 * checked to create the record and rule folders, load the friend-request rules before it returns,
 * load the two transfer rule families on worker threads, and open the database file. The other
 * tests check the three message lamps' colours and hints, the status lamp's text, and the
 * announcement period for each page. MainWindowWorkTest adds a bounded wait for the fixture's
 * worker threads, so results filled in by workers are read only after the workers finish.
 */
#include "ui/core/main_window_logic.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "rules/message_lamps.h"
#include "rules/rule_test_fixture.h"

namespace {

using rules_testing::RuleFixture;

constexpr base::Rgb kGrey{192, 192, 192};
constexpr base::Rgb kPink{255, 80, 128};

class MainWindowWorkTest : public RuleFixture {
 protected:
  // Polls every 5 ms for up to 60 s and returns true only if no worker is still running, so a hung
  // worker fails the calling ASSERT instead of blocking the test run.
  bool WaitForWorkers() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (app_.threads.RunningCount() != 0 && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return app_.threads.RunningCount() == 0;
  }
};

TEST_F(MainWindowWorkTest, CreatesTheFoldersLoadsTheStartRulesAndOpensTheDatabase) {
  // The rule folder is emptied and made again with only the three golden files, so every rule row
  // loaded later comes from them.
  std::filesystem::remove_all(app_.paths.rule_dir);
  // Checking that the record folder is absent first is what lets the is_directory check below
  // prove the call made it.
  ASSERT_FALSE(std::filesystem::exists(app_.paths.record_dir));
  std::filesystem::create_directories(app_.paths.rule_dir);
  for (const char* file : {"Verification.ini", "TransferAnswer.ini", "TransferSellTicket .ini"})
    CopyGolden(file);

  ui::StartMainWindowWork(app_);

  EXPECT_TRUE(std::filesystem::is_directory(app_.paths.record_dir));
  // The request rules are there when the call returns; the transfer families come on workers.
  EXPECT_GT(app_.tables.超级列表框_好友_智能处理规则.RowCount(), 0);
  // The transfer tables are read only after the workers finish; reading them earlier would race
  // the loading threads.
  ASSERT_TRUE(WaitForWorkers());
  EXPECT_GT(app_.tables.超级列表框_转帐_回复规则.RowCount(), 0);
  EXPECT_GT(app_.tables.超级列表框_转帐_卡密_规则列表.RowCount(), 0);
  EXPECT_TRUE(std::filesystem::exists(app_.database.DatabaseFileName()));
}

TEST_F(MainWindowWorkTest, WithoutARuleFolderTheFoldersAreMadeAndNoRuleIsLoaded) {
  // Removing the whole data folder also removes the rule folder, so the call must create the
  // folders and then finds no rule file to load.
  std::filesystem::remove_all(app_.paths.data_dir);

  ui::StartMainWindowWork(app_);
  ASSERT_TRUE(WaitForWorkers());

  EXPECT_TRUE(std::filesystem::is_directory(app_.paths.rule_dir));
  EXPECT_TRUE(std::filesystem::is_directory(app_.paths.record_dir));
  EXPECT_EQ(app_.tables.超级列表框_好友_智能处理规则.RowCount(), 0);
  EXPECT_EQ(app_.tables.超级列表框_转帐_回复规则.RowCount(), 0);
}

TEST(MessageLampTest, OnIsPinkOffIsGreyUnderTheMouseToo) {
  struct Case {
    void (*set)(base::WindowPort&, int);
    base::Control lamp;
    int state;
    base::Rgb colour;
    const char* hint;
  };
  // State 1 turns a lamp pink; each other state tried (0, 2 and -1) turns it grey. All three
  // button colours are expected to be the same.
  const Case cases[] = {
      {rules::SetFriendMessageLamp, base::Controls::超级按钮_灯_好友消息, 1, kPink, "新好友消息"},
      {rules::SetFriendMessageLamp, base::Controls::超级按钮_灯_好友消息, 0, kGrey, "无好友消息"},
      {rules::SetGroupMessageLamp, base::Controls::超级按钮_灯_群组消息, 1, kPink, "新群消息"},
      {rules::SetGroupMessageLamp, base::Controls::超级按钮_灯_群组消息, 2, kGrey, "无群消息"},
      {rules::SetTransferMessageLamp, base::Controls::超级按钮_灯_转帐消息, 1, kPink, "新转帐消息"},
      {rules::SetTransferMessageLamp, base::Controls::超级按钮_灯_转帐消息, -1, kGrey,
       "无转帐消息"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.lamp.name()) + " " + std::to_string(c.state));
    testing_support::RecordingWindowPort port;
    c.set(port, c.state);
    EXPECT_EQ(port.GetButtonColours(c.lamp), (base::ButtonColours{c.colour, c.colour, c.colour}));
    const auto calls = port.Calls();
    // Guards the calls.back() reads below; the hint is expected to be the last call the setter
    // makes on the port.
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().what, "SetHint");
    EXPECT_EQ(calls.back().text, c.hint);
  }
}

TEST(MessageLampTest, OpeningAMessagePageGreysNormalAndHotAndKeepsFocused) {
  testing_support::RecordingWindowPort port;
  // The third colour {1, 2, 3} is a marker: only the first two colours may turn grey, and the
  // marker must survive unchanged.
  port.SetButtonColours(base::Controls::超级按钮_灯_好友消息, {kPink, kPink, {1, 2, 3}});
  rules::GreyLampBackground(port, base::Controls::超级按钮_灯_好友消息);
  EXPECT_EQ(port.GetButtonColours(base::Controls::超级按钮_灯_好友消息),
            (base::ButtonColours{kGrey, kGrey, {1, 2, 3}}));
}

TEST(MessageLampTest, StatusLampSaysStoppedOnlyWhenGrey) {
  struct Case {
    base::Rgb normal;
    const char* text;
  };
  // Green and lime are the two colours of the synchronisation's blink.
  const Case cases[] = {
      {kGrey, "软件已停止工作，请重新登录"},
      {{0, 224, 128}, "软件各项功能工作正常，祝您工作愉快！"},
      {{85, 242, 0}, "软件各项功能工作正常，祝您工作愉快！"},
      {{192, 192, 191}, "软件各项功能工作正常，祝您工作愉快！"},
  };
  // Only an exact grey means stopped: {192, 192, 191}, one step off grey, still gives the working
  // text. Only the first colour differs between cases.
  for (const Case& c : cases) {
    testing_support::RecordingWindowPort port;
    port.SetButtonColours(base::Controls::超级按钮_灯_状态, {c.normal, kPink, kPink});
    EXPECT_EQ(rules::StatusLampText(port), c.text);
  }
}

// Walks every page from sign-in to storage; only the sign-in page returns 30000, and each other
// page returns 0.
TEST(MainWindowLogicTest, AnnouncementsRotateOnTheSignInPageOnly) {
  for (int page = ui::kPageSignIn; page <= ui::kPageStorage; ++page)
    EXPECT_EQ(ui::AnnouncementPeriodForPage(page), page == ui::kPageSignIn ? 30000 : 0);
}

}  // namespace
