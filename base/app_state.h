#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>

#include "base/program_state.h"
#include "base/tables.h"
#include "base/thread_host.h"
#include "base/window_port.h"

namespace base {

// Where the program keeps its files: everything lives below the executable's folder.
struct Paths {
  explicit Paths(std::filesystem::path program_dir);
  // The folder of the running executable.
  [[nodiscard]] static Paths ForExecutable();

  std::filesystem::path program_dir;
  std::filesystem::path data_dir;    // data
  std::filesystem::path rule_dir;    // data/rule
  std::filesystem::path record_dir;  // data/record
  std::filesystem::path secret_key_dir;  // data/SecretKey
};

// Everything the program shares between its parts. main() builds one; tests build their own.
class AppState {
 public:
  AppState(Paths paths, WindowPort& port);
  AppState(const AppState&) = delete;
  AppState& operator=(const AppState&) = delete;
  ~AppState();

  const Paths paths;
  WindowPort& port;
  ProgramState state;
  Tables tables;
  // Last member: destroyed first, so every worker has returned before the data it uses goes.
  ThreadHost threads;

  // Stops every worker (waiting at most the deadline), then returns the program-wide values to
  // their start. Runs once; later calls do nothing and return false.
  bool FreeGlobalsAtExit(std::chrono::milliseconds deadline = std::chrono::seconds(5));
  [[nodiscard]] bool AllWorkersStopped() const { return workers_stopped_; }

 private:
  std::atomic<bool> freed_{false};
  std::atomic<bool> workers_stopped_{false};
};

}  // namespace base
