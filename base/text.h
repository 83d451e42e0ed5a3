#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace base {

// Text helpers for cutting values out of web replies, rule texts and lists. Text is UTF-8;
// positions are 1-based byte positions. A byte search on UTF-8 never matches inside a character,
// so whole characters are stepped over for free. Case folding touches ASCII letters only.
// An empty marker counts as a missing one.

// The text between the first `left` at or after `start` and the first `right` after it; empty
// when either is missing. In both markers "#引号" stands for a double quote.
[[nodiscard]] std::string GetTextBetween(std::string_view text, std::string_view left,
                                         std::string_view right, std::size_t start = 1,
                                         bool ignore_case = false);
// The text after the last `marker`; empty when it does not occur.
[[nodiscard]] std::string GetTextAfterLast(std::string_view text, std::string_view marker);
// The 0-based offset at which the last `marker` begins; npos when it does not occur.
[[nodiscard]] std::size_t FindLast(std::string_view text, std::string_view marker);
// The text before the first `marker`; empty when it does not occur.
[[nodiscard]] std::string GetTextBefore(std::string_view text, std::string_view marker);
// The text with every non-overlapping `from` (with case) replaced by `to`, left to right; an
// empty `from` changes nothing.
[[nodiscard]] std::string ReplaceAll(std::string text, std::string_view from, std::string_view to);
// Non-overlapping occurrences of `piece`; 0 when either is empty.
[[nodiscard]] int CountOccurrences(std::string_view text, std::string_view piece,
                                   bool case_sensitive = false);
// One of the "<br/>"-separated alternatives of the text, each with the same chance. An empty
// piece between two separators counts; the empty rest after a final separator does not.
[[nodiscard]] std::string PickRandomAlternative(std::string_view text);

// Percent-encodes (upper-case hex) every byte but the ASCII letters and digits, when kept, and
// the bytes of `kept_marks`.
[[nodiscard]] std::string PercentEncode(std::string_view bytes, std::string_view kept_marks,
                                        bool keep_alphanumerics = true);
// Percent-encodes every byte but "-", ".", digits and ASCII letters (or every byte when
// `keep_unreserved` is off). With `as_utf8` off the text is sent in the old GBK code page.
[[nodiscard]] std::string UrlEncodeText(std::string_view text, bool keep_unreserved = true,
                                        bool as_utf8 = true);
// Lenient Base64: spaces (also the ideographic one) and CR LF pairs are ignored; a group of four
// ends at its first character outside the alphabet and yields one byte fewer than the valid
// characters it holds.
[[nodiscard]] std::string DecodeBase64(std::string_view text, bool drop_trailing_zeros = false);
[[nodiscard]] std::string TrimTrailingZeroBytes(std::string_view bytes);
// Decodes the backslash escapes of a JavaScript string literal and then the "%u" and "%"
// escapes; a text whose backslash escapes are malformed gets only the percent escapes decoded.
// CR LF pairs survive. Nothing in the text is ever run.
[[nodiscard]] std::string DecodeUnicodeEscapes(std::string_view text);
// "%uXXXX" becomes that UTF-16 code unit (pairs of surrogates join), "%XX" the character
// U+00XX; any other "%" stays. The result ends at a decoded zero character.
[[nodiscard]] std::string DecodePercentEscapes(std::string_view text);
// The value of hexadecimal digits in either case; 0 for an empty text or one with another
// character. A value past INT64_MAX gives INT64_MAX.
[[nodiscard]] std::int64_t HexToInt(std::string_view text);
// The decimal integer a cell or rule value begins with, after blanks and an optional sign, as the
// old integer conversion read it ("51", " 51", "51人" give 51); 0 when there is none. A value
// past the int range gives that range's end.
[[nodiscard]] int LeadingInteger(std::string_view text);

// The text without the blanks (spaces) at its start and end.
[[nodiscard]] std::string TrimBlanks(std::string_view text);

// Whether a text is a plain decimal number as the rule windows take one: ASCII digits with at
// most one point among them ("5", "0.01", "5."). A blank, sign, currency sign, exponent or
// full-width digit makes it none, so "￥5" or "５" is never taken for the 0 it would read as.
[[nodiscard]] bool IsPlainDecimal(std::string_view text);
// The value of a text of ASCII digits alone, as a count that a rule acts on; past the int range
// that range's end (a threshold too large to hold is the largest, never 0). nullopt for any other
// text: empty, a blank, a sign, "３０".
[[nodiscard]] std::optional<int> PlainCount(std::string_view text);

}  // namespace base
