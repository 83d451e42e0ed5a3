/*
 * Builds zip archives in memory for the tests with minizip's writer. Each entry is deflated into
 * scratch/made.zip, and that file is then read back into a string and deleted. An empty string
 * comes back when the file cannot be created or read.
 */
#pragma once

#include <zip.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "base/file_io.h"

namespace testing_support {

// A zip archive holding the given entries (name, bytes), deflated, as its bytes.
inline std::string MakeZip(const std::filesystem::path& scratch,
                           const std::vector<std::pair<std::string, std::string>>& entries) {
  const std::filesystem::path file = scratch / "made.zip";
  zipFile zip = zipOpen64(file.c_str(), APPEND_STATUS_CREATE);
  if (zip == nullptr) return {};
  for (const auto& [name, bytes] : entries) {
    zip_fileinfo info{};
    zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                          Z_DEFAULT_COMPRESSION, 0);
    // The byte count is passed as unsigned, as minizip takes it.
    zipWriteInFileInZip(zip, bytes.data(), static_cast<unsigned>(bytes.size()));
    zipCloseFileInZip(zip);
  }
  zipClose(zip, nullptr);
  // An unreadable file gives "" rather than an exception.
  std::string made = base::ReadFileBytes(file).value_or("");
  std::filesystem::remove(file);
  return made;
}

}  // namespace testing_support
