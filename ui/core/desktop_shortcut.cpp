/*
 * Finds the user's desktop folder and writes a launcher entry into it. DesktopFolder reads
 * user-dirs.dirs under $XDG_CONFIG_HOME or ~/.config and hands its text to DesktopFolderFrom.
 * CreateDesktopShortcut escapes the name, quotes the program path for the Exec key, writes the
 * file atomically under a per-path lock and then marks it executable.
 */
#include "ui/core/desktop_shortcut.h"

#include <cstdlib>
#include <system_error>

#include "base/file_io.h"
#include "base/folders.h"
#include "base/text.h"

namespace ui {
namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

// Escapes of a Desktop Entry string value.
std::string EscapeString(std::string_view text) {
  // Only backslash, newline, carriage return and tab change; every other byte, UTF-8 included,
  // passes as it is.
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace

std::filesystem::path DesktopFolderFrom(std::string_view user_dirs_text,
                                        const std::filesystem::path& home) {
  std::size_t at = 0;
  while (at < user_dirs_text.size()) {
    // A last line without '\n' ends at the text's end; `at` then passes the size and the loop
    // stops.
    const std::size_t end = std::min(user_dirs_text.find('\n', at), user_dirs_text.size());
    std::string_view line = user_dirs_text.substr(at, end - at);
    at = end + 1;
    if (line.rfind("XDG_DESKTOP_DIR=", 0) != 0) continue;
    std::string value = base::GetTextBetween(line, "=\"", "\"");
    if (value == "$HOME") value = home.string();
    // With home /home/u, "$HOME/Desktop" becomes /home/u/Desktop; substr(6) drops the "$HOME/"
    // prefix.
    if (value.rfind("$HOME/", 0) == 0) value = (home / value.substr(6)).string();
    // A relative or empty value is passed over, so a later XDG_DESKTOP_DIR line can still be
    // taken; the first absolute one wins.
    if (!value.empty() && value.front() == '/') return value;
  }
  return home / "Desktop";
}

std::filesystem::path DesktopFolder() {
  const std::filesystem::path home = Environment("HOME");
  std::string config = Environment("XDG_CONFIG_HOME");
  if (config.empty() || config.front() != '/') config = (home / ".config").string();
  const auto text = base::ReadFileBytes(std::filesystem::path(config) / "user-dirs.dirs");
  // A missing or unreadable file gives empty text, hence home/Desktop.
  return DesktopFolderFrom(text.value_or(""), home);
}

std::string DesktopExecValue(const std::filesystem::path& program) {
  // Quoted as one argument: inside double quotes '"', '`', '$' and '\' take a backslash, and
  // '%' is doubled so that it is not read as a field code.
  std::string quoted = "\"";
  // For /opt/a$b%c this builds "/opt/a\$b%%c" in quotes, which EscapeString turns into
  // "/opt/a\\$b%%c" for the file.
  for (char c : program.string()) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += '"';
  return EscapeString(quoted);
}

bool CreateDesktopShortcut(const std::filesystem::path& desktop_folder,
                           const std::filesystem::path& program) {
  if (!base::DirectoryExists(desktop_folder)) return false;
  const std::string entry =
      "[Desktop Entry]\nType=Application\nVersion=1.0\nName=" + EscapeString(kShortcutName) +
      "\nExec=" + DesktopExecValue(program) + "\nTerminal=false\n";
  const std::filesystem::path file = desktop_folder / kShortcutFileName;
  std::lock_guard lock(base::LockForPath(file));
  // The lock keeps this program's writers of the same file apart; a failed write returns false
  // before the mode is touched.
  if (!base::WriteFileAtomically(file, entry)) return false;
  std::error_code error;
  std::filesystem::permissions(file, std::filesystem::perms(0755),
                               std::filesystem::perm_options::replace, error);
  // A file that was written but could not get mode 0755 still reports false.
  return !error;
}

}  // namespace ui
