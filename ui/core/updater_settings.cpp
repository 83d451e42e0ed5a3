/*
 * Reads back the updater's gx.ini settings and fetches the version file they name.
 * FetchPublishedVersion resolves the download address, reads that page as GBK and parses the
 * version from it. It then gets the forum root by cutting the fixed version-file tail off the
 * address.
 */
#include "ui/core/updater_settings.h"

#include "base/ini_file.h"
#include "ui/core/forum_page.h"
#include "ui/core/update_check.h"

namespace ui {

UpdaterSettings ReadUpdaterSettings(const std::filesystem::path& ini_file) {
  const base::IniDocument ini = base::ReadIniFile(ini_file);
  return {.version = ini.Get("配置", "版本"),
          .product = ini.Get("配置", "文件名"),
          .download = ini.Get("配置", "download")};
}

PublishedVersion FetchPublishedVersion(base::HttpContext& http, const UpdaterSettings& settings) {
  PublishedVersion found;
  const auto url = ResolveForumAddress("", settings.download);
  if (!url) return found;
  found.version = ParsePublishedVersion(FetchForumPage(http, *url, PageCharset::Gbk));
  // The version file lies at a fixed place under the forum's root.
  const std::string tail = VersionFileUrl("");
  // The address must be longer than the tail, so an address equal to it leaves forum_root unset.
  if (url->size() > tail.size() && url->ends_with(tail))
    found.forum_root = url->substr(0, url->size() - tail.size());
  return found;
}

}  // namespace ui
