/*
 * Start-up helpers: one pins the process to a single processor, one finds running processes by
 * executable name in a proc-style folder. The lookup walks that folder's numeric entries and names
 * each process by its exe link, or by its comm file when the link cannot be read. Names are
 * compared after lowering ASCII letters only.
 */
#include "base/startup.h"

#include <dirent.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <memory>

namespace base {
namespace {

std::string AsciiLower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

std::string BaseName(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ReadLink(const std::string& path) {
  std::array<char, 4096> buffer{};
  // One byte is held back, and readlink writes no closing zero, so n alone bounds the text; a
  // failed or empty read gives an empty name.
  const ssize_t n = readlink(path.c_str(), buffer.data(), buffer.size() - 1);
  return n > 0 ? std::string(buffer.data(), static_cast<std::size_t>(n)) : std::string();
}

// The kernel keeps only the first 15 bytes of a process's name in comm.
constexpr std::size_t kCommLength = 15;

// The executable's file name of one process; for a process whose executable link may not be
// read (another user's), its comm name, which may be cut short.
bool ProcessName(const std::string& dir, std::string& name, bool& cut) {
  std::string exe = ReadLink(dir + "/exe");
  if (!exe.empty()) {
    // The kernel adds this to the link of a running executable whose file was removed or replaced,
    // so cutting it lets such a process still match.
    constexpr std::string_view kDeleted = " (deleted)";
    if (exe.size() > kDeleted.size() && exe.ends_with(kDeleted))
      exe.resize(exe.size() - kDeleted.size());
    name = BaseName(exe);
    cut = false;
    return true;
  }
  std::ifstream comm(dir + "/comm");
  if (!comm || !std::getline(comm, name)) return false;
  // A comm name that reaches 15 bytes may be the start of a longer name.
  cut = name.size() >= kCommLength;
  return true;
}

}  // namespace

void BindProcessToFirstCpu() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof(allowed), &allowed) != 0) return;
  // The lowest-numbered allowed processor is taken; a failed read of the allowed set leaves the
  // binding unchanged.
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (!CPU_ISSET(cpu, &allowed)) continue;
    cpu_set_t first;
    CPU_ZERO(&first);
    CPU_SET(cpu, &first);
    sched_setaffinity(0, sizeof(first), &first);
    return;
  }
}

std::string OwnExecutableName() { return BaseName(ReadLink("/proc/self/exe")); }

int FindProcessIdsByName(const std::string& name, std::vector<int>& process_ids,
                         const std::string& proc_root) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(proc_root.c_str()), closedir);
  if (!dir) return -1;
  const std::string wanted = AsciiLower(name);
  std::vector<int> found;
  while (dirent* entry = readdir(dir.get())) {
    const std::string pid_text = entry->d_name;
    if (pid_text.empty() ||
        !std::all_of(pid_text.begin(), pid_text.end(), [](unsigned char c) { return std::isdigit(c); }))
      continue;
    std::string process_name;
    bool cut = false;
    if (!ProcessName(proc_root + "/" + pid_text, process_name, cut)) continue;
    const std::string lowered = AsciiLower(process_name);
    // A cut comm name proves only its first bytes, so it must be a prefix of the wanted name, and
    // that name must be at least 15 bytes: a shorter wanted name never matches a cut one.
    const bool same = cut ? wanted.compare(0, lowered.size(), lowered) == 0 &&
                                wanted.size() >= kCommLength
                          : lowered == wanted;
    if (same) found.push_back(std::stoi(pid_text));
  }
  // Sorting puts the new ids in rising order; they go after what the list already held, and the
  // returned size counts those too.
  std::sort(found.begin(), found.end());
  process_ids.insert(process_ids.end(), found.begin(), found.end());
  return static_cast<int>(process_ids.size());
}

}  // namespace base
