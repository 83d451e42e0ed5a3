/*
 * Tests the desktop launcher. DesktopExecValue turns a program path into a quoted Exec value.
 * CreateDesktopShortcut writes that value into a fixed-name .desktop file that can be run, and
 * replaces any earlier file. It fails when the desktop folder is absent. DesktopFolderFrom picks
 * the desktop folder from the text of the user's folder settings.
 */
#include "ui/core/desktop_shortcut.h"

#include <gtest/gtest.h>

#include "base/file_io.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Traced through the cases: the path is wrapped in double quotes so a space stays inside one
// argument. A double quote, dollar sign or backquote gains two backslashes, a single backslash
// becomes four, a percent is doubled, a real newline becomes the two characters backslash and n,
// and a single quote passes unchanged.
TEST(DesktopExecValue, QuotesThePathAsOneArgument) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/opt/qinglan/qinglan", R"("/opt/qinglan/qinglan")"},
      {"/home/u/my apps/青岚\"群助", R"("/home/u/my apps/青岚\\"群助")"},
      {"/home/u/a\\b", R"("/home/u/a\\\\b")"},
      {"/home/u/$HOME`x`/100%", R"("/home/u/\\$HOME\\`x\\`/100%%")"},
      {"/home/u/it's", R"("/home/u/it's")"},
      {"/home/u/a\nb", R"("/home/u/a\nb")"},
  };
  for (const auto& [path, value] : cases) EXPECT_EQ(ui::DesktopExecValue(path), value) << path;
}

TEST(DesktopShortcut, WritesALauncherForTheProgram) {
  testing_support::TempFolder desktop;
  // The program path has a space and non-ASCII characters, yet the launcher's file name comes out
  // the same whatever path is given.
  ASSERT_TRUE(ui::CreateDesktopShortcut(desktop.path(), "/opt/青岚 群助/qinglan"));
  const fs::path file = desktop.path() / "碧溪群助.desktop";
  EXPECT_EQ(base::ReadFileBytes(file),
            "[Desktop Entry]\nType=Application\nVersion=1.0\nName=碧溪群助\n"
            "Exec=\"/opt/青岚 群助/qinglan\"\nTerminal=false\n");
  // The launcher is left executable, with owner write and everyone read and execute.
  EXPECT_EQ(fs::status(file).permissions(), fs::perms(0755));
  // Made again, it replaces the old one.
  EXPECT_TRUE(ui::CreateDesktopShortcut(desktop.path(), "/opt/qinglan"));
  EXPECT_NE(base::ReadFileBytes(file)->find("Exec=\"/opt/qinglan\"\n"), std::string::npos);
}

TEST(DesktopShortcut, NoDesktopFolderFails) {
  testing_support::TempFolder home;
  // A missing desktop folder makes the call return false, and the check that follows shows the
  // call does not create the folder either.
  EXPECT_FALSE(ui::CreateDesktopShortcut(home.path() / "Desktop", "/opt/qinglan"));
  EXPECT_FALSE(fs::exists(home.path() / "Desktop"));
}

// Only the XDG_DESKTOP_DIR line counts. A leading $HOME is replaced by the home path, and a bare
// $HOME gives the home itself. A relative value or no entry falls back to home/Desktop.
TEST(DesktopFolder, FollowsTheUsersFolderSettings) {
  const fs::path home = "/home/u";
  const std::vector<std::pair<std::string, fs::path>> cases = {
      {"# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/桌面\"\n", "/home/u/桌面"},
      {"XDG_DOWNLOAD_DIR=\"$HOME/dl\"\nXDG_DESKTOP_DIR=\"/data/desk\"\n", "/data/desk"},
      {"XDG_DESKTOP_DIR=\"$HOME\"\n", "/home/u"},
      {"XDG_DESKTOP_DIR=\"relative\"\n", "/home/u/Desktop"},
      {"", "/home/u/Desktop"},
  };
  for (const auto& [text, folder] : cases)
    EXPECT_EQ(ui::DesktopFolderFrom(text, home), folder) << text;
}

}  // namespace
