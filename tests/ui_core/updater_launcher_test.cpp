/*
 * Tests ui::UpdaterLauncher, which gets a program folder, the updater archive's bytes and a window
 * port. Start obtains xz.exe, extracting it from the archive only when it is absent, and merges
 * the updater's keys into gx.ini in GB18030. It then starts xz.exe detached with the argument
 * "update" and reports the outcome in the 标签_提示 label. No xz.zip is left behind in any case. The
 * last tests cover the zip entry name check and the extraction that uses it.
 */
#include "ui/core/updater_launcher.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "base/encoding.h"
#include "base/file_io.h"
#include "support/recording_window_port.h"
#include "support/temp_folder.h"
#include "ui/core/zip_extract.h"
#include "zip_writer.h"

namespace {

namespace fs = std::filesystem;
using testing_support::RecordingWindowPort;
using testing_support::TempFolder;

// A stand-in updater: writes its arguments and what it found in gx.ini next to itself.
std::string UpdaterScript(std::string_view tag) {
  // The script enters its own folder and writes its tag and arguments to started.txt. The tag
  // tells whether the extracted copy or one already present was run.
  return "#!/bin/sh\ncd \"$(dirname \"$0\")\"\necho \"" + std::string(tag) +
         " $*\" > started.txt\n";
}

// Waits for the detached updater to leave its trace.
std::string WaitForStart(const fs::path& dir) {
  // Start returns before the detached process runs, so this polls every 20 ms for up to 30 s. An
  // empty file is skipped because the shell creates it before echo writes. It returns "" on
  // timeout, so the test fails instead of hanging.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < until) {
    if (auto text = base::ReadFileBytes(dir / "started.txt"); text && !text->empty()) return *text;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return {};
}

// folder is the program folder and scratch is only used to build the archive. scratch is declared
// before archive, so it exists when archive's initializer runs.
struct LauncherFixture {
  TempFolder folder, scratch;
  RecordingWindowPort port;
  std::string archive =
      testing_support::MakeZip(scratch.path(), {{"xz.exe", UpdaterScript("extracted")}});
  const fs::path& dir() const { return folder.path(); }
};

TEST(UpdaterLauncher, ExtractsTheBuiltInUpdaterWritesItsSettingsAndStartsIt) {
  LauncherFixture f;
  ui::UpdaterLauncher launcher(f.dir(), f.archive, f.port);

  EXPECT_EQ(launcher.Start("https://bbs.example.com"), ui::UpdaterLauncher::Outcome::Started);

  // The updater received the single argument "update".
  EXPECT_EQ(WaitForStart(f.dir()), "extracted update\n");
  EXPECT_FALSE(fs::exists(f.dir() / "xz.zip"));
  // The extracted script was given the owner execute bit, or the start could not have succeeded.
  EXPECT_EQ(fs::status(f.dir() / "xz.exe").permissions() & fs::perms::owner_exec,
            fs::perms::owner_exec);
  // GB18030 with CRLF line ends. The download address is the given root plus
  // "/Software/download/xz.txt".
  EXPECT_EQ(base::ReadFileBytes(f.dir() / "gx.ini"),
            base::Utf8ToGb18030("[配置]\r\n版本=v1.0.9\r\n文件名=青岚群助\r\nid=1\r\n"
                                "download=https://bbs.example.com/Software/download/xz.txt\r\n"));
  EXPECT_EQ(f.port.Text(base::Controls::标签_提示), "启动在线更新器成功");
}

TEST(UpdaterLauncher, AnUpdaterAlreadyThereIsNeitherReplacedNorUnpackedAgain) {
  LauncherFixture f;
  const std::string own = UpdaterScript("present");
  // An executable updater with its own tag, placed before Start, so the test can tell which copy
  // ran.
  ASSERT_TRUE(base::WriteFileAtomically(f.dir() / "xz.exe", own));
  fs::permissions(f.dir() / "xz.exe", fs::perms(0755));
  // The settings file keeps what the updater stored in it.
  ASSERT_TRUE(base::WriteFileAtomically(
      f.dir() / "gx.ini", base::Utf8ToGb18030("[配置]\r\nid=7\r\n其他=留着\r\n[状态]\r\nx=1\r\n")));
  ui::UpdaterLauncher launcher(f.dir(), f.archive, f.port);

  EXPECT_EQ(launcher.Start("https://bbs.example.com"), ui::UpdaterLauncher::Outcome::Started);

  EXPECT_EQ(WaitForStart(f.dir()), "present update\n");
  EXPECT_EQ(base::ReadFileBytes(f.dir() / "xz.exe"), own);
  EXPECT_FALSE(fs::exists(f.dir() / "xz.zip"));
  // The merge replaces id in place with 1 and keeps 其他. It appends the missing keys at the end of
  // [配置], ahead of the next section, and leaves [状态] untouched.
  EXPECT_EQ(base::ReadFileBytes(f.dir() / "gx.ini"),
            base::Utf8ToGb18030("[配置]\r\nid=1\r\n其他=留着\r\n版本=v1.0.9\r\n文件名=青岚群助\r\n"
                                "download=https://bbs.example.com/Software/download/xz.txt\r\n"
                                "[状态]\r\nx=1\r\n"));
}

TEST(UpdaterLauncher, AnUpdaterThatCannotStartLeavesNoSettings) {
  struct Case {
    std::string name;
    std::vector<std::pair<std::string, std::string>> entries;
  };
  // One archive lacks xz.exe; the other has an xz.exe with no interpreter line, so it cannot be
  // executed.
  const std::vector<Case> cases = {
      {"archive without the updater", {{"readme.txt", "x"}}},
      {"updater that is no program", {{"xz.exe", "not a program"}}},
  };
  for (const Case& c : cases) {
    LauncherFixture f;
    const std::string archive = testing_support::MakeZip(f.scratch.path(), c.entries);
    ui::UpdaterLauncher launcher(f.dir(), archive, f.port);
    EXPECT_EQ(launcher.Start("https://bbs.example.com"), ui::UpdaterLauncher::Outcome::StartFailed)
        << c.name;
    EXPECT_FALSE(fs::exists(f.dir() / "gx.ini")) << c.name;
    EXPECT_FALSE(fs::exists(f.dir() / "xz.zip")) << c.name;
    EXPECT_EQ(f.port.Text(base::Controls::标签_提示),
              "启动在线更新器失败，可能是您删除程序或修改了程序名称");
  }
}

// True when this process may not create files in the folder (false for a user who may write
// anywhere, such as root).
bool Unwritable(const fs::path& dir) {
  // Probes by creating and removing a file. Root ignores permission bits, so the read-only folder
  // is tested only when the probe fails.
  const fs::path probe = dir / "probe";
  std::ofstream out(probe);
  const bool written = out.good();
  out.close();
  fs::remove(probe);
  return !written;
}

TEST(UpdaterLauncher, AFolderThatTakesNoArchiveGivesTheWriteFailure) {
  LauncherFixture f;
  const fs::path read_only = f.dir() / "read-only";
  fs::create_directory(read_only);
  fs::permissions(read_only, fs::perms(0555));
  // A folder that does not exist always refuses the archive.
  std::vector<fs::path> folders = {f.dir() / "missing"};
  if (Unwritable(read_only)) folders.push_back(read_only);
  for (const fs::path& dir : folders) {
    ui::UpdaterLauncher launcher(dir, f.archive, f.port);
    EXPECT_EQ(launcher.Start("https://bbs.example.com"),
              ui::UpdaterLauncher::Outcome::ArchiveNotWritten)
        << dir;
    EXPECT_EQ(f.port.Text(base::Controls::标签_提示), "启动更新器失败，请联系管理员整一下");
    EXPECT_FALSE(fs::exists(dir / "gx.ini"));
  }
  // Restores write permission so the temporary folder can be removed.
  fs::permissions(read_only, fs::perms(0755));
}

TEST(ZipEntryNames, StayInsideTheirFolder) {
  // Plain relative names, including a directory entry ending in '/', pass. Anything rejects:
  // parent steps, a leading '/', doubled or leading "./" segments, backslash paths, and the empty
  // name.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"xz.exe", true},     {"bin/xz.exe", true}, {"bin/", true},  {"../x", false},
      {"a/../../x", false}, {"/etc/x", false},    {"a//b", false}, {"./x", false},
      {"..", false},        {"a\\..\\x", false},  {"", false},     {"/", false},
  };
  for (const auto& [name, safe] : cases) EXPECT_EQ(ui::IsSafeZipEntryName(name), safe) << name;
}

TEST(ZipExtraction, RefusesAnEntryThatLeavesTheFolder) {
  TempFolder root, scratch;
  const fs::path dir = root.path() / "program";
  fs::create_directory(dir);
  const std::string zip = testing_support::MakeZip(
      scratch.path(), {{"../x", "outside"}, {"sub/ok.txt", "inside"}, {"/abs.txt", "outside"}});
  ASSERT_TRUE(base::WriteFileAtomically(dir / "a.zip", zip));

  // One refused entry makes the whole extraction fail, yet the acceptable entry is still written,
  // as the last check shows.
  EXPECT_FALSE(ui::ExtractZipArchive(dir / "a.zip", dir));

  EXPECT_FALSE(fs::exists(root.path() / "x"));
  EXPECT_FALSE(fs::exists("/abs.txt"));
  EXPECT_EQ(base::ReadFileBytes(dir / "sub/ok.txt"), "inside");
}

TEST(ZipExtraction, ADamagedArchiveExtractsNothing) {
  TempFolder dir;
  // A local header signature followed by junk fails, and so does a file that does not exist.
  ASSERT_TRUE(base::WriteFileAtomically(dir.path() / "a.zip", "PK\x03\x04 not really"));
  EXPECT_FALSE(ui::ExtractZipArchive(dir.path() / "a.zip", dir.path()));
  EXPECT_FALSE(ui::ExtractZipArchive(dir.path() / "none.zip", dir.path()));
}

}  // namespace
