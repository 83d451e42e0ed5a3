/*
 * Works on JSON text without building a document. It writes a string the way the JSON library
 * would, checks nesting depth in one linear pass, and mends invalid UTF-8 bytes and unpaired
 * surrogate escapes inside strings. It also decodes a raw string piece found after a marker.
 * RepairJsonText serves both the second parse attempt in json_object.cpp and DecodeJsonStringText.
 * Character validity comes from Utf8CharLength, and a returned length of 0 is treated as a byte
 * that begins no character.
 */
#include "base/json_text.h"

#include <algorithm>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>

#include "base/encoding.h"

namespace base {
namespace {

// The replacement character as raw bytes, put where an invalid byte stood.
constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";
constexpr std::string_view kReplacementEscape = "\\uFFFD";

// Reads exactly four hex digits starting at `at`, in either case; nullopt when fewer than four
// bytes remain or one is no hex digit.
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

// The escape of a byte below 0x20 and of '"' and '\\'; empty for a byte written as it is.
std::string_view EscapeOf(unsigned char byte) {
  static constexpr std::string_view kControls[0x20] = {
      "\\u0000", "\\u0001", "\\u0002", "\\u0003", "\\u0004", "\\u0005", "\\u0006", "\\u0007",
      "\\b",     "\\t",     "\\n",     "\\u000b", "\\f",     "\\r",     "\\u000e", "\\u000f",
      "\\u0010", "\\u0011", "\\u0012", "\\u0013", "\\u0014", "\\u0015", "\\u0016", "\\u0017",
      "\\u0018", "\\u0019", "\\u001a", "\\u001b", "\\u001c", "\\u001d", "\\u001e", "\\u001f",
  };
  // The table is indexed by the byte itself, so byte 9 gives "\t".
  if (byte < 0x20) return kControls[byte];
  if (byte == '"') return "\\\"";
  if (byte == '\\') return "\\\\";
  return {};
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view text) {
  // Remembered so the fallback below can drop the opening quote and anything already escaped.
  const std::size_t start = out.size();
  out.reserve(start + text.size() + 2);
  out += '"';
  // Runs of bytes needing no escape, valid multi-byte characters included, are copied with one
  // append each.
  std::size_t plain = 0;  // the first byte not yet copied
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x80) {
      const std::size_t length = Utf8CharLength(text, i);
      if (length == 0) {
        // The library's replacement of a damaged sequence depends on how far its decoder got;
        // it writes such a text itself rather than this copying it approximately.
        out.resize(start);
        // The library writes the whole string, quotes included, with its own replacements.
        out += nlohmann::json(std::string(text))
                   .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        return;
      }
      i += length;
      continue;
    }
    const std::string_view escape = EscapeOf(byte);
    if (!escape.empty()) {
      out.append(text.substr(plain, i - plain));
      out += escape;
      plain = i + 1;
    }
    ++i;
  }
  // Copies the tail after the last escaped byte.
  out.append(text.substr(plain));
  out += '"';
}

std::string JsonString(std::string_view text) {
  std::string out;
  AppendJsonString(out, text);
  return out;
}

bool JsonNestingWithin(std::string_view text, int limit) {
  int depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      // Skips the escaped byte so that \" does not end the string.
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
    // Checked before the string state; a valid multi-byte sequence holds no quote or backslash
    // byte, so it cannot end a string.
    if (byte >= 0x80) {
      const std::size_t length = Utf8CharLength(text, i);
      if (length == 0) {
        out += kReplacementUtf8;
        // Only the first byte is replaced; the next is examined afresh.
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
      // Copied as a pair so an escaped quote does not close the string; at the end of the text
      // this copies the lone backslash and the loop ends.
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

std::string DecodeJsonStringText(std::string_view piece) {
  // With no backslash there is nothing to decode, and the piece is returned without repair.
  if (piece.find('\\') == std::string_view::npos) return std::string(piece);
  std::string quoted = "\"";
  quoted += RepairJsonText(piece);
  quoted += '"';
  const nlohmann::json decoded = nlohmann::json::parse(quoted, nullptr, false);
  // A piece holding a raw quote or control byte fails to parse and comes back undecoded.
  return decoded.is_string() ? decoded.get<std::string>() : std::string(piece);
}

std::string JsonStringAfter(std::string_view text, std::string_view marker) {
  const std::size_t found = text.find(marker);
  if (found == std::string_view::npos) return {};
  const std::size_t start = found + marker.size();
  std::size_t end = start;
  while (end < text.size() && text[end] != '"') end += text[end] == '\\' ? 2 : 1;
  return DecodeJsonStringText(text.substr(start, std::min(end, text.size()) - start));
}

}  // namespace base
