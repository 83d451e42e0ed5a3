#include "base/app_state.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "support/recording_window_port.h"

namespace {

TEST(AppStateTest, PathsLieBelowTheProgramFolder) {
  base::Paths paths("/opt/q");
  EXPECT_EQ(paths.rule_dir, "/opt/q/data/rule");
  EXPECT_EQ(paths.record_dir, "/opt/q/data/record");
  EXPECT_EQ(paths.secret_key_dir, "/opt/q/data/SecretKey");
}

TEST(AppStateTest, FreeGlobalsAtExitStopsWorkersFirstAndRunsOnce) {
  testing_support::RecordingWindowPort port;
  const auto dir = std::filesystem::temp_directory_path() / ("app-state-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  base::AppState app{base::Paths(dir), port};
  app.state.session.Update([](auto& s) { s.MyUserName = "@me"; });
  app.state.forum.Update([](auto& f) { f.ForumAnnouncements = {"a", "b"}; });
  app.state.WxSignedIn = 1;
  std::atomic<bool> saw_values_while_running{false};
  app.threads.Start("reader", [&](std::stop_token t) {
    while (!t.stop_requested()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Still intact when the stop arrives: the values are cleared only after workers return.
    saw_values_while_running = app.state.session.Get().MyUserName == "@me";
  });
  EXPECT_TRUE(app.FreeGlobalsAtExit());
  EXPECT_TRUE(saw_values_while_running);
  EXPECT_TRUE(app.AllWorkersStopped());
  EXPECT_EQ(app.state.session.Get().MyUserName, "");
  EXPECT_TRUE(app.state.forum.Get().ForumAnnouncements.empty());
  EXPECT_EQ(app.state.WxSignedIn, 0);
  app.state.WxSignedIn = 1;
  EXPECT_FALSE(app.FreeGlobalsAtExit());
  EXPECT_EQ(app.state.WxSignedIn, 1);
  std::filesystem::remove_all(dir);
}

}  // namespace
