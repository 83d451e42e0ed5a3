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

// A JSON string's contents as a reply holds them (escapes and all, no enclosing quotes),
// decoded, with RepairJsonText's repairs; a piece that is no string text (cut short by a damaged
// reply) is given back as it is.
[[nodiscard]] std::string DecodeJsonStringText(std::string_view piece);
// The decoded value of the JSON string that opens where the first `marker` ends (the marker
// ends with the string's opening quote) and runs to its own closing quote: an escaped quote
// inside is part of the value. Empty when the marker is missing; a string that never closes
// runs to the end of the text.
[[nodiscard]] std::string JsonStringAfter(std::string_view text, std::string_view marker);

// Appends the text as a JSON string, quotes included, byte for byte as the JSON library writes a
// string value with nothing forced to ASCII: '"' and '\\' escaped, the control characters as
// \b \t \n \f \r or \u00xx, every other character as it is; bytes that begin no UTF-8
// character each become U+FFFD the way the library replaces them. Bodies built from pieces of
// text use it where a JSON document per request would cost more than the request's own work.
void AppendJsonString(std::string& out, std::string_view text);
[[nodiscard]] std::string JsonString(std::string_view text);

}  // namespace base
