#include "base/folders.h"

#include <system_error>

namespace base {
namespace {

namespace fs = std::filesystem;

// The path with links and ".." resolved, without a closing separator; empty when it cannot be.
fs::path Resolved(const fs::path& path) {
  std::error_code error;
  fs::path resolved = fs::weakly_canonical(fs::absolute(path, error), error);
  if (error) return {};
  if (!resolved.has_filename()) resolved = resolved.parent_path();
  return resolved;
}

// True when `inner` lies strictly below `outer` (both resolved).
bool IsStrictlyInside(const fs::path& inner, const fs::path& outer) {
  auto in = inner.begin();
  for (auto out = outer.begin(); out != outer.end(); ++out, ++in) {
    if (in == inner.end() || *in != *out) return false;
  }
  return in != inner.end();
}

}  // namespace

bool DirectoryExists(const fs::path& folder) {
  if (folder.empty()) return false;
  std::error_code error;
  return fs::is_directory(folder, error);
}

std::string GetTempDirectory() {
  std::error_code error;
  std::string dir = fs::temp_directory_path(error).string();
  if (error || dir.empty()) dir = "/tmp";
  if (dir.back() != '/') dir += '/';
  return dir;
}

bool CreateDirectoryPath(const fs::path& folder) {
  if (folder.empty()) return false;
  std::error_code error;
  fs::create_directories(folder, error);
  return DirectoryExists(folder);
}

bool DeleteDirectoryByBatch(const fs::path& folder, const fs::path& program_dir) {
  if (folder.empty() || program_dir.empty()) return false;
  try {
    const fs::path target = Resolved(folder);
    const fs::path root = Resolved(program_dir);
    if (target.empty() || root.empty() || !IsStrictlyInside(target, root)) return false;
    std::error_code error;
    if (!fs::exists(fs::symlink_status(target, error))) return true;
    // remove_all removes links themselves, so nothing outside the folder is touched.
    fs::remove_all(target, error);
    return !fs::exists(fs::symlink_status(target, error));
  } catch (...) {
    return false;
  }
}

}  // namespace base
