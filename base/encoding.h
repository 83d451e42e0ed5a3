#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace base {

// Code page numbers as the file formats and the earlier versions of the program name them.
inline constexpr int kCodePageProgram = 0;  // the program's own text: UTF-8
inline constexpr int kCodePageGbk = 936;    // read and written as GB18030
inline constexpr int kCodePageGb18030 = 54936;
inline constexpr int kCodePageUtf8 = 65001;

// The codec. Every text inside the program is UTF-8; the files the program shares with its
// earlier versions are GB18030, which is byte-identical to GBK for every GBK character and also
// holds what GBK lacks (emoji). Nothing is cut at a zero byte here.
//
// Bytes that are no GB18030 character become "?", except a lone 0x80, which GBK writers use
// for the euro sign.
[[nodiscard]] std::string Gb18030ToUtf8(std::string_view gb18030);
// Bytes that are no UTF-8 character (and surrogates) become "?".
[[nodiscard]] std::string Utf8ToGb18030(std::string_view utf8);

// UTF-16 as little-endian bytes, without any closing zero. Unpaired surrogates become "?"; an odd
// last byte is dropped.
[[nodiscard]] std::string Utf16LeToUtf8(std::string_view utf16le);
[[nodiscard]] std::string Utf8ToUtf16Le(std::string_view utf8);
[[nodiscard]] std::string Utf16ToUtf8(std::u16string_view utf16);
// Stray bytes become "?".
[[nodiscard]] std::u16string Utf8ToUtf16(std::string_view utf8);

// The length of the well-formed UTF-8 character that begins at `at` (RFC 3629: no overlong
// forms, surrogates or values past U+10FFFF), or 0 when none does. Inline: readers of whole
// web replies call it for every character of other scripts.
[[nodiscard]] inline std::size_t Utf8CharLength(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const unsigned lead = byte(0);
  if (lead < 0x80) return 1;
  unsigned low = 0x80, high = 0xBF;  // the range of the second byte
  std::size_t length = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (text.size() - at < length || byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i)
    if ((byte(i) & 0xC0) != 0x80) return 0;
  return length;
}
// Appends the UTF-8 form of a code point.
void AppendUtf8(std::string& out, char32_t code_point);
// The text with every byte that begins no UTF-8 character replaced by "?": well-formed, and
// every offset where it was.
[[nodiscard]] std::string SanitizeUtf8(std::string_view text);

// The conversion helpers at the file boundary. "GBK" bytes are GB18030 bytes; "text" is cut at
// its first zero byte (or zero character), as the earlier file formats were. Program text
// arriving from the web interface is already UTF-8 and goes through none of these.

// The text in the code page as UTF-16LE bytes with a closing zero character. Code page 0 is the
// program's own UTF-8; an unknown code page gives an empty result.
[[nodiscard]] std::string ConvertMultiByteToUnicode(std::string_view text, int code_page);
// UTF-16LE bytes to the code page, up to the first zero character; characters the code page
// lacks become "?".
[[nodiscard]] std::string ConvertUnicodeToMultiByte(std::string_view utf16le, int code_page);
[[nodiscard]] std::string ConvertGbkToUtf8(std::string_view gbk_text);
[[nodiscard]] std::string ConvertUtf8ToGbk(std::string_view utf8_text);
// The same for a byte set that may hold zero bytes: the result ends at the first one.
[[nodiscard]] std::string ConvertUtf8BytesToGbk(std::string_view utf8_bytes);
[[nodiscard]] std::string ConvertUtf16ToGbk(std::string_view utf16le_bytes);

}  // namespace base
