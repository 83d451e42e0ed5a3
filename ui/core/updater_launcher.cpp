/*
 * Starts the external updater that sits next to the program. If the updater is missing, Start
 * first unpacks it from the held archive. It then writes the updater's settings file with the own
 * version, the product name and the version-file URL, starts the updater detached, and shows each
 * outcome in the hint label. Start holds the launcher's mutex throughout, so two starts never
 * unpack or write at the same time.
 */
#include "ui/core/updater_launcher.h"

#include <system_error>

#include "base/file_io.h"
#include "base/ini_file.h"
#include "ui/core/detached_process.h"
#include "ui/core/update_check.h"
#include "ui/core/zip_extract.h"

namespace ui {

UpdaterLauncher::UpdaterLauncher(std::filesystem::path program_dir, std::string_view archive,
                                 base::WindowPort& port)
    : program_dir_(std::move(program_dir)), archive_(archive), port_(port) {}

bool WriteUpdaterSettings(const std::filesystem::path& ini_file, std::string_view forum_root) {
  // All four keys go under the "配置" section in one update of the file; the result says whether the
  // file was written.
  return base::UpdateIniFile(ini_file, [&](base::IniDocument& ini) {
    ini.Set("配置", "版本", kOwnVersion);
    ini.Set("配置", "文件名", kProductName);
    ini.Set("配置", "id", "1");
    ini.Set("配置", "download", VersionFileUrl(forum_root));
  });
}

UpdaterLauncher::Outcome UpdaterLauncher::Start(const std::string& forum_root) {
  std::lock_guard lock(mutex_);
  const std::filesystem::path updater = program_dir_ / "xz.exe";
  const std::filesystem::path ini = program_dir_ / "gx.ini";
  std::error_code error;
  if (!std::filesystem::exists(updater, error)) {
    const std::filesystem::path zip = program_dir_ / "xz.zip";
    bool written = false;
    {
      // The per-path lock keeps other writers of this path out while the archive is written.
      std::lock_guard file_lock(base::LockForPath(zip));
      written = base::WriteFileAtomically(zip, archive_);
    }
    if (!written) {
      port_.SetText(base::Controls::标签_提示, std::string(kUpdaterWriteFailedText));
      return Outcome::ArchiveNotWritten;
    }
    // A failed extraction shows itself when the start below fails.
    (void)ExtractZipArchive(zip, program_dir_);
    // The archive is removed after unpacking whether or not extraction worked, and a failed
    // removal is ignored.
    std::filesystem::remove(zip, error);
  }
  WriteUpdaterSettings(ini, forum_root);
  if (StartDetachedProcess(updater, {std::string(kUpdaterArgument)})) {
    port_.SetText(base::Controls::标签_提示, std::string(kUpdaterStartedText));
    return Outcome::Started;
  }
  {
    std::lock_guard file_lock(base::LockForPath(ini));
    // After a failed start the settings file is removed, so none is left behind for an updater
    // that never ran.
    std::filesystem::remove(ini, error);
  }
  port_.SetText(base::Controls::标签_提示, std::string(kUpdaterStartFailedText));
  return Outcome::StartFailed;
}

}  // namespace ui
