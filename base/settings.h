#pragma once

#include <filesystem>
#include <string>

namespace base {

// The program's settings, kept in data/settings.ini (section "settings", one key per member,
// named as the member). The file is created with the defaults when it is missing, and a key
// missing from it is added with its default. It holds secrets (the database password and the
// access keys), so it is written with mode 0600 and no member here is ever logged or shown:
// use DescribeForLog for a log line.
struct Settings {
  // The web interface's hosts.
  std::string main_web_host = "wx.qq.com";
  std::string second_web_host = "wx2.qq.com";
  std::string login_host = "login.wx.qq.com";
  std::string qr_image_host = "login.weixin.qq.com";
  std::string main_push_host = "webpush.wx.qq.com";
  std::string second_push_host = "webpush.wx2.qq.com";
  // Extra trusted certificate authorities (a PEM file); empty for the system's own only.
  std::string ca_file;
  // The maker's forum and web site (scheme and host, no closing "/"); empty until configured,
  // which makes the features that need them report their failure text.
  std::string forum_root;
  std::string website_root;
  // The outside text services of the chat commands (scheme and host) and their access keys.
  std::string qa_robot_address;
  std::string content_service_address;
  std::string content_service_key;  // secret
  std::string chat_robot_address;
  std::string chat_robot_key;  // secret
  // The accept request of a received friend request: its full https address on the session
  // host (may hold "{时间戳}") and its JSON body (may hold "{随机数}", "{UserName}" and
  // "{Ticket}" inside string values). Empty until configured; an acceptance then fails. These are
  // the WxAcceptUrlTemplate and WxAcceptBodyTemplate of the accept request.
  std::string accept_friend_url;
  std::string accept_friend_body;
  // Keys the member database. When it is empty at start a random one is made and stored.
  std::string database_password;  // secret
  // Whether database_password is the one in the file, read from it or written to it by this
  // start. A password that could not be stored is this run's alone: a database made with it
  // could never be opened by a later start.
  bool database_password_stored = false;

  // program_dir/data/settings.ini
  [[nodiscard]] static std::filesystem::path FilePath(const std::filesystem::path& program_dir);
  // Reads the settings of the program folder, creating or completing the file as above. When
  // the file cannot be written the values read (or the defaults) are still returned; a file
  // that exists but cannot be read is not written at all (the defaults, and a database password
  // of this run only, are returned). database_password_stored says whether the password is the
  // file's.
  [[nodiscard]] static Settings Load(const std::filesystem::path& program_dir);

  // Every setting as "key=value" pairs for a log line, the secrets only as "(set)" or "(empty)".
  [[nodiscard]] std::string DescribeForLog() const;
};

}  // namespace base
