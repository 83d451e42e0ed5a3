#pragma once

#include <string>
#include <string_view>

namespace base {

// Replies nest a handful of levels deep. A reader that recurses over a document (copying,
// printing, walking it) needs a bound on its depth, or a hostile reply of a few hundred kilobytes
// of brackets overflows the stack of whichever worker reads it.
inline constexpr int kMaxJsonNesting = 512;

// Whether no array or object of the JSON text lies deeper than `limit` levels. Brackets inside
// strings do not count. Linear and without recursion, so it may look at any text first.
[[nodiscard]] bool JsonNestingWithin(std::string_view text, int limit = kMaxJsonNesting);

// The text with what a strict JSON reader refuses in a string, though the rest of the reply is
// sound, made readable: every byte that begins no UTF-8 character becomes U+FFFD, and so does a
// \u escape of half a surrogate pair that has no other half. Everything else is kept as it is.
[[nodiscard]] std::string RepairJsonText(std::string_view text);

// Appends the text as a JSON string, quotes included, byte for byte as the JSON library writes a
// string value with nothing forced to ASCII: '"' and '\\' escaped, the control characters as
// \b \t \n \f \r or \u00xx, every other character as it is; bytes that begin no UTF-8
// character each become U+FFFD the way the library replaces them. Bodies built from pieces of
// text use it where a JSON document per request would cost more than the request's own work.
void AppendJsonString(std::string& out, std::string_view text);
[[nodiscard]] std::string JsonString(std::string_view text);

}  // namespace base
