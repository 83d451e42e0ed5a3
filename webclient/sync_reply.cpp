#include "webclient/sync_reply.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "base/json_object.h"
#include "webclient/session.h"

namespace webclient {
namespace {

// Deeper nesting than this is left to the JsonObject.
constexpr int kMaxDepth = 256;
// Integers of up to 18 digits print as written; longer ones are left to the JsonObject.
constexpr std::size_t kMaxIntegerDigits = 18;

// Bytes that end a plain run inside a string: the quote, the backslash, control characters
// and every byte of a multi-byte UTF-8 sequence.
constexpr std::array<bool, 256> kStringStops = [] {
  std::array<bool, 256> stops{};
  for (int c = 0; c < 256; ++c) stops[c] = c == '"' || c == '\\' || c < 0x20 || c >= 0x80;
  return stops;
}();

// A strict JSON reader (RFC 8259, strings checked as UTF-8 as the JSON library checks them)
// that decodes only the strings asked for. Every method returns false when the text is not
// JSON or not of the form the quick way vouches for; the caller then falls back.
class QuickReader {
 public:
  explicit QuickReader(std::string_view text) : text_(text) {}

  bool Document(SyncReplyData& data) {
    // The JSON library skips a byte-order mark; rather than copy that rule, leave it to it.
    if (text_.substr(0, 3) == "\xEF\xBB\xBF") return false;
    bool have_list = false, have_keys = false;
    if (!Begin('{')) return false;
    if (!Peek('}')) {
      do {
        if (!Key()) return false;
        if (key_ == "AddMsgList") {
          if (have_list || !Messages(data.messages)) return false;
          have_list = true;
        } else if (key_ == "SyncKey") {
          if (have_keys || !SyncKeys(data.sync_key)) return false;
          have_keys = true;
        } else if (!SkipValue(1)) {
          return false;
        }
      } while (Next('}'));
      if (failed_) return false;
    }
    Blanks();
    return have_list && pos_ == text_.size();
  }

 private:
  void Blanks() {
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c != ' ' && c != '\n' && c != '\r' && c != '\t') return;
      ++pos_;
    }
  }
  bool Begin(char open) {
    Blanks();
    if (pos_ >= text_.size() || text_[pos_] != open) return false;
    ++pos_;
    return true;
  }
  // True (and consumed) when the closing character is next.
  bool Peek(char close) {
    Blanks();
    if (pos_ < text_.size() && text_[pos_] == close) {
      ++pos_;
      return true;
    }
    return false;
  }
  // After a member or element: true on ",", false on the closing character (or a fault, which
  // sets failed_).
  bool Next(char close) {
    Blanks();
    if (pos_ < text_.size()) {
      const char c = text_[pos_++];
      if (c == ',') return true;
      if (c == close) return false;
    }
    failed_ = true;
    return false;
  }
  // The member name at the cursor into key_: a view of the text itself when it holds no escape,
  // else its decoded form.
  bool Key() {
    Blanks();
    const std::size_t start = pos_;
    escaped_ = false;
    if (!String(nullptr)) return false;
    key_ = text_.substr(start + 1, pos_ - start - 2);
    if (escaped_) {
      pos_ = start;
      decoded_key_.clear();
      if (!String(&decoded_key_)) return false;
      key_ = decoded_key_;
    }
    Blanks();
    if (pos_ >= text_.size() || text_[pos_] != ':') return false;
    ++pos_;
    return true;
  }

  static int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }
  bool Unit(std::uint32_t& unit) {
    if (pos_ + 4 > text_.size()) return false;
    unit = 0;
    for (int i = 0; i < 4; ++i) {
      const int digit = Hex(text_[pos_++]);
      if (digit < 0) return false;
      unit = unit * 16 + static_cast<std::uint32_t>(digit);
    }
    return true;
  }
  static void PutUtf8(std::uint32_t code, std::string& out) {
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  // One UTF-8 sequence starting at pos_ (a byte of 0x80 or more), as RFC 3629 allows it.
  bool Utf8Sequence() {
    const auto byte = [&](std::size_t at) {
      return at < text_.size() ? static_cast<unsigned char>(text_[at]) : 0u;
    };
    const unsigned lead = byte(pos_);
    unsigned low = 0x80, high = 0xBF;
    int tail = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
      tail = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      tail = 2;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      tail = 3;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    for (int i = 1; i <= tail; ++i) {
      const unsigned b = byte(pos_ + static_cast<std::size_t>(i));
      if (i == 1 ? (b < low || b > high) : (b < 0x80 || b > 0xBF)) return false;
    }
    pos_ += static_cast<std::size_t>(tail) + 1;
    return true;
  }
  // Moves over whole eight-byte words of a string that hold no byte needing a look of its own
  // (see kStringStops); the bulk of a long text goes by a word at a time.
  void SkipPlainWords() {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHighs = 0x8080808080808080ull;
    const auto has_zero_byte = [](std::uint64_t v) { return (v - kOnes) & ~v & kHighs; };
    while (pos_ + 8 <= text_.size()) {
      std::uint64_t word = 0;
      std::memcpy(&word, text_.data() + pos_, 8);
      const std::uint64_t stops = has_zero_byte(word ^ (kOnes * '"')) |
                                  has_zero_byte(word ^ (kOnes * '\\')) |
                                  ((word - kOnes * 0x20) & ~word & kHighs) | (word & kHighs);
      if (stops != 0) return;
      pos_ += 8;
    }
  }
  // A string at pos_ (after blanks); decoded into `out` when given.
  bool String(std::string* out) {
    if (pos_ >= text_.size() || text_[pos_] != '"') return false;
    ++pos_;
    for (;;) {
      // Plain ASCII runs are the bulk of a reply: copied in one go.
      const std::size_t start = pos_;
      SkipPlainWords();
      while (pos_ < text_.size() && !kStringStops[static_cast<unsigned char>(text_[pos_])]) ++pos_;
      if (out) out->append(text_.substr(start, pos_ - start));
      if (pos_ >= text_.size()) return false;
      const unsigned char c = static_cast<unsigned char>(text_[pos_]);
      if (c == '"') {
        ++pos_;
        return true;
      }
      if (c < 0x20) return false;
      if (c >= 0x80) {
        const std::size_t at = pos_;
        if (!Utf8Sequence()) return false;
        if (out) out->append(text_.substr(at, pos_ - at));
        continue;
      }
      // An escape.
      escaped_ = true;
      if (++pos_ >= text_.size()) return false;
      const char e = text_[pos_++];
      char plain = 0;
      switch (e) {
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
          if (!Unit(unit)) return false;
          if (unit >= 0xDC00 && unit <= 0xDFFF) return false;
          if (unit >= 0xD800 && unit <= 0xDBFF) {
            std::uint32_t second = 0;
            if (pos_ + 2 > text_.size() || text_[pos_] != '\\' || text_[pos_ + 1] != 'u')
              return false;
            pos_ += 2;
            if (!Unit(second) || second < 0xDC00 || second > 0xDFFF) return false;
            unit = 0x10000 + ((unit - 0xD800) << 10) + (second - 0xDC00);
          }
          if (out) PutUtf8(unit, *out);
          continue;
        }
        default:
          return false;
      }
      if (out) *out += plain;
    }
  }
  // A number at pos_; `integer` tells whether it is a plain non-negative integer that prints
  // as written.
  bool Number(std::string_view* literal, bool* integer) {
    const std::size_t start = pos_;
    const auto digit = [&] {
      return pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9';
    };
    bool plain = true;
    if (pos_ < text_.size() && text_[pos_] == '-') {
      ++pos_;
      plain = false;
    }
    if (!digit()) return false;
    if (text_[pos_] == '0') {
      ++pos_;
    } else {
      while (digit()) ++pos_;
    }
    if (pos_ < text_.size() && text_[pos_] == '.') {
      ++pos_;
      plain = false;
      if (!digit()) return false;
      while (digit()) ++pos_;
    }
    if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
      ++pos_;
      plain = false;
      if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
      if (!digit()) return false;
      while (digit()) ++pos_;
    }
    const std::string_view written = text_.substr(start, pos_ - start);
    if (literal) *literal = written;
    const bool short_integer = plain && written.size() <= kMaxIntegerDigits;
    if (integer) *integer = short_integer;
    // The JSON library reads any other number as a double and refuses one out of range.
    if (!short_integer) {
      double value = 0;
      const auto [end, error] =
          std::from_chars(written.data(), written.data() + written.size(), value);
      if (error != std::errc() || end != written.data() + written.size() || !std::isfinite(value))
        return false;
    }
    return true;
  }
  bool Word(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }
  bool SkipValue(int depth) {
    if (depth > kMaxDepth) return false;
    Blanks();
    if (pos_ >= text_.size()) return false;
    switch (text_[pos_]) {
      case '"':
        return String(nullptr);
      case '{':
        ++pos_;
        if (Peek('}')) return true;
        do {
          Blanks();
          if (!String(nullptr)) return false;
          Blanks();
          if (pos_ >= text_.size() || text_[pos_] != ':') return false;
          ++pos_;
          if (!SkipValue(depth + 1)) return false;
        } while (Next('}'));
        return !failed_;
      case '[':
        ++pos_;
        if (Peek(']')) return true;
        do {
          if (!SkipValue(depth + 1)) return false;
        } while (Next(']'));
        return !failed_;
      case 't':
        return Word("true");
      case 'f':
        return Word("false");
      case 'n':
        return Word("null");
      default:
        return Number(nullptr, nullptr);
    }
  }
  // A member value read as a text the way JsonObject::GetText gives it, for the kinds the quick
  // way vouches for: a string, a plain integer, null.
  bool TextValue(std::string& out) {
    Blanks();
    if (pos_ >= text_.size()) return false;
    const char c = text_[pos_];
    if (c == '"') return String(&out);
    if (c == 'n') return Word("null");
    std::string_view literal;
    bool integer = false;
    if (!Number(&literal, &integer) || !integer) return false;
    out.assign(literal);
    return true;
  }

  bool Messages(std::vector<ReceivedMessage>& messages) {
    if (!Begin('[')) return false;
    if (Peek(']')) return true;
    do {
      ReceivedMessage& message = messages.emplace_back();
      if (!Message(message)) return false;
    } while (Next(']'));
    return !failed_;
  }
  bool Message(ReceivedMessage& message) {
    if (!Begin('{')) return false;
    if (Peek('}')) return true;
    const std::array<std::pair<std::string_view, std::string ReceivedMessage::*>, 6> fields = {{
        {"FromUserName", &ReceivedMessage::FromUserName},
        {"ToUserName", &ReceivedMessage::ToUserName},
        {"MsgType", &ReceivedMessage::MsgType},
        {"Content", &ReceivedMessage::Content},
        {"CreateTime", &ReceivedMessage::CreateTime},
        {"MsgId", &ReceivedMessage::MsgId},
    }};
    unsigned seen = 0;
    do {
      if (!Key()) return false;
      std::size_t field = fields.size();
      // The six names are 5 to 12 bytes long; most members are passed over on their length.
      if (key_.size() >= 5 && key_.size() <= 12) {
        for (std::size_t i = 0; i < fields.size(); ++i)
          if (key_ == fields[i].first) field = i;
      }
      if (field == fields.size()) {
        if (!SkipValue(3)) return false;
        continue;
      }
      if (seen & (1u << field)) return false;
      seen |= 1u << field;
      if (!TextValue(message.*fields[field].second)) return false;
    } while (Next('}'));
    return !failed_;
  }
  bool SyncKeys(std::string& keys) {
    Blanks();
    if (Word("null")) return true;
    if (!Begin('{')) return false;
    if (Peek('}')) return true;
    bool have_list = false;
    do {
      if (!Key()) return false;
      if (key_ != "List") {
        if (!SkipValue(2)) return false;
        continue;
      }
      if (have_list || !SyncKeyList(keys)) return false;
      have_list = true;
    } while (Next('}'));
    return !failed_;
  }
  bool SyncKeyList(std::string& keys) {
    Blanks();
    if (Word("null")) return true;
    if (!Begin('[')) return false;
    if (Peek(']')) return true;
    do {
      if (!Begin('{')) return false;
      std::string key, value;
      bool have_key = false, have_value = false;
      if (!Peek('}')) {
        do {
          if (!Key()) return false;
          if (key_ == "Key" || key_ == "Val") {
            bool& have = key_ == "Key" ? have_key : have_value;
            if (have || !TextValue(key_ == "Key" ? key : value)) return false;
            have = true;
          } else if (!SkipValue(4)) {
            return false;
          }
        } while (Next('}'));
        if (failed_) return false;
      }
      if (!keys.empty()) keys += "|";
      keys += key + "_" + value;
    } while (Next(']'));
    return !failed_;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  bool failed_ = false;
  bool escaped_ = false;  // the last string held an escape
  std::string_view key_;
  std::string decoded_key_;
};

}  // namespace

std::optional<SyncReplyData> ReadSyncReplyQuickly(std::string_view reply) {
  SyncReplyData data;
  QuickReader reader(reply);
  if (!reader.Document(data)) return std::nullopt;
  return data;
}

std::optional<SyncReplyData> ReadSyncReplyWithJsonObject(std::string_view reply) {
  base::JsonObject json;
  json.Parse(reply);
  const int count = json.GetCount("AddMsgList");
  if (count < 0 || json.GetType("AddMsgList") != base::JsonObject::kArray) return std::nullopt;
  SyncReplyData data;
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
  return data;
}

std::optional<SyncReplyData> ReadSyncReply(std::string_view reply) {
  if (std::optional<SyncReplyData> quick = ReadSyncReplyQuickly(reply)) return quick;
  return ReadSyncReplyWithJsonObject(reply);
}

}  // namespace webclient
