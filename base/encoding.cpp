/*
 * Converts between UTF-8, UTF-16 and code pages. UTF-8 and UTF-16 are handled by hand, with '?'
 * for each malformed byte or lone surrogate; GB18030, also used for GBK, and other code pages go
 * through iconv, whose descriptors each thread opens once and reuses. The Convert functions stop
 * their input at the first zero byte or zero unit, and any exception in them gives an empty
 * string.
 */
#include "base/encoding.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>

namespace base {
namespace {

constexpr std::string_view kEuroUtf8 = "\xE2\x82\xAC";

// Length of the well-formed UTF-8 character at `at`, or 0 when there is none; the value goes
// to `code_point`.
std::size_t DecodeUtf8At(std::string_view text, std::size_t at, char32_t& code_point) {
  const std::size_t length = Utf8CharLength(text, at);
  if (length == 0) return 0;
  // The mask keeps the lead byte's payload for each length; index 0 is never used, since a length
  // of 0 returns above. A 3-byte lead 0xE4 keeps 0xE4 & 0x0F = 4, and each continuation byte
  // shifts in 6 more bits.
  static constexpr unsigned char kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  char32_t value = static_cast<unsigned char>(text[at]) & kLeadBits[length];
  for (std::size_t i = 1; i < length; ++i)
    value = (value << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
  code_point = value;
  return length;
}

}  // namespace

void AppendUtf8(std::string& out, char32_t code_point) {
  if (code_point < 0x80) {
    out += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    // For 0xE9, which is under 0x800: 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
    out += static_cast<char>(0xC0 | (code_point >> 6));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    out += static_cast<char>(0xE0 | (code_point >> 12));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code_point >> 18));
    out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  }
}

std::string SanitizeUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = Utf8CharLength(text, at);
    if (length == 0) {
      // One '?' stands for each byte that starts no well-formed character, so the output has
      // exactly the input's length.
      out += '?';
      ++at;
    } else {
      out.append(text.substr(at, length));
      at += length;
    }
  }
  return out;
}

namespace {

// Opening a converter costs far more than a short conversion, and descriptors are not safe to
// share between threads, so each thread keeps its own.
class ConverterCache {
 public:
  ConverterCache() = default;
  ConverterCache(const ConverterCache&) = delete;
  ConverterCache& operator=(const ConverterCache&) = delete;
  ~ConverterCache() {
    // Runs when the owning thread ends, closing every descriptor that thread opened.
    for (auto& [names, descriptor] : descriptors_) iconv_close(descriptor);
  }

  // nullopt when glibc has no such converter.
  std::optional<iconv_t> Get(const std::string& to, const std::string& from) {
    auto key = std::make_pair(to, from);
    if (auto it = descriptors_.find(key); it != descriptors_.end()) return it->second;
    iconv_t descriptor = iconv_open(to.c_str(), from.c_str());
    // A failed open is not cached, so each later call for that pair tries to open it again.
    if (descriptor == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    descriptors_.emplace(std::move(key), descriptor);
    return descriptor;
  }

 private:
  std::map<std::pair<std::string, std::string>, iconv_t> descriptors_;
};

// What to do with input the converter refuses: how many bytes to skip and what to write in the
// target encoding instead.
struct Substitute {
  std::size_t skip = 1;
  std::string_view replacement = "?";
};

template <typename OnRefused>
std::optional<std::string> ConvertWithIconv(const std::string& to, const std::string& from,
                                            std::string_view input, OnRefused on_refused) {
  thread_local ConverterCache cache;
  const std::optional<iconv_t> descriptor = cache.Get(to, from);
  if (!descriptor) return std::nullopt;
  // A cached descriptor may still hold shift state from this thread's last conversion; this call
  // resets it.
  iconv(*descriptor, nullptr, nullptr, nullptr, nullptr);

  std::string out;
  // Room for four output bytes per input byte plus 16; a pass that still runs out ends with E2BIG,
  // and the loop starts another from where the input stopped.
  std::string buffer(input.size() * 4 + 16, '\0');
  std::size_t at = 0;
  while (at < input.size()) {
    char* in_pointer = const_cast<char*>(input.data() + at);
    std::size_t in_left = input.size() - at;
    char* out_pointer = buffer.data();
    std::size_t out_left = buffer.size();
    const std::size_t result = iconv(*descriptor, &in_pointer, &in_left, &out_pointer, &out_left);
    // errno is read at once, before the append below can change it.
    const int error = errno;
    out.append(buffer.data(), buffer.size() - out_left);
    // Whatever iconv consumed counts as done, even when it then stopped with an error.
    at = input.size() - in_left;
    if (result != static_cast<std::size_t>(-1)) break;
    if (error == E2BIG) continue;
    // EILSEQ or EINVAL (a character cut off by the end): substitute and go on.
    iconv(*descriptor, nullptr, nullptr, nullptr, nullptr);
    const Substitute substitute = on_refused(input.substr(at));
    out.append(substitute.replacement);
    at += substitute.skip;
  }
  return out;
}

// iconv names of the code pages the file formats use.
std::string IconvName(int code_page) {
  switch (code_page) {
    case kCodePageProgram:
    case kCodePageUtf8:
      return "UTF-8";
    case kCodePageGbk:
    case kCodePageGb18030:
      return "GB18030";
    default:
      // Any other code page is passed by its number, so 1252 gives "CP1252"; iconv_open then
      // decides whether it exists.
      return "CP" + std::to_string(code_page);
  }
}

// Bytes in the code page to UTF-8; nullopt for a code page glibc does not know.
std::optional<std::string> DecodeCodePage(std::string_view bytes, int code_page) {
  const std::string name = IconvName(code_page);
  // UTF-8 needs no conversion: only bad bytes are replaced.
  if (name == "UTF-8") return SanitizeUtf8(bytes);
  if (name == "GB18030") return Gb18030ToUtf8(bytes);
  return ConvertWithIconv("UTF-8", name, bytes, [](std::string_view) { return Substitute{}; });
}

// Substitutes a whole character that the target lacks, or one stray byte.
Substitute SkipUtf8Character(std::string_view rest) {
  char32_t code_point = 0;
  const std::size_t length = DecodeUtf8At(rest, 0, code_point);
  // Skipping the whole character writes one '?' for it, not one per byte; a byte that starts no
  // character is skipped alone.
  return Substitute{length == 0 ? 1 : length, "?"};
}

std::optional<std::string> EncodeCodePage(std::string_view utf8, int code_page) {
  const std::string name = IconvName(code_page);
  if (name == "UTF-8") return SanitizeUtf8(utf8);
  if (name == "GB18030") return Utf8ToGb18030(utf8);
  // Sanitizing first means iconv sees only well-formed UTF-8, so whatever it refuses is a
  // character the code page lacks.
  return ConvertWithIconv(name, "UTF-8", SanitizeUtf8(utf8), SkipUtf8Character);
}

std::string_view UpToZeroByte(std::string_view text) { return text.substr(0, text.find('\0')); }

// UTF-16LE bytes up to the first zero code unit.
std::string_view UpToZeroUnit(std::string_view utf16le) {
  for (std::size_t at = 0; at + 1 < utf16le.size(); at += 2) {
    // Only whole 2-byte units at even offsets are checked, so a single zero byte inside a unit
    // does not end the text.
    if (utf16le[at] == '\0' && utf16le[at + 1] == '\0') return utf16le.substr(0, at);
  }
  return utf16le;
}

}  // namespace

std::string Gb18030ToUtf8(std::string_view gb18030) {
  try {
    std::optional<std::string> out =
        ConvertWithIconv("UTF-8", "GB18030", gb18030, [](std::string_view rest) {
          // A lone 0x80 byte becomes kEuroUtf8; every other refused byte becomes one '?'.
          if (static_cast<unsigned char>(rest.front()) == 0x80) return Substitute{1, kEuroUtf8};
          return Substitute{};
        });
    return out ? std::move(*out) : std::string();
  } catch (...) {
    return {};
  }
}

std::string Utf8ToGb18030(std::string_view utf8) {
  try {
    std::optional<std::string> out = ConvertWithIconv("GB18030", "UTF-8", utf8, SkipUtf8Character);
    return out ? std::move(*out) : std::string();
  } catch (...) {
    return {};
  }
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size() * 3);
  for (std::size_t at = 0; at < utf16.size(); ++at) {
    const char16_t unit = utf16[at];
    // A high surrogate followed by a low one is one code point: 0xD801 0xDC37 gives 0x10000 + (1
    // << 10) + 0x37 = 0x10437.
    if (unit >= 0xD800 && unit <= 0xDBFF && at + 1 < utf16.size() && utf16[at + 1] >= 0xDC00 &&
        utf16[at + 1] <= 0xDFFF) {
      AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
                          (static_cast<char32_t>(utf16[at + 1]) - 0xDC00));
      ++at;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      // A surrogate without its partner becomes '?'.
      out += '?';
    } else {
      AppendUtf8(out, unit);
    }
  }
  return out;
}

std::string Utf16LeToUtf8(std::string_view utf16le) {
  std::u16string units;
  units.reserve(utf16le.size() / 2);
  // Bytes pair up little-endian; an odd last byte is dropped.
  for (std::size_t at = 0; at + 1 < utf16le.size(); at += 2) {
    units += static_cast<char16_t>(static_cast<unsigned char>(utf16le[at]) |
                                   (static_cast<unsigned char>(utf16le[at + 1]) << 8));
  }
  return Utf16ToUtf8(units);
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  for (std::size_t at = 0; at < utf8.size();) {
    // Starts as '?' because DecodeUtf8At leaves it untouched for a bad byte; that byte is then
    // skipped alone and written as '?'.
    char32_t code_point = '?';
    const std::size_t length = DecodeUtf8At(utf8, at, code_point);
    at += length == 0 ? 1 : length;
    // Past the 16-bit range a code point becomes a surrogate pair, the reverse of the step in
    // Utf16ToUtf8.
    if (code_point >= 0x10000) {
      out += static_cast<char16_t>(0xD800 + ((code_point - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((code_point - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(code_point);
    }
  }
  return out;
}

std::string Utf8ToUtf16Le(std::string_view utf8) {
  std::string out;
  for (const char16_t unit : Utf8ToUtf16(utf8)) {
    out += static_cast<char>(unit & 0xFF);
    out += static_cast<char>(unit >> 8);
  }
  return out;
}

std::string ConvertMultiByteToUnicode(std::string_view text, int code_page) {
  try {
    const std::optional<std::string> utf8 = DecodeCodePage(UpToZeroByte(text), code_page);
    if (!utf8) return {};
    // Two zero bytes end the UTF-16LE text as one zero unit.
    return Utf8ToUtf16Le(*utf8) + std::string(2, '\0');
  } catch (...) {
    return {};
  }
}

std::string ConvertUnicodeToMultiByte(std::string_view utf16le, int code_page) {
  try {
    // An unknown code page gives an empty string.
    return EncodeCodePage(Utf16LeToUtf8(UpToZeroUnit(utf16le)), code_page).value_or("");
  } catch (...) {
    return {};
  }
}

std::string ConvertGbkToUtf8(std::string_view gbk_text) {
  return Gb18030ToUtf8(UpToZeroByte(gbk_text));
}

std::string ConvertUtf8ToGbk(std::string_view utf8_text) {
  return Utf8ToGb18030(UpToZeroByte(utf8_text));
}

std::string ConvertUtf8BytesToGbk(std::string_view utf8_bytes) {
  return Utf8ToGb18030(UpToZeroByte(utf8_bytes));
}

std::string ConvertUtf16ToGbk(std::string_view utf16le_bytes) {
  try {
    // Utf16LeToUtf8 runs outside Utf8ToGb18030's own try, so this call needs a try of its own.
    return Utf8ToGb18030(Utf16LeToUtf8(UpToZeroUnit(utf16le_bytes)));
  } catch (...) {
    return {};
  }
}

}  // namespace base
