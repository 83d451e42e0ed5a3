#include "base/text.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <optional>
#include <random>
#include <vector>

#include "base/encoding.h"
#include "base/time_util.h"

namespace base {
namespace {

char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The 0-based byte position of `piece` at or after `from`, or npos.
std::size_t Find(std::string_view text, std::string_view piece, std::size_t from,
                 bool ignore_case) {
  if (piece.empty() || from > text.size()) return std::string_view::npos;
  if (!ignore_case) return text.find(piece, from);
  for (std::size_t at = from; at + piece.size() <= text.size(); ++at) {
    std::size_t matched = 0;
    while (matched < piece.size() && FoldAscii(text[at + matched]) == FoldAscii(piece[matched])) {
      ++matched;
    }
    if (matched == piece.size()) return at;
  }
  return std::string_view::npos;
}

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  for (std::size_t at = 0;;) {
    const std::size_t hit = text.find(from, at);
    if (hit == std::string_view::npos) {
      out.append(text.substr(at));
      return out;
    }
    out.append(text.substr(at, hit - at));
    out.append(to);
    at = hit + from.size();
  }
}

int HexValue(char16_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The value of `count` hexadecimal digits at `at`, or nullopt.
std::optional<char32_t> HexDigits(std::u16string_view text, std::size_t at, std::size_t count) {
  if (at + count > text.size()) return std::nullopt;
  char32_t value = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const int digit = HexValue(text[at + i]);
    if (digit < 0) return std::nullopt;
    value = value * 16 + static_cast<char32_t>(digit);
  }
  return value;
}

void AppendCodePoint(std::u16string& out, char32_t code_point) {
  if (code_point >= 0x10000) {
    out += static_cast<char16_t>(0xD800 + ((code_point - 0x10000) >> 10));
    out += static_cast<char16_t>(0xDC00 + ((code_point - 0x10000) & 0x3FF));
  } else {
    out += static_cast<char16_t>(code_point);
  }
}

bool IsOctal(char16_t c) { return c >= '0' && c <= '7'; }

// The content of a single-quoted JavaScript string literal with its escapes applied; nullopt
// where the literal would be a syntax error.
std::optional<std::u16string> DecodeStringLiteral(std::u16string_view text) {
  std::u16string out;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char16_t c = text[at];
    if (c == u'\n' || c == u'\r' || c == u'\'') return std::nullopt;
    if (c != u'\\') {
      out += c;
      continue;
    }
    if (++at == text.size()) return std::nullopt;
    const char16_t escape = text[at];
    switch (escape) {
      case u'b':
        out += u'\b';
        break;
      case u'f':
        out += u'\f';
        break;
      case u'n':
        out += u'\n';
        break;
      case u'r':
        out += u'\r';
        break;
      case u't':
        out += u'\t';
        break;
      case u'v':
        out += u'\v';
        break;
      case u'x': {
        const std::optional<char32_t> value = HexDigits(text, at + 1, 2);
        if (!value) return std::nullopt;
        out += static_cast<char16_t>(*value);
        at += 2;
        break;
      }
      case u'u': {
        if (at + 1 < text.size() && text[at + 1] == u'{') {
          const std::size_t close = text.find(u'}', at + 2);
          if (close == std::u16string_view::npos || close == at + 2) return std::nullopt;
          const std::optional<char32_t> value = HexDigits(text, at + 2, close - at - 2);
          if (!value || close - at - 2 > 8 || *value > 0x10FFFF) return std::nullopt;
          AppendCodePoint(out, *value);
          at = close;
        } else {
          const std::optional<char32_t> value = HexDigits(text, at + 1, 4);
          if (!value) return std::nullopt;
          out += static_cast<char16_t>(*value);
          at += 4;
        }
        break;
      }
      case u'\r':  // a line continuation writes nothing
        if (at + 1 < text.size() && text[at + 1] == u'\n') ++at;
        break;
      case u'\n':
      case u'\u2028':
      case u'\u2029':
        break;
      default:
        if (IsOctal(escape)) {
          // Legacy octal escapes: up to three digits, the value at most 0377.
          char16_t value = escape - u'0';
          const std::size_t most = escape <= u'3' ? 2 : 1;
          for (std::size_t i = 0; i < most && at + 1 < text.size() && IsOctal(text[at + 1]); ++i) {
            value = static_cast<char16_t>(value * 8 + (text[++at] - u'0'));
          }
          out += value;
        } else {
          out += escape;  // "\\", "\"", "\/" and every other character stand for themselves
        }
    }
  }
  return out;
}

// The unescape rule of JavaScript on UTF-16 code units.
std::u16string UnescapePercent(std::u16string_view text) {
  std::u16string out;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] == u'%') {
      if (at + 1 < text.size() && text[at + 1] == u'u') {
        if (const std::optional<char32_t> unit = HexDigits(text, at + 2, 4)) {
          out += static_cast<char16_t>(*unit);
          at += 5;
          continue;
        }
      }
      if (const std::optional<char32_t> unit = HexDigits(text, at + 1, 2)) {
        out += static_cast<char16_t>(*unit);
        at += 2;
        continue;
      }
    }
    out += text[at];
  }
  return out;
}

// Program text from UTF-16: surrogate pairs join, lone ones become "?", and the text ends at a
// zero character.
std::string ToProgramText(std::u16string_view utf16) {
  return Utf16ToUtf8(utf16.substr(0, utf16.find(u'\0')));
}

}  // namespace

std::string GetTextBetween(std::string_view text, std::string_view left, std::string_view right,
                           std::size_t start, bool ignore_case) {
  const std::string left_marker = ReplaceAll(left, "#引号", "\"");
  const std::string right_marker = ReplaceAll(right, "#引号", "\"");
  const std::size_t from = start < 1 ? 0 : start - 1;
  const std::size_t left_at = Find(text, left_marker, from, ignore_case);
  if (left_at == std::string_view::npos) return {};
  const std::size_t begin = left_at + left_marker.size();
  const std::size_t right_at = Find(text, right_marker, begin, ignore_case);
  if (right_at == std::string_view::npos) return {};
  return std::string(text.substr(begin, right_at - begin));
}

// string_view::rfind compares the marker at every position from the end; every received group
// message is cut at its last ":<br/>", so the candidates are found by their first byte instead.
std::size_t FindLast(std::string_view text, std::string_view marker) {
  if (marker.empty() || marker.size() > text.size()) return std::string_view::npos;
  std::size_t candidates = text.size() - marker.size() + 1;  // starts before this one
  while (candidates > 0) {
    const void* found = memrchr(text.data(), marker.front(), candidates);
    if (found == nullptr) break;
    const auto at = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
    if (text.substr(at, marker.size()) == marker) return at;
    candidates = at;
  }
  return std::string_view::npos;
}

std::string GetTextAfterLast(std::string_view text, std::string_view marker) {
  if (marker.empty()) return {};
  const std::size_t at = FindLast(text, marker);
  if (at == std::string_view::npos) return {};
  return std::string(text.substr(at + marker.size()));
}

std::string GetTextBefore(std::string_view text, std::string_view marker) {
  if (marker.empty()) return {};
  const std::size_t at = text.find(marker);
  if (at == std::string_view::npos) return {};
  return std::string(text.substr(0, at));
}

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
  if (from.empty()) return text;
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

int CountOccurrences(std::string_view text, std::string_view piece, bool case_sensitive) {
  int count = 0;
  for (std::size_t at = Find(text, piece, 0, !case_sensitive); at != std::string_view::npos;
       at = Find(text, piece, at + piece.size(), !case_sensitive)) {
    ++count;
  }
  return count;
}

std::string PickRandomAlternative(std::string_view text) {
  if (text.empty()) return {};
  constexpr std::string_view kSeparator = "<br/>";
  std::vector<std::string_view> pieces;
  for (std::size_t at = 0;;) {
    const std::size_t hit = text.find(kSeparator, at);
    if (hit == std::string_view::npos) {
      if (at < text.size()) pieces.push_back(text.substr(at));
      break;
    }
    pieces.push_back(text.substr(at, hit - at));
    at = hit + kSeparator.size();
  }
  if (pieces.empty()) return {};
  std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
  return std::string(pieces[pick(ThreadRandomEngine())]);
}

std::string PercentEncode(std::string_view bytes, std::string_view kept_marks,
                          bool keep_alphanumerics) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 3);
  for (const char c : bytes) {
    const bool alphanumeric =
        (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if ((keep_alphanumerics && alphanumeric) || kept_marks.find(c) != std::string_view::npos) {
      out += c;
    } else {
      const auto byte = static_cast<unsigned char>(c);
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    }
  }
  return out;
}

std::string UrlEncodeText(std::string_view text, bool keep_unreserved, bool as_utf8) {
  const std::string bytes = as_utf8 ? std::string(text) : Utf8ToGb18030(text);
  return PercentEncode(bytes, keep_unreserved ? "-." : "", keep_unreserved);
}

std::string DecodeBase64(std::string_view text, bool drop_trailing_zeros) {
  std::string cleaned = ReplaceAll(text, "\r\n", "");
  cleaned = ReplaceAll(cleaned, "\xE3\x80\x80", "");  // the ideographic (full-width) space
  cleaned = ReplaceAll(cleaned, " ", "");

  static constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t group = 0; group < cleaned.size(); group += 4) {
    std::uint32_t bits = 0;
    std::size_t valid = 0;
    while (valid < 4 && group + valid < cleaned.size()) {
      const std::size_t value = kAlphabet.find(cleaned[group + valid]);
      if (value == std::string_view::npos) break;
      bits |= static_cast<std::uint32_t>(value) << (18 - 6 * valid);
      ++valid;
    }
    const std::size_t produced = valid == 4 ? 3 : (valid == 0 ? 0 : valid - 1);
    for (std::size_t i = 0; i < produced; ++i) {
      out += static_cast<char>((bits >> (16 - 8 * i)) & 0xFF);
    }
  }
  return drop_trailing_zeros ? TrimTrailingZeroBytes(out) : out;
}

std::string TrimTrailingZeroBytes(std::string_view bytes) {
  const std::size_t last = bytes.find_last_not_of('\0');
  return last == std::string_view::npos ? std::string() : std::string(bytes.substr(0, last + 1));
}

std::string DecodeUnicodeEscapes(std::string_view text) {
  constexpr std::string_view kLineBreak = "{$}";
  constexpr std::string_view kFullWidthQuote = "\xE2\x80\x99";  // ’
  std::string prepared = ReplaceAll(text, "\r\n", kLineBreak);
  if (!prepared.empty() && prepared.front() == '\r') prepared.erase(0, 1);
  prepared = ReplaceAll(prepared, "\\u", "%u");
  // Apostrophes would close the literal; they travel as full-width quotes and come back below.
  prepared = ReplaceAll(prepared, "'", kFullWidthQuote);

  std::string decoded;
  if (const std::optional<std::u16string> literal = DecodeStringLiteral(Utf8ToUtf16(prepared))) {
    decoded = ToProgramText(UnescapePercent(*literal));
  }
  if (decoded.empty()) decoded = DecodePercentEscapes(prepared);
  return ReplaceAll(ReplaceAll(decoded, kFullWidthQuote, "'"), kLineBreak, "\r\n");
}

std::string DecodePercentEscapes(std::string_view text) {
  return ToProgramText(UnescapePercent(Utf8ToUtf16(text)));
}

std::int64_t HexToInt(std::string_view text) {
  // A value past the largest 64-bit integer stays at that largest value: wrapping would turn a
  // long number into a small one (seventeen digits "10000000000000000" into 0).
  constexpr auto kLargest = static_cast<std::uint64_t>(INT64_MAX);
  std::uint64_t value = 0;
  bool saturated = false;
  for (const char c : text) {
    const int digit = HexValue(static_cast<char16_t>(static_cast<unsigned char>(c)));
    if (digit < 0) return 0;
    if (value > (kLargest - static_cast<std::uint64_t>(digit)) / 16) saturated = true;
    if (!saturated) value = value * 16 + static_cast<std::uint64_t>(digit);
  }
  return saturated ? INT64_MAX : static_cast<std::int64_t>(value);
}

int LeadingInteger(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  long long value = 0;
  constexpr long long kLimit = static_cast<long long>(INT_MAX) + 1;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    value = std::min(value * 10 + (text[i] - '0'), kLimit);
  if (negative) return static_cast<int>(-value);
  return static_cast<int>(std::min<long long>(value, INT_MAX));
}

std::string TrimBlanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

bool IsPlainDecimal(std::string_view text) {
  const auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
  const std::size_t point = text.find('.');
  if (point != std::string_view::npos && text.find('.', point + 1) != std::string_view::npos)
    return false;
  bool digit = false;
  for (const char c : text) {
    if (c == '.') continue;
    if (!is_digit(c)) return false;
    digit = true;
  }
  return digit;
}

std::optional<int> PlainCount(std::string_view text) {
  if (text.empty() ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  return LeadingInteger(text);
}

}  // namespace base
