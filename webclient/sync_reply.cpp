#include "webclient/sync_reply.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/encoding.h"
#include "base/json_object.h"
#include "webclient/session.h"

namespace webclient {
namespace {

// Deeper nesting than this is left to the JsonObject.
constexpr int kMaxDepth = 256;
// Integers of up to 18 digits print as written; longer ones are left to the JsonObject.
constexpr std::size_t kMaxIntegerDigits = 18;
// Whole numbers this long are finite as doubles (the largest double has 309 digits).
constexpr std::size_t kSurelyFiniteDigits = 300;

// Bytes that end a plain run inside a string: the quote, the backslash, control characters
// and every byte of a multi-byte UTF-8 sequence.
constexpr std::array<bool, 256> kStringStops = [] {
  std::array<bool, 256> stops{};
  for (int c = 0; c < 256; ++c) stops[c] = c == '"' || c == '\\' || c < 0x20 || c >= 0x80;
  return stops;
}();

// The blanks JSON allows between tokens.
constexpr std::array<bool, 256> kBlanks = [] {
  std::array<bool, 256> blanks{};
  for (const char c : {' ', '\n', '\r', '\t'}) blanks[static_cast<unsigned char>(c)] = true;
  return blanks;
}();

// The members of a message the loop takes, by the index MessageField gives.
constexpr std::array<std::string ReceivedMessage::*, 6> kMessageFields = {
    &ReceivedMessage::FromUserName, &ReceivedMessage::ToUserName, &ReceivedMessage::MsgType,
    &ReceivedMessage::Content,      &ReceivedMessage::CreateTime, &ReceivedMessage::MsgId};

// The index in kMessageFields of a member name, or -1; a message has some thirty members and
// most are told apart by their length alone.
int MessageField(std::string_view name) {
  switch (name.size()) {
    case 5:
      return name == "MsgId" ? 5 : -1;
    case 7:
      return name == "MsgType" ? 2 : name == "Content" ? 3 : -1;
    case 10:
      return name == "ToUserName" ? 1 : name == "CreateTime" ? 4 : -1;
    case 12:
      return name == "FromUserName" ? 0 : -1;
    default:
      return -1;
  }
}

// A strict JSON reader (RFC 8259, strings checked as UTF-8 as the JSON library checks them)
// that decodes only the strings asked for. Each step takes the position of what it reads and
// gives the position after it, or nullptr when the text is not JSON or not of the form the
// quick way vouches for; the caller then falls back. Positions travel as values, so the
// compiler keeps them in registers: this reader sees every byte of every reply.
class QuickReader {
 public:
  explicit QuickReader(std::string_view text)
      : begin_(text.data()), end_(text.data() + text.size()) {}

  bool Document(SyncReplyData& data) {
    data.sync_key.clear();
    // The JSON library skips a byte-order mark; rather than copy that rule, leave it to it.
    if (end_ - begin_ >= 3 && std::memcmp(begin_, "\xEF\xBB\xBF", 3) == 0) return false;
    const char* p = Blanks(begin_);
    if (p >= end_ || *p != '{') return false;
    bool have_list = false, have_keys = false;
    p = Object(p, [&](std::string_view key, const char* value) -> const char* {
      if (key == "AddMsgList") {
        if (have_list) return nullptr;
        have_list = true;
        return Messages(value, data.messages);
      }
      if (key == "SyncKey") {
        if (have_keys) return nullptr;
        have_keys = true;
        return SyncKeys(value, data.sync_key);
      }
      return SkipValue(value, 1);
    });
    return p != nullptr && have_list && Blanks(p) == end_;
  }

 private:
  [[gnu::always_inline]] [[nodiscard]] const char* Blanks(const char* p) const {
    while (p < end_ && kBlanks[static_cast<unsigned char>(*p)]) ++p;
    return p;
  }

  // The object whose opening brace is at p: each member's name and the position of its value go
  // to `member`, which gives the position after the value.
  template <typename OnMember>
  const char* Object(const char* p, OnMember&& member) {
    p = Blanks(p + 1);
    if (p < end_ && *p == '}') return p + 1;
    for (;;) {
      std::string_view key;
      p = Key(p, key);
      if (p == nullptr || (p = member(key, p)) == nullptr) return nullptr;
      p = Blanks(p);
      if (p >= end_) return nullptr;
      if (*p == '}') return p + 1;
      if (*p != ',') return nullptr;
      p = Blanks(p + 1);
    }
  }
  // The array whose opening bracket is at p: the position of each element (after blanks) goes
  // to `element`, which gives the position after it.
  template <typename OnElement>
  const char* Array(const char* p, OnElement&& element) {
    p = Blanks(p + 1);
    if (p < end_ && *p == ']') return p + 1;
    for (;;) {
      if (p >= end_ || (p = element(p)) == nullptr) return nullptr;
      p = Blanks(p);
      if (p >= end_) return nullptr;
      if (*p == ']') return p + 1;
      if (*p != ',') return nullptr;
      p = Blanks(p + 1);
    }
  }
  // A member name at p and its colon; `key` views the text itself when the name holds no
  // escape, else its decoded form (valid until the next name).
  [[gnu::always_inline]] const char* Key(const char* p, std::string_view& key) {
    bool escaped = false;
    const char* after = String<false>(p, nullptr, &escaped);
    if (after == nullptr) return nullptr;
    if (!escaped) {
      key = std::string_view(p + 1, static_cast<std::size_t>(after - p - 2));
    } else {
      decoded_key_.clear();
      String<true>(p, &decoded_key_, &escaped);
      key = decoded_key_;
    }
    after = Blanks(after);
    if (after >= end_ || *after != ':') return nullptr;
    return after + 1;
  }

  static int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }
  // Four hex digits at p.
  const char* Unit(const char* p, std::uint32_t& unit) const {
    if (end_ - p < 4) return nullptr;
    unit = 0;
    for (int i = 0; i < 4; ++i) {
      const int digit = Hex(*p++);
      if (digit < 0) return nullptr;
      unit = unit * 16 + static_cast<std::uint32_t>(digit);
    }
    return p;
  }
  // One UTF-8 character at p (a byte of 0x80 or more), as RFC 3629 allows it.
  [[nodiscard]] const char* Utf8Sequence(const char* p) const {
    const std::size_t length =
        base::Utf8CharLength(std::string_view(p, static_cast<std::size_t>(end_ - p)), 0);
    return length == 0 ? nullptr : p + length;
  }
  // The next byte from p on that needs a look of its own inside a string (see kStringStops),
  // found sixteen bytes at a time where the processor allows.
  [[nodiscard]] const char* PlainBytes(const char* p) const {
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i space = _mm_set1_epi8(0x20);
    while (end_ - p >= 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      // A signed comparison: control characters and every byte from 0x80 are below a space.
      const __m128i stops =
          _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)),
                       _mm_cmplt_epi8(bytes, space));
      const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(stops));
      if (mask != 0) return p + std::countr_zero(mask);
      p += 16;
    }
#endif
    while (p < end_ && !kStringStops[static_cast<unsigned char>(*p)]) ++p;
    return p;
  }
  // The escape whose backslash is at p; its character is added to `out` when kDecode.
  template <bool kDecode>
  [[gnu::noinline]] const char* Escape(const char* p, std::string* out) const {
    if (++p >= end_) return nullptr;
    char plain = 0;
    switch (*p++) {
      case '"':
        plain = '"';
        break;
      case '\\':
        plain = '\\';
        break;
      case '/':
        plain = '/';
        break;
      case 'b':
        plain = '\b';
        break;
      case 'f':
        plain = '\f';
        break;
      case 'n':
        plain = '\n';
        break;
      case 'r':
        plain = '\r';
        break;
      case 't':
        plain = '\t';
        break;
      case 'u': {
        std::uint32_t unit = 0;
        if ((p = Unit(p, unit)) == nullptr) return nullptr;
        if (unit >= 0xDC00 && unit <= 0xDFFF) return nullptr;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
          std::uint32_t second = 0;
          if (end_ - p < 2 || p[0] != '\\' || p[1] != 'u') return nullptr;
          if ((p = Unit(p + 2, second)) == nullptr || second < 0xDC00 || second > 0xDFFF)
            return nullptr;
          unit = 0x10000 + ((unit - 0xD800) << 10) + (second - 0xDC00);
        }
        if constexpr (kDecode) base::AppendUtf8(*out, unit);
        return p;
      }
      default:
        return nullptr;
    }
    if constexpr (kDecode) *out += plain;
    return p;
  }
  // The string whose opening quote is at p; decoded into `out` when kDecode; `escaped` is set
  // when it holds an escape. Text without escapes, plain or UTF-8, is copied in one piece.
  template <bool kDecode>
  [[gnu::always_inline]] const char* String(const char* p, std::string* out, bool* escaped) const {
    if (p >= end_ || *p != '"') return nullptr;
    const char* run = ++p;
    for (;;) {
      p = PlainBytes(p);
      if (p >= end_) return nullptr;
      const unsigned char c = static_cast<unsigned char>(*p);
      if (c == '"') {
        if constexpr (kDecode) out->append(run, p);
        return p + 1;
      }
      if (c >= 0x80) {
        // Text in other scripts comes in long runs of such sequences.
        do {
          if ((p = Utf8Sequence(p)) == nullptr) return nullptr;
        } while (p < end_ && static_cast<unsigned char>(*p) >= 0x80);
        continue;
      }
      if (c < 0x20) return nullptr;
      *escaped = true;
      if constexpr (kDecode) out->append(run, p);
      if ((p = Escape<kDecode>(p, out)) == nullptr) return nullptr;
      run = p;
    }
  }
  // The number at p; `integer` tells whether it is a plain non-negative integer that prints as
  // written.
  [[gnu::always_inline]] const char* Number(const char* p, bool* integer) const {
    const char* const start = p;
    const auto digit = [&] { return p < end_ && *p >= '0' && *p <= '9'; };
    const auto digits = [&] {
      while (digit()) ++p;
    };
    bool plain = true;  // no sign, no fraction, no exponent
    bool whole = true;  // no fraction, no exponent
    if (p < end_ && *p == '-') {
      ++p;
      plain = false;
    }
    if (!digit()) return nullptr;
    if (*p == '0') {
      ++p;
    } else {
      digits();
    }
    if (p < end_ && *p == '.') {
      ++p;
      plain = whole = false;
      if (!digit()) return nullptr;
      digits();
    }
    if (p < end_ && (*p == 'e' || *p == 'E')) {
      ++p;
      plain = whole = false;
      if (p < end_ && (*p == '+' || *p == '-')) ++p;
      if (!digit()) return nullptr;
      digits();
    }
    const auto length = static_cast<std::size_t>(p - start);
    *integer = plain && length <= kMaxIntegerDigits;
    // A whole number of this many digits is finite even as a double (a message id has 19).
    if (!(whole && length <= kSurelyFiniteDigits) && !FiniteDouble(start, p)) return nullptr;
    return p;
  }
  // The JSON library reads any number but a short plain integer as a double and refuses one out
  // of range.
  [[gnu::noinline]] static bool FiniteDouble(const char* begin, const char* end) {
    double value = 0;
    const auto [stop, error] = std::from_chars(begin, end, value);
    return error == std::errc() && stop == end && std::isfinite(value);
  }
  const char* Word(const char* p, std::string_view word) const {
    if (static_cast<std::size_t>(end_ - p) < word.size() ||
        std::memcmp(p, word.data(), word.size()) != 0)
      return nullptr;
    return p + word.size();
  }
  // Passes over a value. Strings and numbers, nearly every value of a reply, take no call.
  [[gnu::always_inline]] const char* SkipValue(const char* p, int depth) {
    p = Blanks(p);
    if (p >= end_) return nullptr;
    if (*p == '"') {
      bool escaped = false;
      return String<false>(p, nullptr, &escaped);
    }
    if ((*p >= '0' && *p <= '9') || *p == '-') {
      bool integer = false;
      return Number(p, &integer);
    }
    return SkipOther(p, depth);
  }
  // Objects, arrays and the three words.
  [[gnu::noinline]] const char* SkipOther(const char* p, int depth) {
    if (depth > kMaxDepth) return nullptr;
    switch (*p) {
      case '{':
        return Object(
            p, [&](std::string_view, const char* value) { return SkipValue(value, depth + 1); });
      case '[':
        return Array(p, [&](const char* element) { return SkipValue(element, depth + 1); });
      case 't':
        return Word(p, "true");
      case 'f':
        return Word(p, "false");
      case 'n':
        return Word(p, "null");
      default:
        return nullptr;
    }
  }
  // A member value read as a text the way JsonObject::GetText gives it, for the kinds the quick
  // way vouches for: a string, a plain integer, null.
  const char* TextValue(const char* p, std::string& out) const {
    p = Blanks(p);
    if (p >= end_) return nullptr;
    if (*p == '"') {
      bool escaped = false;
      return String<true>(p, &out, &escaped);
    }
    if (*p == 'n') return Word(p, "null");
    bool integer = false;
    const char* after = Number(p, &integer);
    if (after == nullptr || !integer) return nullptr;
    out.assign(p, after);
    return after;
  }

  // The messages go over those the array holds already, which keeps their texts' storage.
  const char* Messages(const char* p, std::vector<ReceivedMessage>& messages) {
    p = Blanks(p);
    if (p >= end_ || *p != '[') return nullptr;
    std::size_t count = 0;
    p = Array(p, [&](const char* element) -> const char* {
      if (*element != '{') return nullptr;
      if (count == messages.size()) messages.emplace_back();
      ReceivedMessage& message = messages[count++];
      for (std::string ReceivedMessage::*member : kMessageFields) (message.*member).clear();
      return Message(element, message);
    });
    messages.resize(count);
    return p;
  }
  const char* Message(const char* p, ReceivedMessage& message) {
    unsigned seen = 0;
    return Object(p, [&](std::string_view key, const char* value) -> const char* {
      const int field = MessageField(key);
      if (field < 0) return SkipValue(value, 3);
      if (seen & (1u << field)) return nullptr;
      seen |= 1u << field;
      return TextValue(value, message.*kMessageFields[static_cast<std::size_t>(field)]);
    });
  }
  const char* SyncKeys(const char* p, std::string& keys) {
    p = Blanks(p);
    if (const char* after = Word(p, "null")) return after;
    if (p >= end_ || *p != '{') return nullptr;
    bool have_list = false;
    return Object(p, [&](std::string_view key, const char* value) -> const char* {
      if (key != "List") return SkipValue(value, 2);
      if (have_list) return nullptr;
      have_list = true;
      return SyncKeyList(value, keys);
    });
  }
  const char* SyncKeyList(const char* p, std::string& keys) {
    p = Blanks(p);
    if (const char* after = Word(p, "null")) return after;
    if (p >= end_ || *p != '[') return nullptr;
    return Array(p, [&](const char* element) -> const char* {
      if (*element != '{') return nullptr;
      std::string key, value;
      bool have_key = false, have_value = false;
      const char* after =
          Object(element, [&](std::string_view name, const char* at) -> const char* {
            if (name != "Key" && name != "Val") return SkipValue(at, 4);
            bool& have = name == "Key" ? have_key : have_value;
            if (have) return nullptr;
            have = true;
            return TextValue(at, name == "Key" ? key : value);
          });
      if (after == nullptr) return nullptr;
      if (!keys.empty()) keys += "|";
      keys += key + "_" + value;
      return after;
    });
  }

  const char* const begin_;
  const char* const end_;
  std::string decoded_key_;
};

bool ReadSyncReplyWithJsonObject(std::string_view reply, SyncReplyData& data) {
  base::JsonObject json;
  json.Parse(reply);
  const int count = json.GetCount("AddMsgList");
  if (count < 0 || json.GetType("AddMsgList") != base::JsonObject::kArray) {
    data.messages.clear();
    data.sync_key.clear();
    return false;
  }
  data.sync_key = SyncKeyText(json);
  data.messages.resize(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const std::string item = "AddMsgList[" + std::to_string(i) + "].";
    ReceivedMessage& message = data.messages[static_cast<std::size_t>(i)];
    message.FromUserName = json.GetText(item + "FromUserName");
    message.ToUserName = json.GetText(item + "ToUserName");
    message.MsgType = json.GetText(item + "MsgType");
    message.Content = json.GetText(item + "Content");
    message.CreateTime = json.GetText(item + "CreateTime");
    message.MsgId = json.GetText(item + "MsgId");
  }
  return true;
}

}  // namespace

bool ReadSyncReply(std::string_view reply, SyncReplyData& data) {
  if (QuickReader(reply).Document(data)) return true;
  return ReadSyncReplyWithJsonObject(reply, data);
}

std::optional<SyncReplyData> ReadSyncReply(std::string_view reply) {
  SyncReplyData data;
  if (!ReadSyncReply(reply, data)) return std::nullopt;
  return data;
}

std::optional<SyncReplyData> ReadSyncReplyQuickly(std::string_view reply) {
  SyncReplyData data;
  if (!QuickReader(reply).Document(data)) return std::nullopt;
  return data;
}

std::optional<SyncReplyData> ReadSyncReplyWithJsonObject(std::string_view reply) {
  SyncReplyData data;
  if (!ReadSyncReplyWithJsonObject(reply, data)) return std::nullopt;
  return data;
}

}  // namespace webclient
