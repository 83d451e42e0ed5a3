/*
 * Tests base::AppState: where Paths puts its data folders, and FreeGlobalsAtExit. That function
 * stops every worker before it clears the session, QR, sign-in and cookie values, and clears them
 * only on its first call. A worker that misses the deadline still finds those values in place and
 * is reported by name.
 */
#include "base/app_state.h"

#include <gtest/gtest.h>

#include "support/recording_window_port.h"
#include "support/temp_folder.h"

namespace {

TEST(AppStateTest, PathsLieBelowTheProgramFolder) {
  base::Paths paths("/opt/q");
  EXPECT_EQ(paths.rule_dir, "/opt/q/data/rule");
  EXPECT_EQ(paths.record_dir, "/opt/q/data/record");
  EXPECT_EQ(paths.secret_key_dir, "/opt/q/data/SecretKey");
}

TEST(AppStateTest, FreeGlobalsAtExitStopsWorkersFirstAndRunsOnce) {
  testing_support::RecordingWindowPort port;
  testing_support::TempFolder folder;
  base::AppState app{base::Paths(folder.path()), port};
  app.state.session.Update([](auto& s) { s.MyUserName = "@me"; });
  app.state.qr.Update([](auto& q) { q.QrUuid = "u1"; });
  app.state.WxSignedIn = 1;
  app.http.WxCookies.Set("wxuin=1; wxsid=s");
  std::atomic<bool> saw_values_while_running{false};
  (void)app.threads
      .Start("reader",
             [&](std::stop_token t) {
               // Polls the stop token, whose stop comes from FreeGlobalsAtExit; the values are
               // read only after it arrives.
               while (!t.stop_requested())
                 std::this_thread::sleep_for(std::chrono::milliseconds(1));
               // Still intact when the stop arrives: the values are cleared only after workers
               // return.
               saw_values_while_running = app.state.session.Get().MyUserName == "@me";
             })
      .Release();
  // The first call returns true and waits for the reader to return before clearing.
  EXPECT_TRUE(app.FreeGlobalsAtExit());
  EXPECT_TRUE(saw_values_while_running);
  EXPECT_TRUE(app.AllWorkersStopped());
  EXPECT_EQ(app.state.session.Get().MyUserName, "");
  EXPECT_EQ(app.state.qr.Get().QrUuid, "");
  EXPECT_EQ(app.state.WxSignedIn, 0);
  EXPECT_EQ(app.http.WxCookies.Get(), "");
  // Setting the flag again shows that a second call does no clearing and returns false.
  app.state.WxSignedIn = 1;
  EXPECT_FALSE(app.FreeGlobalsAtExit());
  EXPECT_EQ(app.state.WxSignedIn, 1);
}

// A worker that does not return in time may still read the values: they stay, and the worker is
// named for the log.
TEST(AppStateTest, AWorkerPastTheDeadlineKeepsWhatItUsesAndIsNamed) {
  testing_support::RecordingWindowPort port;
  testing_support::TempFolder folder;
  base::AppState app{base::Paths(folder.path()), port};
  app.state.session.Update([](auto& s) { s.MyUserName = "@me"; });
  app.http.WxCookies.Set("wxuin=1");
  std::atomic<bool> release{false};
  std::atomic<bool> values_intact{false};
  (void)app.threads.Start("quick", [](std::stop_token) {}).Release();
  (void)app.threads
      .Start("stubborn",
             [&](std::stop_token) {
               while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
               values_intact = app.state.session.Get().MyUserName == "@me" &&
                               app.http.WxCookies.Get() == "wxuin=1";
             })
      .Release();
  // With a 50 ms deadline the call still returns true while "stubborn" keeps running.
  EXPECT_TRUE(app.FreeGlobalsAtExit(std::chrono::milliseconds(50)));
  EXPECT_FALSE(app.AllWorkersStopped());
  // Only the worker still running is named; "quick" has already returned.
  EXPECT_EQ(app.threads.RunningNames(), std::vector<std::string>{"stubborn"});
  release = true;
  // Releasing and stopping the worker lets it read the values and keeps it from outliving the
  // test; values_intact is checked only afterwards.
  EXPECT_TRUE(app.threads.StopAll(std::chrono::seconds(10)));
  EXPECT_TRUE(values_intact);
}

}  // namespace
