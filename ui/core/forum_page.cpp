/*
 * Turns forum pages into UTF-8 and checks the addresses taken from them. FetchForumPage sends a
 * GET, and DecodeForumPage picks the charset from the last Content-Type header line, falling back
 * to the caller's choice. It converts GB-family bodies and sanitizes UTF-8 ones.
 * ResolveForumAddress accepts only http or https addresses without blanks or control bytes, and
 * resolves relative ones against a root that passes the same check.
 */
#include "ui/core/forum_page.h"

#include <algorithm>
#include <cctype>

#include "base/encoding.h"
#include "base/http_request.h"

namespace ui {
namespace {

std::string Lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// The charset parameter of the last Content-Type line (the final response's), lower case.
std::string DeclaredCharset(std::string_view header_lines) {
  const std::string lower = Lower(header_lines);
  std::string charset;
  std::size_t at = 0;
  while ((at = lower.find("content-type:", at)) != std::string::npos) {
    // A match counts only at a line start, so a header such as "x-content-type:" is skipped.
    const bool line_start = at == 0 || lower[at - 1] == '\n';
    const std::size_t end = std::min(lower.find('\n', at), lower.size());
    if (line_start) {
      const std::string line = lower.substr(at, end - at);
      const std::size_t key = line.find("charset=");
      // Each later Content-Type line clears the value first, so after a redirect the final line
      // wins even when it names no charset.
      charset.clear();
      if (key != std::string::npos) {
        // The offset 8 skips "charset="; quotes are dropped and the value ends at ";", a space, a
        // tab or CR, so "charset=\"GBK\"; x" gives "gbk".
        for (char c : line.substr(key + 8)) {
          if (c == '"' || c == '\'') continue;
          if (c == ';' || c == ' ' || c == '\r' || c == '\t') break;
          charset += c;
        }
      }
    }
    // Resuming at the line end moves the search past a match that was not at a line start.
    at = end;
  }
  return charset;
}

bool IsHttpScheme(std::string_view scheme) {
  const std::string lower = Lower(scheme);
  return lower == "http" || lower == "https";
}

// The scheme of an address ("" when it has none): letters, then letters, digits, "+", "-" or
// ".", up to a ":" that comes before any "/", "?" or "#".
std::string_view SchemeOf(std::string_view address) {
  for (std::size_t i = 0; i < address.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(address[i]);
    if (c == ':') return i == 0 ? std::string_view() : address.substr(0, i);
    const bool allowed =
        std::isalpha(c) || (i > 0 && (std::isdigit(c) || c == '+' || c == '-' || c == '.'));
    if (!allowed) return {};
  }
  // With no colon the address is relative.
  return {};
}

}  // namespace

std::string DecodeForumPage(std::string_view body, std::string_view header_lines,
                            PageCharset fallback) {
  const std::string charset = DeclaredCharset(header_lines);
  bool utf8 = fallback == PageCharset::Utf8;
  // A declared charset overrides the fallback; any other declared value, such as "iso-8859-1",
  // leaves the fallback in force.
  if (charset == "utf-8" || charset == "utf8") utf8 = true;
  if (charset == "gbk" || charset == "gb2312" || charset == "gb18030" || charset == "x-gbk")
    utf8 = false;
  return utf8 ? base::SanitizeUtf8(body) : base::Gb18030ToUtf8(body);
}

std::string FetchForumPage(base::HttpContext& http, const std::string& url, PageCharset fallback,
                           base::CookieJar* jar) {
  base::HttpReply reply;
  const std::string body = base::SendHttpRequest(http,
                                                 {.url = url,
                                                  .cookies = jar,
                                                  .time_out_whole_request = true,
                                                  .max_reply_bytes = base::kOutsideReplyCeiling},
                                                 &reply);
  return DecodeForumPage(body, reply.headers, fallback);
}

std::optional<std::string> ResolveForumAddress(std::string_view forum_root,
                                               std::string_view address) {
  if (address.empty()) return std::nullopt;
  // Tab, newline, space, DEL and other control bytes refuse the address; bytes above 0x7F pass.
  for (unsigned char c : address)
    if (c <= 0x20 || c == 0x7F) return std::nullopt;
  const std::string_view scheme = SchemeOf(address);
  if (!scheme.empty()) {
    // Only http or https followed directly by "://" is taken as it stands: "http:x" and "mailto:a"
    // are refused.
    if (!IsHttpScheme(scheme) || address.substr(scheme.size()).rfind("://", 0) != 0)
      return std::nullopt;
    return std::string(address);
  }
  const std::string_view root_scheme = SchemeOf(forum_root);
  // The root must itself be an absolute http(s) address; the call with an empty root checks its
  // bytes and its "://" form.
  if (!IsHttpScheme(root_scheme) || !ResolveForumAddress({}, forum_root)) return std::nullopt;
  if (address.rfind("//", 0) == 0) return std::string(root_scheme) + ":" + std::string(address);
  std::string_view root = forum_root;
  while (!root.empty() && root.back() == '/') root.remove_suffix(1);
  if (address.front() == '/') return std::string(root) + std::string(address);
  return std::string(root) + "/" + std::string(address);
}

}  // namespace ui
