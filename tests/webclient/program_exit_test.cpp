#include "webclient/program_exit.h"

#include <gtest/gtest.h>

#include <chrono>

#include "base/http_request.h"
#include "session_test_support.h"

namespace {

using session_test::FakeWeChatSession;
using session_test::SessionFixture;
using testing_support::ScriptedReply;

class ProgramExitTest : public ::testing::Test, protected SessionFixture {};

TEST_F(ProgramExitTest, SignsOutOnceAndLeavesNoWorker) {
  fake.ServeLogout();
  // The connection to the service is made first, so that the deadline falls on the end of the
  // work and not on a handshake slowed by a loaded machine.
  server.Reply("/open", {.body = "ok"});
  ASSERT_EQ(base::SendHttpRequest(app().http, {.url = server.Url("/open")}), "ok");
  // A worker that would run for ever unless asked to stop.
  (void)app()
      .threads
      .Start("Idle",
             [](std::stop_token token) {
               while (!token.stop_requested())
                 std::this_thread::sleep_for(std::chrono::milliseconds(2));
             })
      .Release();

  EXPECT_TRUE(webclient::EndProgramWork(client, std::chrono::seconds(5)));
  EXPECT_EQ(server.RequestsTo(FakeWeChatSession::kLogoutPath).size(), 1u);
  EXPECT_EQ(app().threads.RunningCount(), 0u);
  EXPECT_EQ(app().state.WxSignedIn.load(), 0);

  EXPECT_TRUE(webclient::EndProgramWork(client, std::chrono::seconds(5)));
  EXPECT_EQ(server.RequestsTo(FakeWeChatSession::kLogoutPath).size(), 1u);
}

TEST_F(ProgramExitTest, AServiceThatNeverAnswersTheLogoutCostsTheDeadlineOnly) {
  ScriptedReply held;
  held.hang = true;
  server.Reply(FakeWeChatSession::kLogoutPath, held);
  const auto start = std::chrono::steady_clock::now();

  // The deadline leaves room for a loaded machine (sanitizer builds run the tests in parallel);
  // without the stop the logout would hang until the fake gives up.
  EXPECT_TRUE(webclient::EndProgramWork(client, std::chrono::seconds(2)));

  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
  EXPECT_EQ(app().threads.RunningCount(), 0u);
}

}  // namespace
