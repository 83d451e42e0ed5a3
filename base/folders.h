#pragma once

#include <filesystem>
#include <string>

namespace base {

// True when the path names an existing folder (a link to one counts).
[[nodiscard]] bool DirectoryExists(const std::filesystem::path& folder);

// The user's temporary folder, with a closing "/".
[[nodiscard]] std::string GetTempDirectory();

// Creates every missing folder along the path, outermost first; true when the folder exists
// afterwards.
bool CreateDirectoryPath(const std::filesystem::path& folder);

// Removes the folder with everything in it, directly (no script, no shell). Refuses an empty
// path, the program folder itself and any path that does not lie inside it once links and ".."
// are resolved; links found inside are removed, never followed. True when the folder is gone
// afterwards (also when it never existed); false when refused or when something stayed.
bool DeleteDirectoryByBatch(const std::filesystem::path& folder,
                            const std::filesystem::path& program_dir);

}  // namespace base
