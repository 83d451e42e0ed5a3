#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>

#include "base/group_rename_log.h"
#include "base/http_context.h"
#include "base/lane.h"
#include "base/member_database.h"
#include "base/member_removal_ledger.h"
#include "base/program_state.h"
#include "base/settings.h"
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
  // Loaded from paths.program_dir; tests may point the hosts elsewhere before workers start.
  Settings settings;
  WindowPort& port;
  ProgramState state;
  Tables tables;
  // Shared HTTP caches, extra trusted CAs and the session's cookie jar (WxCookies).
  HttpContext http;
  // tuanke.db, keyed by the database password setting; opened when first needed.
  MemberDatabase database;
  // Every member removal the rule families asked for, so that the workers of a burst of one
  // member's messages remove him, and tell the group, once.
  MemberRemovalLedger member_removals;
  // The group renames the program made, for the rule dialogs open meanwhile.
  GroupRenameLog group_renames;
  // Destroyed before the data above, so every worker has returned before the data it uses goes
  // (the lanes below, declared after it, go before it: what waits in them is dropped).
  ThreadHost threads;
  // The requests to outside services that answer when they like, each in a lane of its own so
  // that they never hold the workers of the program's own work: the text services that members'
  // chat commands call on (a member decides how many), and the forum. Dropping a lane drops only
  // what waits in it.
  static constexpr std::size_t kTextServicesAtOnce = 3;
  static constexpr std::size_t kTextServicesWaiting = 24;
  Lane text_services{threads, "text service", kTextServicesAtOnce, kTextServicesWaiting};
  Lane forum{threads, "forum", 1, 1};

  // Stops every worker (waiting at most the deadline), then returns the program-wide values and
  // the cookie jar to their start. A worker still running past the deadline may still read
  // them: they are then left as they are, AllWorkersStopped() is false and threads.RunningNames()
  // names that worker; the caller must end the process without destroying this state. Runs
  // once; later calls do nothing and return false.
  bool FreeGlobalsAtExit(std::chrono::milliseconds deadline = std::chrono::seconds(5));
  [[nodiscard]] bool AllWorkersStopped() const { return workers_stopped_; }

 private:
  std::atomic<bool> freed_{false};
  std::atomic<bool> workers_stopped_{false};
};

}  // namespace base
