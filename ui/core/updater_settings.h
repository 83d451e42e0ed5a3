#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "base/http_context.h"

namespace ui {

// What the updater is told in gx.ini (section 配置), as WriteUpdaterSettings wrote it.
struct UpdaterSettings {
  std::string version;   // 版本: the running program's version
  std::string product;   // 文件名
  std::string download;  // the version file's address
};
[[nodiscard]] UpdaterSettings ReadUpdaterSettings(const std::filesystem::path& ini_file);

// What the updater found out: the version the forum publishes (empty when the version file
// could not be read) and the forum's root, where the download is offered (none when the
// settings name no web address).
struct PublishedVersion {
  std::string version;
  std::optional<std::string> forum_root;
};
// Reads the version file the settings name, without cookies. Only an http(s) address is read.
[[nodiscard]] PublishedVersion FetchPublishedVersion(base::HttpContext& http,
                                                     const UpdaterSettings& settings);

}  // namespace ui
