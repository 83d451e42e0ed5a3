#include "base/json_text.h"

#include <cstdint>
#include <optional>

#include "base/encoding.h"

namespace base {
namespace {

constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";
constexpr std::string_view kReplacementEscape = "\\uFFFD";

std::optional<std::uint32_t> HexUnit(std::string_view text, std::size_t at) {
  if (text.size() < at + 4) return std::nullopt;
  std::uint32_t unit = 0;
  for (std::size_t i = at; i < at + 4; ++i) {
    const char c = text[i];
    unit <<= 4;
    if (c >= '0' && c <= '9') {
      unit |= static_cast<std::uint32_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      unit |= static_cast<std::uint32_t>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      unit |= static_cast<std::uint32_t>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
  }
  return unit;
}

bool IsHigh(std::uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLow(std::uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

bool JsonNestingWithin(std::string_view text, int limit) {
  int depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        in_string = false;
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return false;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return true;
}

std::string RepairJsonText(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 16);
  bool in_string = false;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x80) {
      const std::size_t length = Utf8CharLength(text, i);
      if (length == 0) {
        out += kReplacementUtf8;
        ++i;
      } else {
        out.append(text.substr(i, length));
        i += length;
      }
      continue;
    }
    if (!in_string) {
      in_string = byte == '"';
      out += text[i++];
      continue;
    }
    if (byte == '"') {
      in_string = false;
      out += text[i++];
      continue;
    }
    if (byte != '\\') {
      out += text[i++];
      continue;
    }
    // An escape: only \u of half a pair needs mending; the rest goes as it is.
    if (i + 1 >= text.size() || text[i + 1] != 'u') {
      out.append(text.substr(i, 2));
      i += 2;
      continue;
    }
    const std::optional<std::uint32_t> unit = HexUnit(text, i + 2);
    if (!unit || (!IsHigh(*unit) && !IsLow(*unit))) {
      out.append(text.substr(i, 2));
      i += 2;
      continue;
    }
    if (IsHigh(*unit) && i + 8 <= text.size() && text.substr(i + 6, 2) == "\\u") {
      const std::optional<std::uint32_t> second = HexUnit(text, i + 8);
      if (second && IsLow(*second)) {
        out.append(text.substr(i, 12));
        i += 12;
        continue;
      }
    }
    out += kReplacementEscape;
    i += 6;
  }
  return out;
}

}  // namespace base
