/*
 * Tests how the program ends while worker threads are still running. In the death test the worker
 * keeps reading the session and never checks its stop token, so StopForExit is expected to name it
 * on stderr and end the process with the code it was given. In the second test the worker returns
 * once stop is requested, so StopForExit returns, and the session and cookies it had set read back
 * empty.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "app/program.h"
#include "support/recording_window_port.h"
#include "support/temp_folder.h"

namespace {

// A worker that does not stop in time still uses the program's state: the end names it and ends
// the process at once, rather than destroying that state under it.
TEST(ProgramExitDeathTest, AWorkerPastTheDeadlineIsNamedAndNothingIsFreedUnderIt) {
  // The threadsafe style re-runs the test binary for the death test, so the worker starts in a
  // fresh process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        testing_support::TempFolder folder;
        testing_support::RecordingWindowPort port;
        app::Program program(base::Paths(folder.path()), port);
        std::atomic<bool> forever{true};
        (void)program.state()
            .threads
            .Start("stubborn reader",
                   [&](std::stop_token) {
                     // The loop ignores its stop token, so only ending the process stops it.
                     while (forever) {
                       (void)program.state().state.session.Get();
                       std::this_thread::sleep_for(std::chrono::milliseconds(1));
                     }
                   })
            .Release();
        program.StopForExit(7, std::chrono::milliseconds(50));
        std::exit(1);  // not reached: the process ends in StopForExit
      },
      ::testing::ExitedWithCode(7), "worker \"stubborn reader\" did not stop within 50 ms");
}

TEST(ProgramExitTest, WorkersThatStopLetTheEndReturnWithTheValuesReleased) {
  testing_support::TempFolder folder;
  testing_support::RecordingWindowPort port;
  app::Program program(base::Paths(folder.path()), port);
  // These are set before the end so that the empty reads afterwards show StopForExit released
  // them.
  program.state().state.session.Update([](auto& s) { s.MyUserName = "@me"; });
  program.state().http.WxCookies.Set("wxuin=1");
  (void)program.state()
      .threads
      .Start("polite",
             [](std::stop_token token) {
               while (!token.stop_requested())
                 std::this_thread::sleep_for(std::chrono::milliseconds(1));
             })
      .Release();
  // The 10-second bound leaves the polite worker plenty of time to see the stop request.
  program.StopForExit(0, std::chrono::seconds(10));
  EXPECT_EQ(program.state().threads.RunningCount(), 0u);
  EXPECT_EQ(program.state().state.session.Get().MyUserName, "");
  EXPECT_EQ(program.state().http.WxCookies.Get(), "");
}

}  // namespace
