// A zip archive of any content, extracted into a folder: nothing may land outside it.
#include <unistd.h>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <filesystem>
#include <string>
#include <string_view>

#include "base/file_io.h"
#include "ui/core/zip_extract.h"

namespace {

namespace fs = std::filesystem;

// One scratch folder per process, gone with it: the archive beside an empty folder to extract
// into.
struct ScratchFolder {
  ScratchFolder() { fs::create_directories(path); }
  ~ScratchFolder() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  const fs::path path =
      fs::temp_directory_path() / ("qinglan-zip-fuzz-" + std::to_string(getpid()));
};

const fs::path& Scratch() {
  static const ScratchFolder scratch;
  return scratch.path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path& scratch = Scratch();
  const fs::path folder = scratch / "folder";
  const fs::path archive = scratch / "archive.zip";
  fs::create_directories(folder);
  if (!base::WriteFileAtomically(archive,
                                 std::string_view(reinterpret_cast<const char*>(data), size)))
    return 0;
  (void)ui::ExtractZipArchive(archive, folder);
  for (const auto& entry : fs::directory_iterator(scratch))
    if (entry.path() != folder && entry.path() != archive) std::abort();
  fs::remove_all(folder);
  return 0;
}
