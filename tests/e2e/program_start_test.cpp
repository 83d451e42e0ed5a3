#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/program.h"
#include "support/recording_window_port.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// A write that a crash cut short left its temporary beside the file it was to replace: the next
// start removes it and keeps the file itself.
TEST(ProgramStartTest, AStartRemovesTheTemporariesOfInterruptedWrites) {
  testing_support::TempFolder folder;
  const fs::path rule = folder.path() / "data" / "rule";
  fs::create_directories(rule);
  std::ofstream(rule / "GroupAnswer.ini") << "[configure]\r\ntotal=0\r\n";
  std::ofstream(rule / ".GroupAnswer.ini.tmp-0123456789ab") << "[configure]\r\ntot";

  testing_support::RecordingWindowPort port;
  app::Program program(base::Paths(folder.path()), port);
  ASSERT_TRUE(program.Start());

  EXPECT_TRUE(fs::exists(rule / "GroupAnswer.ini"));
  EXPECT_FALSE(fs::exists(rule / ".GroupAnswer.ini.tmp-0123456789ab"));
}

}  // namespace
