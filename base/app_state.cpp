/*
 * Lays out the program's folders under one root and builds the shared state: settings are read
 * first, because the database and the HTTP context take their password and CA file from them.
 */
#include "base/app_state.h"

#include <unistd.h>

#include <array>

namespace base {

Paths::Paths(std::filesystem::path dir)
    : program_dir(std::move(dir)),
      data_dir(program_dir / "data"),
      rule_dir(data_dir / "rule"),
      record_dir(data_dir / "record"),
      secret_key_dir(data_dir / "SecretKey") {}

Paths Paths::ForExecutable() {
  std::array<char, 4096> buffer{};
  // readlink writes no ending zero, so only its n bytes are used; when it fails, the working
  // folder is used instead.
  const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (n <= 0) return Paths(std::filesystem::current_path());
  return Paths(std::filesystem::path(std::string(buffer.data(), static_cast<std::size_t>(n)))
                   .parent_path());
}

AppState::AppState(Paths p, WindowPort& window_port)
    : paths(std::move(p)),
      settings(Settings::Load(paths.program_dir)),
      port(window_port),
      database(paths.program_dir, settings.database_password, settings.database_password_stored) {
  http.SetCaFile(settings.ca_file);
}

AppState::~AppState() { FreeGlobalsAtExit(std::chrono::hours(24)); }

bool AppState::FreeGlobalsAtExit(std::chrono::milliseconds deadline) {
  // The destructor's call after StopForExit finds freed_ already set and does nothing.
  if (freed_.exchange(true)) return false;
  workers_stopped_ = threads.StopAll(deadline);
  if (workers_stopped_) {
    state.Clear();
    http.WxCookies.Set({});
  }
  return true;
}

}  // namespace base
