#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace base {

// A cookie jar is one text of name=value pairs joined by "; ", without attributes. A header
// block is header lines "Name: value" joined by CR LF.

// The text before the cookie's first "=", blanks around it removed; the whole cookie without "=".
[[nodiscard]] std::string GetCookieName(std::string_view cookie);
// True when a cookie of the list has exactly that name (case matters).
[[nodiscard]] bool ContainsCookieName(const std::vector<std::string>& cookies,
                                      std::string_view name);
// The items of the text, split at the separator, each kept at its first occurrence only.
[[nodiscard]] std::string RemoveDuplicateItems(std::string_view text, std::string_view separator);
// 1-based index of the first item equal to the text, or -1.
[[nodiscard]] int FindTextInArray(const std::vector<std::string>& items, std::string_view text);
// The trimmed text before / after the line's first ":"; both empty for a line without ":".
// WebRequest cuts its header lines with these too (its GetHeaderName and GetHeaderValue).
[[nodiscard]] std::string GetHeaderLineName(std::string_view line);
[[nodiscard]] std::string GetHeaderLineValue(std::string_view line);

// The jar merged with the cookies a reply set: the new cookies first, then the old ones whose
// name the reply did not set; cookies set to "deleted" dropped, repeated pairs removed, every
// blank (ASCII and the full-width one) removed. Writes the result back to `jar` and leaves
// `new_cookies` without blanks.
std::string MergeCookies(std::string& jar, std::string& new_cookies);

// A jar shared by the threads that send requests. Every read and every merge is one step under
// the jar's lock; the merge starts from the jar as it is at merge time, so cookies that another
// request merged while this one was on the network stay.
class CookieJar {
 public:
  CookieJar() = default;
  CookieJar(const CookieJar&) = delete;
  CookieJar& operator=(const CookieJar&) = delete;

  [[nodiscard]] std::string Get() const;
  // Replaces the whole jar (the first request of a sign-in, the sign-out).
  void Set(std::string jar);
  // MergeCookies with the current jar; returns the merged jar. `new_cookies` is left without
  // blanks, as MergeCookies leaves it.
  std::string Merge(std::string& new_cookies);

 private:
  mutable std::mutex mutex_;
  std::string jar_;
  // The jar is what a merge made of it: merging no new cookie into it again gives it unchanged,
  // so that merge, which every request of the session ends with, is skipped.
  bool merged_ = false;
};

}  // namespace base
