#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/cookie_jar.h"
#include "base/http_context.h"

namespace ui {

// The maker's forum is an outside site whose pages come in its own code page. Everything the
// windows take from it goes through here: pages are turned into the program's UTF-8, and the
// addresses found on them are checked before anything opens them.

// Which code page a page is in when its reply does not say.
enum class PageCharset { Gbk, Utf8 };

// The page as UTF-8: in the charset its Content-Type header line declares when that is UTF-8
// or one of the GBK family, otherwise in `fallback`. Bytes that are no character become "?".
[[nodiscard]] std::string DecodeForumPage(std::string_view body, std::string_view header_lines,
                                          PageCharset fallback);

// GETs a forum page and decodes it as above; empty when it cannot be read. Without a jar the
// request carries no cookie and whatever the reply sets is dropped. A stop of the calling
// thread ends the request, and so does the 15 s time-out, also while the page still trickles in;
// a page past kOutsideReplyCeiling (decoded) cannot be read either.
[[nodiscard]] std::string FetchForumPage(base::HttpContext& http, const std::string& url,
                                         PageCharset fallback, base::CookieJar* jar = nullptr);

// The absolute address to fetch or open for an address found on a forum page (or typed as the
// forum's root), or nullopt when there is none: addresses with a scheme other than http or
// https (javascript:, file:, ...) and addresses holding blanks or control characters are
// refused; relative ones are resolved against the root ("x" and "/x" both give root + "/x",
// "//host/x" takes the root's scheme). A relative address with no usable root is refused.
[[nodiscard]] std::optional<std::string> ResolveForumAddress(std::string_view forum_root,
                                                             std::string_view address);

}  // namespace ui
