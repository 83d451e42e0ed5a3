#include "base/settings.h"

#include <openssl/rand.h>
#include <sys/stat.h>

#include <array>
#include <random>
#include <system_error>

#include "base/ini_file.h"

namespace base {
namespace {

constexpr const char* kSection = "settings";

struct Field {
  const char* key;
  std::string Settings::*member;
  bool secret;
};

constexpr std::array kFields = {
    Field{"main_web_host", &Settings::main_web_host, false},
    Field{"second_web_host", &Settings::second_web_host, false},
    Field{"login_host", &Settings::login_host, false},
    Field{"qr_image_host", &Settings::qr_image_host, false},
    Field{"main_push_host", &Settings::main_push_host, false},
    Field{"second_push_host", &Settings::second_push_host, false},
    Field{"ca_file", &Settings::ca_file, false},
    Field{"forum_root", &Settings::forum_root, false},
    Field{"website_root", &Settings::website_root, false},
    Field{"qa_robot_address", &Settings::qa_robot_address, false},
    Field{"content_service_address", &Settings::content_service_address, false},
    Field{"content_service_key", &Settings::content_service_key, true},
    Field{"chat_robot_address", &Settings::chat_robot_address, false},
    Field{"chat_robot_key", &Settings::chat_robot_key, true},
    Field{"accept_friend_url", &Settings::accept_friend_url, false},
    Field{"accept_friend_body", &Settings::accept_friend_body, false},
    Field{"database_password", &Settings::database_password, true},
};

// 32 random bytes as hexadecimal text: plain ASCII, so it survives the INI file unchanged.
std::string RandomPassword() {
  std::array<unsigned char, 32> bytes{};
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
    std::random_device device;
    for (unsigned char& b : bytes) b = static_cast<unsigned char>(device());
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (const unsigned char b : bytes) {
    text += kHex[b >> 4];
    text += kHex[b & 0xF];
  }
  return text;
}

}  // namespace

std::filesystem::path Settings::FilePath(const std::filesystem::path& program_dir) {
  return program_dir / "data" / "settings.ini";
}

Settings Settings::Load(const std::filesystem::path& program_dir) {
  Settings settings;
  try {
    const std::filesystem::path file = FilePath(program_dir);
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    bool password_read = false;
    bool password_made = false;
    const bool written = UpdatePrivateIniFile(file, [&](IniDocument& doc) {
      bool changed = false;
      for (const Field& field : kFields) {
        if (doc.HasKey(kSection, field.key)) {
          settings.*field.member = doc.Get(kSection, field.key);
        } else {
          doc.Set(kSection, field.key, settings.*field.member);
          changed = true;
        }
      }
      password_read = !settings.database_password.empty();
      if (!password_read) {
        settings.database_password = RandomPassword();
        password_made = doc.Set(kSection, "database_password", settings.database_password);
        changed = true;
      }
      return changed;
    });
    // A missing key that could not be added leaves the password read from the file stored.
    settings.database_password_stored = password_read || (password_made && written);
    // A file that exists but cannot be read is left as it is, with the password the database
    // was made with: this run goes on with the defaults and a password of its own, not stored.
    if (settings.database_password.empty()) settings.database_password = RandomPassword();
    // A file that was copied in or edited by hand may be readable by others; close it again.
    struct stat info {};
    if (::stat(file.c_str(), &info) == 0 && (info.st_mode & 077) != 0) {
      std::filesystem::permissions(
          file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
          std::filesystem::perm_options::replace, error);
    }
  } catch (...) {
    // The defaults (and whatever was read) stand.
  }
  return settings;
}

std::string Settings::DescribeForLog() const {
  std::string text;
  for (const Field& field : kFields) {
    if (!text.empty()) text += ", ";
    text += field.key;
    text += "=";
    const std::string& value = this->*field.member;
    if (field.secret) {
      text += value.empty() ? "(empty)" : "(set)";
    } else {
      text += value;
    }
  }
  return text;
}

}  // namespace base
