#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "base/file_io.h"

namespace webclient {

// The largest picture file the service's upload takes. The preview, the emoji sheet and the
// upload refuse a larger one before reading it: it would only be refused after a long upload,
// and a file of gigabytes would be held in memory whole, on the window thread for the preview.
inline constexpr std::uint64_t kMaxPictureBytes = std::uint64_t{25} << 20;

// Said where a picture is refused for its size.
inline constexpr std::string_view kPictureTooLargeText = "图片文件超过25MB，无法发送！";

// The picture file's bytes when it is no larger than kMaxPictureBytes.
[[nodiscard]] inline base::SizedFileRead ReadPictureFile(const std::filesystem::path& path) {
  return base::ReadFileBytesUpTo(path, kMaxPictureBytes);
}

}  // namespace webclient
