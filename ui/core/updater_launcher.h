#pragma once

#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

#include "base/window_port.h"

namespace ui {

inline constexpr std::string_view kUpdaterWriteFailedText = "启动更新器失败，请联系管理员整一下";
inline constexpr std::string_view kUpdaterStartedText = "启动在线更新器成功";
inline constexpr std::string_view kUpdaterStartFailedText =
    "启动在线更新器失败，可能是您删除程序或修改了程序名称";
// The one argument the updater is started with.
inline constexpr std::string_view kUpdaterArgument = "update";

// Unpacks, configures and starts the outside updater of the program folder (检测更新_被选择):
// when xz.exe is missing the built-in archive is written to xz.zip, extracted and deleted;
// then gx.ini gets its four keys and xz.exe is started with kUpdaterArgument, not waited for.
// The outcome goes to 标签_提示. Starts are serialised, so two never write xz.zip or gx.ini at
// once. Any thread may call Start.
class UpdaterLauncher {
 public:
  enum class Outcome { ArchiveNotWritten, Started, StartFailed };

  // `archive` is the built-in zip archive; it must outlive the launcher.
  UpdaterLauncher(std::filesystem::path program_dir, std::string_view archive,
                  base::WindowPort& port);

  Outcome Start(const std::string& forum_root);

 private:
  const std::filesystem::path program_dir_;
  const std::string_view archive_;
  base::WindowPort& port_;
  std::mutex mutex_;
};

// Writes the updater's settings into gx.ini, section 配置, in the order the updater reads them;
// other sections and keys of the file stay.
bool WriteUpdaterSettings(const std::filesystem::path& ini_file, std::string_view forum_root);

}  // namespace ui
