/*
 * Fetches the forum's version file, takes the published version from it and compares it with the
 * own one: 2 when they differ, 1 otherwise.
 */
#include "ui/core/update_check.h"

#include "base/text.h"
#include "ui/core/forum_page.h"

namespace ui {

std::string VersionFileUrl(std::string_view forum_root) {
  return std::string(forum_root) + "/Software/download/xz.txt";
}

std::string ParsePublishedVersion(std::string_view version_file) {
  return base::GetTextBetween(version_file, "主程序版本=", "\r\n");
}

int CheckForUpdate(base::HttpContext& http, const std::string& forum_root) {
  const auto url = ResolveForumAddress(forum_root, VersionFileUrl(""));
  if (!url) return 1;
  const std::string published = ParsePublishedVersion(FetchForumPage(http, *url, PageCharset::Gbk));
  // An empty result, from an unreadable page or a missing marker, counts as no update; any other
  // differing text, older or newer, gives 2.
  return !published.empty() && published != kOwnVersion ? 2 : 1;
}

}  // namespace ui
