/*
 * Tests the gx.ini round trip between WriteUpdaterSettings and ReadUpdaterSettings, and
 * ui::FetchPublishedVersion. That function fetches the published version from the download address
 * in the settings only when the address is a web address. It reports the forum root only when the
 * address lies at the program's own path, "/Software/download/xz.txt". No request carries cookies.
 */
#include "ui/core/updater_settings.h"

#include <gtest/gtest.h>

#include "base/file_io.h"
#include "forum_fixture.h"
#include "support/temp_folder.h"
#include "ui/core/updater_launcher.h"

namespace {

using testing_support::ForumFixture;
using testing_support::ScriptedReply;

TEST(UpdaterSettings, TheUpdaterReadsWhatTheProgramWrote) {
  testing_support::TempFolder folder;
  const auto ini = folder.path() / "gx.ini";
  // A file the updater kept from before: its other keys stay, ours are read back.
  ASSERT_TRUE(base::WriteFileAtomically(ini, "[配置]\r\n版本=v0.1\r\n其他=1\r\n"));
  // The written version "v1.0.9" replaces the kept "v0.1".
  ASSERT_TRUE(ui::WriteUpdaterSettings(ini, "https://forum.example"));
  const ui::UpdaterSettings read = ui::ReadUpdaterSettings(ini);
  EXPECT_EQ(read.version, "v1.0.9");
  EXPECT_EQ(read.product, "青岚群助");
  EXPECT_EQ(read.download, "https://forum.example/Software/download/xz.txt");
  // A missing file reads as empty settings.
  EXPECT_TRUE(ui::ReadUpdaterSettings(folder.path() / "missing.ini").download.empty());
}

TEST(UpdaterSettings, FetchesThePublishedVersionOnlyFromAWebAddress) {
  ForumFixture forum;
  forum.server.Reply("/Software/download/xz.txt", ForumFixture::GbkPage("主程序版本=v1.1.0\r\n"));
  forum.server.Reply("/other/xz.txt", ForumFixture::GbkPage("主程序版本=v2\r\n"));
  struct Case {
    std::string name, download, version;
    std::optional<std::string> root;
    std::size_t requests;
  };
  // For the unreachable case the root is still derived from the address, though no request is
  // recorded and the version stays empty. Neither the file: address nor the empty address sends
  // anything.
  const std::vector<Case> cases = {
      {"forum", forum.Root() + "/Software/download/xz.txt", "v1.1.0", forum.Root(), 1},
      // Read, but no forum to offer: the address is not where the program puts it.
      {"elsewhere", forum.Root() + "/other/xz.txt", "v2", std::nullopt, 1},
      {"unreachable", "https://forum.wx.localhost:1/Software/download/xz.txt", "",
       "https://forum.wx.localhost:1", 0},
      {"not the web", "file:///etc/passwd", "", std::nullopt, 0},
      {"empty", "", "", std::nullopt, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    forum.server.ClearRequests();
    const ui::PublishedVersion found =
        ui::FetchPublishedVersion(forum.http, {.version = "v1.0.9", .download = c.download});
    EXPECT_EQ(found.version, c.version);
    EXPECT_EQ(found.forum_root, c.root);
    const auto requests = forum.server.Requests();
    ASSERT_EQ(requests.size(), c.requests);
    for (const auto& r : requests) EXPECT_FALSE(r.HasHeader("Cookie"));
  }
}

}  // namespace
