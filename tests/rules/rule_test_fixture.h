/*
 * Sets up a throwaway program folder for rule tests. Each fixture gets its own temporary folder,
 * an app state rooted there that reports to a recording window port, empty rule and stock
 * directories, and a fixed group list and background friend list. Tests then copy golden rule
 * files into the rule folder or write GBK text files.
 */
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "base/app_state.h"
#include "base/file_io.h"
#include "support/recording_window_port.h"
#include "support/temp_folder.h"

namespace rules_testing {

using testing_support::TempFolder;

inline std::filesystem::path GoldenPath(std::string_view file_name) {
  return std::filesystem::path(QINGLAN_RULES_GOLDEN_DIR) / std::string(file_name);
}

inline std::string BytesOf(const std::filesystem::path& path) {
  // An unreadable file yields the text "<missing>", so a byte comparison against it fails visibly.
  return base::ReadFileBytes(path).value_or("<missing>");
}

// A program folder with its rule and stock folders, and the groups and friends the golden rule
// files name: 测试群 and an unnamed group have no stable id yet.
template <class Base = ::testing::Test>
class RuleFixtureT : public Base {
 protected:
  RuleFixtureT() : app_(base::Paths(folder_.path()), port_) {
    std::filesystem::create_directories(app_.paths.rule_dir);
    std::filesystem::create_directories(app_.paths.secret_key_dir);
    auto& groups = app_.tables.超级列表框_群列表;
    // Column 3 is the group's user name and column 4 its stable id, left empty for 测试群 and the
    // unnamed group.
    groups.AppendRow({"1", "青岚交流群", "100", "@@a1b2", "1001"});
    groups.AppendRow({"2", "测试群", "50", "@@c3d4", ""});
    groups.AppendRow({"3", "type", "10", "@@e5f6", "1003"});
    groups.AppendRow({"4", "", "3", "@@nameless", ""});
    auto& friends = app_.tables.超级列表框_好友_列表_后台;
    // Column 7 is the friend's user name and column 8 the stable id.
    friends.AppendRow({"1", "小明", "", "xm", "男", "北京", "", "@f1", "2001"});
    friends.AppendRow({"2", "李四", "", "ls", "女", "", "", "@f2", ""});
  }

  void CopyGolden(std::string_view file_name) {
    // Overwriting lets a test copy the same golden file again, once per case.
    std::filesystem::copy_file(GoldenPath(file_name), app_.paths.rule_dir / std::string(file_name),
                               std::filesystem::copy_options::overwrite_existing);
  }
  void WriteText(const std::filesystem::path& path, std::string_view utf8) {
    // A failed assertion returns only from this helper; the calling test keeps running.
    ASSERT_TRUE(base::WriteGbkTextFileAtomically(path, utf8)) << path;
  }

  // Declared before app_ so they are built first, since app_'s constructor uses them.
  TempFolder folder_;
  testing_support::RecordingWindowPort port_;
  base::AppState app_;
};

using RuleFixture = RuleFixtureT<>;

}  // namespace rules_testing
