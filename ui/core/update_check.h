#pragma once

#include <string>
#include <string_view>

#include "base/http_context.h"

namespace ui {

inline constexpr std::string_view kOwnVersion = "v1.0.9";
inline constexpr std::string_view kProductName = "青岚群助";

// The version file on the forum site, which names the published version.
[[nodiscard]] std::string VersionFileUrl(std::string_view forum_root);
// The version the file names: the text between "主程序版本=" and the CR LF after it, empty when
// either is missing.
[[nodiscard]] std::string ParsePublishedVersion(std::string_view version_file);

// CheckForUpdate: 2 when the forum publishes a version other than the own one, otherwise 1
// (also when the version file cannot be read). No cookies go out or are kept.
[[nodiscard]] int CheckForUpdate(base::HttpContext& http, const std::string& forum_root);

}  // namespace ui
