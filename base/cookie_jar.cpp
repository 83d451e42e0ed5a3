/*
 * Cookie and header helpers meet in MergeCookies: both texts lose their blanks and are cut at ';'
 * into cookies, and the reply's cookies win over old ones of the same name before deleted ones and
 * repeats are dropped. CookieJar keeps one such jar behind a lock and skips merges that cannot
 * change it.
 */
#include "base/cookie_jar.h"

#include <algorithm>

namespace base {
namespace {

constexpr std::string_view kFullWidthSpace = "\xE3\x80\x80";  // U+3000
constexpr std::string_view kDeletedSuffix = "=deleted";

std::string_view Trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// Only ' ' and the full-width space go; a tab stays, unlike in Trim.
std::string RemoveBlanks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == ' ') {
      ++i;
    } else if (text.substr(i, kFullWidthSpace.size()) == kFullWidthSpace) {
      i += kFullWidthSpace.size();
    } else {
      out.push_back(text[i++]);
    }
  }
  return out;
}

// Always at least one item: an empty text gives one empty item, and a text ending in the separator
// gives an empty last item.
std::vector<std::string> Split(std::string_view text, std::string_view separator) {
  std::vector<std::string> items;
  std::size_t start = 0;
  while (true) {
    const std::size_t at = text.find(separator, start);
    if (at == std::string_view::npos) {
      items.emplace_back(text.substr(start));
      return items;
    }
    items.emplace_back(text.substr(start, at - start));
    start = at + separator.size();
  }
}

// Cookies of a jar text; an empty item (a jar ending in ";" or holding ";;") is no cookie.
std::vector<std::string> SplitCookies(std::string_view jar) {
  std::vector<std::string> cookies;
  for (std::string& item : Split(jar, ";"))
    if (!item.empty()) cookies.push_back(std::move(item));
  return cookies;
}

std::string Join(const std::vector<std::string>& items, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += separator;
    out += items[i];
  }
  return out;
}

bool EndsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace

std::string GetCookieName(std::string_view cookie) {
  return std::string(Trim(cookie.substr(0, cookie.find('='))));
}

bool ContainsCookieName(const std::vector<std::string>& cookies, std::string_view name) {
  return std::any_of(cookies.begin(), cookies.end(),
                     [&](const std::string& cookie) { return GetCookieName(cookie) == name; });
}

std::string RemoveDuplicateItems(std::string_view text, std::string_view separator) {
  // An empty separator would be found at the same place again and again, so Split would never end;
  // the text is returned whole instead.
  if (separator.empty()) return std::string(text);
  std::vector<std::string> kept;
  for (std::string& item : Split(text, separator))
    if (FindTextInArray(kept, item) == -1) kept.push_back(std::move(item));
  return Join(kept, separator);
}

int FindTextInArray(const std::vector<std::string>& items, std::string_view text) {
  const auto it = std::find(items.begin(), items.end(), text);
  // Plus one so that the first item is 1: {"a","b"} searched for "b" gives 2.
  return it == items.end() ? -1 : static_cast<int>(it - items.begin()) + 1;
}

std::string GetHeaderLineName(std::string_view line) {
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return {};
  return std::string(Trim(line.substr(0, colon)));
}

std::string GetHeaderLineValue(std::string_view line) {
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return {};
  return std::string(Trim(line.substr(colon + 1)));
}

std::string MergeCookies(std::string& jar, std::string& new_cookies) {
  jar = RemoveBlanks(jar);
  new_cookies = RemoveBlanks(new_cookies);
  const std::vector<std::string> fresh = SplitCookies(new_cookies);
  std::vector<std::string> merged = fresh;
  // Old cookies are filtered by name against the reply's before deleted ones go, so a reply's
  // "c=deleted" also drops the jar's old c. Example: jar "a=1; b=2" and reply "b=3; c=deleted"
  // give [b=3, c=deleted, a=1], then "b=3; a=1".
  for (std::string& old : SplitCookies(jar))
    if (!ContainsCookieName(fresh, GetCookieName(old))) merged.push_back(std::move(old));
  std::erase_if(merged, [](const std::string& cookie) { return EndsWith(cookie, kDeletedSuffix); });
  // Blanks were removed above, so "; " here only separates items and can split them apart again.
  jar = RemoveDuplicateItems(Join(merged, "; "), "; ");
  return jar;
}

std::string CookieJar::Get() const {
  std::lock_guard lock(mutex_);
  return jar_;
}

void CookieJar::Set(std::string jar) {
  std::lock_guard lock(mutex_);
  jar_ = std::move(jar);
  merged_ = false;
}

std::string CookieJar::Merge(std::string& new_cookies) {
  std::lock_guard lock(mutex_);
  // Set clears merged_, so the first merge after it always normalizes the text that was set.
  if (merged_ && new_cookies.empty()) return jar_;
  merged_ = true;
  return MergeCookies(jar_, new_cookies);
}

}  // namespace base
