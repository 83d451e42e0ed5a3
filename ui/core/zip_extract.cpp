/*
 * Extracts a zip archive with minizip. ExtractZipArchive walks every entry, and ExtractEntry
 * checks the entry's name and declared size, creates its folders, reads it whole through ReadEntry
 * and writes it atomically under the target path's lock. A refused or failing entry is skipped,
 * but it makes the whole result false.
 */
#include "ui/core/zip_extract.h"

#include <unzip.h>

#include <string>
#include <system_error>
#include <vector>

#include "base/file_io.h"

namespace ui {
namespace {

// The built-in archive holds one program of about a megabyte; nothing in it comes near this.
constexpr std::uint64_t kMaxEntryBytes = 256ull << 20;

// Reads the open entry whole; false when it is damaged or past the limit.
bool ReadEntry(unzFile zip, std::string& bytes) {
  if (unzOpenCurrentFile(zip) != UNZ_OK) return false;
  std::vector<char> buffer(64 * 1024);
  bool ok = true;
  for (;;) {
    const int read = unzReadCurrentFile(zip, buffer.data(), static_cast<unsigned>(buffer.size()));
    if (read < 0) {
      ok = false;
      break;
    }
    if (read == 0) break;
    // The limit is checked before each append, so it holds on the bytes actually inflated and not
    // only on the size the header states.
    if (bytes.size() + static_cast<std::size_t>(read) > kMaxEntryBytes) {
      ok = false;
      break;
    }
    bytes.append(buffer.data(), static_cast<std::size_t>(read));
  }
  // Also reports a CRC that does not match.
  if (unzCloseCurrentFile(zip) != UNZ_OK) ok = false;
  return ok;
}

bool ExtractEntry(unzFile zip, const std::filesystem::path& folder) {
  unz_file_info64 info{};
  char name[1024];
  if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK)
    return false;
  // A name that filled the buffer was cut short, so the entry is refused rather than written under
  // a truncated name.
  if (info.size_filename >= sizeof name) return false;
  const std::string entry(name);
  if (!IsSafeZipEntryName(entry) || info.uncompressed_size > kMaxEntryBytes) return false;
  // relative_path keeps the target under the folder; the name check has already refused a leading
  // "/" and any ".." part.
  const std::filesystem::path target = folder / std::filesystem::path(entry).relative_path();
  std::error_code error;
  // IsSafeZipEntryName refuses an empty name, so back() has a character here; a closing "/" marks
  // a folder entry, which is only created.
  if (entry.back() == '/') {
    std::filesystem::create_directories(target, error);
    return !error;
  }
  std::filesystem::create_directories(target.parent_path(), error);
  std::string bytes;
  if (error || !ReadEntry(zip, bytes)) return false;
  std::lock_guard lock(base::LockForPath(target));
  if (!base::WriteFileAtomically(target, bytes)) return false;
  std::filesystem::permissions(target, std::filesystem::perms(0755),
                               std::filesystem::perm_options::replace, error);
  return !error;
}

}  // namespace

bool IsSafeZipEntryName(std::string_view name) {
  if (name.empty() || name.front() == '/') return false;
  // A folder name such as "a/b/" is checked as "a/b"; "/" alone is refused by the first test.
  if (name.back() == '/') name.remove_suffix(1);
  if (name.empty()) return false;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = std::min(name.find('/', start), name.size());
    const std::string_view part = name.substr(start, end - start);
    if (part.empty() || part == "." || part == ".." ||
        part.find_first_of(std::string_view("\\\0", 2)) != std::string_view::npos)
      return false;
    if (end == name.size()) return true;
    start = end + 1;
  }
}

bool ExtractZipArchive(const std::filesystem::path& zip_file, const std::filesystem::path& folder) {
  unzFile zip = unzOpen64(zip_file.c_str());
  if (zip == nullptr) return false;
  bool all = true;
  int step = unzGoToFirstFile(zip);
  while (step == UNZ_OK) {
    if (!ExtractEntry(zip, folder)) all = false;
    step = unzGoToNextFile(zip);
  }
  // Stopping on anything other than the end of the list, such as a damaged directory, counts as
  // failure even if every entry so far was extracted.
  if (step != UNZ_END_OF_LIST_OF_FILE) all = false;
  unzClose(zip);
  return all;
}

}  // namespace ui
