/*
 * Tests base::Settings::Load, which reads data/settings.ini under a program folder. Load keeps the
 * values already stored, adds any missing keys in CRLF lines, leaves the file at mode 0600, and
 * makes a 64-hex-digit database password when none is stored. Load rewrites the file only when a
 * key is missing and never writes over a file it cannot read. The fixture gives each test its own
 * temporary folder, and its helpers read, write and stat the same file that Load uses.
 */
#include "base/settings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "support/read_observer.h"
#include "support/temp_folder.h"

#include "base/app_state.h"
#include "support/recording_window_port.h"

namespace {

namespace fs = std::filesystem;

class SettingsTest : public testing::Test {
 protected:
  fs::path file() const { return dir_ / "data" / "settings.ini"; }
  std::string Text() const {
    std::ifstream in(file(), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Only the permission bits are returned, and 0 means stat failed, so a missing file never passes
  // a 0600 check.
  unsigned Mode() const {
    struct stat info {};
    return ::stat(file().c_str(), &info) == 0 ? (info.st_mode & 0777) : 0;
  }
  // The data folder is created first because the stream will not create it, and binary mode keeps
  // the \r\n as written.
  void Write(const std::string& text) const {
    fs::create_directories(file().parent_path());
    std::ofstream(file(), std::ios::binary) << text;
  }

  testing_support::TempFolder folder_;
  // dir_ is declared after folder_ and is therefore initialised after it, which it needs because
  // it reads folder_.path().
  fs::path dir_ = folder_.path();
};

TEST_F(SettingsTest, MissingFileIsCreatedWithDefaultsAndAPrivatePassword) {
  const base::Settings first = base::Settings::Load(dir_);
  EXPECT_EQ(first.main_web_host, "wx.qq.com");
  EXPECT_EQ(first.second_web_host, "wx2.qq.com");
  EXPECT_EQ(first.login_host, "login.wx.qq.com");
  EXPECT_EQ(first.qr_image_host, "login.weixin.qq.com");
  EXPECT_EQ(first.main_push_host, "webpush.wx.qq.com");
  EXPECT_EQ(first.second_push_host, "webpush.wx2.qq.com");
  EXPECT_EQ(first.ca_file, "");
  EXPECT_EQ(first.forum_root, "");
  EXPECT_EQ(first.chat_robot_key, "");
  EXPECT_TRUE(std::regex_match(first.database_password, std::regex("[0-9a-f]{64}")));
  EXPECT_TRUE(first.database_password_stored);
  // The mode is owner read and write only, since the file holds the password.
  EXPECT_EQ(Mode(), 0600u);
  EXPECT_NE(Text().find("[settings]\r\nmain_web_host=wx.qq.com\r\n"), std::string::npos);

  // The stored password is the one of every later start, and each install gets its own.
  EXPECT_EQ(base::Settings::Load(dir_).database_password, first.database_password);
  fs::remove(file());
  // Once the file is gone, Load makes and stores a new random password.
  EXPECT_NE(base::Settings::Load(dir_).database_password, first.database_password);
}

TEST_F(SettingsTest, ExistingValuesWinAndMissingKeysAreAdded) {
  // The section and key names differ in case and the value has spaces around "=", yet they are
  // still read; the quotes around the password are removed.
  Write(
      "; hand-written\r\n[Settings]\r\nMAIN_WEB_HOST = wx.localhost:8443\r\n"
      "database_password=\"kept secret\"\r\nchat_robot_key=k123\r\n");
  ::chmod(file().c_str(), 0644);
  const base::Settings s = base::Settings::Load(dir_);
  EXPECT_EQ(s.main_web_host, "wx.localhost:8443");
  EXPECT_EQ(s.database_password, "kept secret");
  EXPECT_EQ(s.chat_robot_key, "k123");
  EXPECT_EQ(s.second_web_host, "wx2.qq.com");
  EXPECT_EQ(Mode(), 0600u);
  const std::string text = Text();
  // rfind at position 0 is a prefix test: the hand-written lines stay unchanged at the top, and
  // the missing keys are added after them.
  EXPECT_EQ(text.rfind("; hand-written\r\n[Settings]\r\nMAIN_WEB_HOST = wx.localhost:8443\r\n", 0),
            0u);
  EXPECT_NE(text.find("second_web_host=wx2.qq.com\r\n"), std::string::npos);
}

// The stored password survives a start: read past a byte-order mark that would hide its
// section, and not written over in a file that cannot be read (the run goes on with a password
// of its own, which is not stored).
TEST_F(SettingsTest, TheStoredPasswordSurvivesTheStart) {
  struct Case {
    const char* what;
    std::string text;
    bool unreadable;
  };
  const Case cases[] = {
      {"saved with a byte-order mark",
       "\xEF\xBB\xBF[settings]\r\nmain_web_host=wx.localhost:1\r\ndatabase_password=stored\r\n",
       false},
      {"cannot be read",
       "[settings]\r\nmain_web_host=wx.localhost:1\r\ndatabase_password=stored\r\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write(c.text);
    std::optional<testing_support::UnreadableFile> unreadable;
    // The file is unreadable only while Load runs; reset comes before Text() reads it back.
    if (c.unreadable) unreadable.emplace(file());
    const base::Settings s = base::Settings::Load(dir_);
    unreadable.reset();
    const std::string text = Text();
    EXPECT_EQ(s.database_password_stored, !c.unreadable);
    // find and rfind agree only when "settings]" appears once, so Load added no second section
    // header.
    EXPECT_EQ(text.find("settings]"), text.rfind("settings]")) << "one section: " << text;
    EXPECT_NE(text.find("database_password=stored\r\n"), std::string::npos) << text;
    if (c.unreadable) {
      // The unreadable file is left byte for byte, and the run uses defaults with a fresh password
      // that is not stored.
      EXPECT_EQ(text, c.text);
      EXPECT_TRUE(std::regex_match(s.database_password, std::regex("[0-9a-f]{64}")));
      EXPECT_EQ(s.main_web_host, "wx.qq.com");
    } else {
      EXPECT_EQ(s.database_password, "stored");
      EXPECT_EQ(s.main_web_host, "wx.localhost:1");
    }
  }
}

TEST_F(SettingsTest, EmptyPasswordIsReplacedAndStored) {
  // An empty value counts as missing: it is replaced with 64 characters and written back.
  Write("[settings]\r\ndatabase_password=\r\n");
  const base::Settings s = base::Settings::Load(dir_);
  EXPECT_EQ(s.database_password.size(), 64u);
  EXPECT_NE(Text().find("database_password=" + s.database_password), std::string::npos);
}

TEST_F(SettingsTest, CompleteFileIsNotRewritten) {
  (void)base::Settings::Load(dir_);
  const std::string before = Text();
  const auto written = fs::last_write_time(file());
  // The write time is set back an hour, so any rewrite by the second Load would move it.
  fs::last_write_time(file(), written - std::chrono::hours(1));
  (void)base::Settings::Load(dir_);
  EXPECT_EQ(fs::last_write_time(file()), written - std::chrono::hours(1));
  EXPECT_EQ(Text(), before);
}

TEST_F(SettingsTest, LogDescriptionHidesSecrets) {
  base::Settings s;
  s.database_password = "pw-secret-1";
  s.chat_robot_key = "chat-secret-2";
  s.content_service_key = "";
  s.forum_root = "https://forum.example";
  const std::string line = s.DescribeForLog();
  // No stored secret may show in the line: passwords and keys appear only as (set) or (empty),
  // while forum_root is shown as it is.
  EXPECT_EQ(line.find("secret"), std::string::npos) << line;
  EXPECT_NE(line.find("database_password=(set)"), std::string::npos);
  EXPECT_NE(line.find("content_service_key=(empty)"), std::string::npos);
  EXPECT_NE(line.find("forum_root=https://forum.example"), std::string::npos);
}

TEST_F(SettingsTest, AppStateLoadsTheProgramFoldersSettings) {
  Write("[settings]\r\nlogin_host=login.localhost:1\r\n");
  testing_support::RecordingWindowPort port;
  // AppState reads the same file from the Paths of the folder, so the stored login host wins and
  // the other keys get defaults.
  base::AppState app(base::Paths(dir_), port);
  EXPECT_EQ(app.settings.login_host, "login.localhost:1");
  EXPECT_EQ(app.settings.main_web_host, "wx.qq.com");
  EXPECT_FALSE(app.settings.database_password.empty());
}

}  // namespace
