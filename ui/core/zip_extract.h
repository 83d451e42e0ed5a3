#pragma once

#include <filesystem>
#include <string_view>

namespace ui {

// True when a zip entry name stays inside the folder it is extracted to: "/"-separated parts,
// none empty, "." or "..", no backslash, not absolute. A closing "/" marks a folder.
[[nodiscard]] bool IsSafeZipEntryName(std::string_view name);

// Extracts every entry of the zip file into the folder, files with mode 0755. An entry whose
// name would leave the folder is refused and not written, nor is an entry larger than the
// limit; the others are still extracted. True when every entry was.
bool ExtractZipArchive(const std::filesystem::path& zip_file, const std::filesystem::path& folder);

}  // namespace ui
