#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace ui {

inline constexpr std::string_view kShortcutName = "碧溪群助";
inline constexpr std::string_view kShortcutFileName = "碧溪群助.desktop";
inline constexpr std::string_view kShortcutCreatedText = "已在桌面上创建了快捷方式";
inline constexpr std::string_view kShortcutFailedText = "创建快捷失败";

// The user's desktop folder: XDG_DESKTOP_DIR of the user-dirs.dirs text (with "$HOME/"
// expanded) when it names an absolute folder, otherwise home + "/Desktop".
[[nodiscard]] std::filesystem::path DesktopFolderFrom(std::string_view user_dirs_text,
                                                      const std::filesystem::path& home);
// The same from the environment ($XDG_CONFIG_HOME or ~/.config, then $HOME).
[[nodiscard]] std::filesystem::path DesktopFolder();

// The value of an Exec key that runs the program with no arguments: the path quoted as one
// argument, then written as a Desktop Entry string, so blanks, quotes, backslashes, "%" and
// line breaks in it survive.
[[nodiscard]] std::string DesktopExecValue(const std::filesystem::path& program);

// Writes the desktop entry that starts the program (mode 0755, as desktops want for a
// launcher they trust) into the folder. False when the folder is missing or the file cannot be
// written.
bool CreateDesktopShortcut(const std::filesystem::path& desktop_folder,
                           const std::filesystem::path& program);

}  // namespace ui
