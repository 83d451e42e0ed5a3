#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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

// A prepaid code that a crash left between its stock file and its buyer is listed in the
// transfer log at the start, before any sale could sell it again.
TEST(ProgramStartTest, AStartListsUnconfirmedPrepaidCodes) {
  testing_support::TempFolder folder;
  const fs::path stock = folder.path() / "data" / "SecretKey";
  fs::create_directories(stock);
  std::ofstream(stock / "月卡.txt") << "B\r\n";
  std::ofstream(stock / "月卡.journal") << "id1\t0000000000000000\t月卡\tA\t张三\t9时\r\n";

  testing_support::RecordingWindowPort port;
  app::Program program(base::Paths(folder.path()), port);
  ASSERT_TRUE(program.Start());

  std::vector<std::string> logged;
  for (const auto& call : port.Calls()) {
    if (call.what == "AppendLine" && call.control == base::Controls::编辑框_转帐日志)
      logged.push_back(call.text);
  }
  EXPECT_EQ(logged, std::vector<std::string>{
                        "未确认发送的卡密：卡类 月卡 卡密为：A 转帐人：张三 时间：9时"});
  EXPECT_TRUE(fs::exists(stock / "月卡.journal"));
}

}  // namespace
