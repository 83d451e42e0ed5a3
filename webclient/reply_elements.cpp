/*
 * Finds, by scanning characters rather than parsing, the array elements of one top-level member of
 * a JSON reply and the end of an enclosing object. A Scanner cursor skips blanks, single
 * characters and whole values. CutArrayElements walks the top-level members with it, skipping each
 * value until the wanted key, then records where each array element starts and ends as views into
 * the reply. EnclosingObjectEnd counts nesting on its own and tracks strings, so brackets inside
 * them do not count.
 */
#include "webclient/reply_elements.h"

#include <cstddef>

namespace webclient {
namespace {

// A cursor over JSON text that skips whole values without building them: the dispatch needs
// only where an element begins and ends.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  [[nodiscard]] std::size_t Position() const { return pos_; }
  [[nodiscard]] bool AtEnd() const { return pos_ >= text_.size(); }

  void SkipBlanks() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\n' ||
                                   text_[pos_] == '\r' || text_[pos_] == '\t'))
      ++pos_;
  }
  // Consumes the character when it is next (after blanks).
  bool Take(char c) {
    SkipBlanks();
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  [[nodiscard]] char Peek() {
    SkipBlanks();
    return pos_ < text_.size() ? text_[pos_] : '\0';
  }
  // A string at the cursor; its raw content (escapes as written) into `raw`.
  bool String(std::string_view* raw = nullptr) {
    if (!Take('"')) return false;
    const std::size_t start = pos_;
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == '\\') {
        // A backslash skips itself and the escaped character, so an escaped quote does not end the
        // string.
        pos_ += 2;
        continue;
      }
      if (c == '"') {
        if (raw) *raw = text_.substr(start, pos_ - start);
        ++pos_;
        return true;
      }
      ++pos_;
    }
    return false;
  }
  // Any value: strings, objects and arrays by their nesting, the rest up to the next delimiter.
  bool Value() {
    const char c = Peek();
    if (c == '"') return String();
    if (c == '{' || c == '[') {
      // Depth counts brackets from the opening one, and strings are skipped whole. For {"a":[1]},
      // depth is 2 at "[", and the scan returns just past the final "}".
      int depth = 0;
      while (pos_ < text_.size()) {
        const char d = text_[pos_];
        if (d == '"') {
          if (!String()) return false;
          continue;
        }
        ++pos_;
        if (d == '{' || d == '[') ++depth;
        if (d == '}' || d == ']') {
          if (--depth == 0) return true;
        }
      }
      return false;
    }
    // Numbers, true, false and null run to the next delimiter or blank; an empty run is no value.
    const std::size_t start = pos_;
    while (pos_ < text_.size()) {
      const char d = text_[pos_];
      if (d == ',' || d == '}' || d == ']' || d == ' ' || d == '\n' || d == '\r' || d == '\t')
        break;
      ++pos_;
    }
    return pos_ > start;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

std::vector<std::string_view> CutArrayElements(std::string_view reply, std::string_view member) {
  std::vector<std::string_view> elements;
  Scanner scan(reply);
  if (!scan.Take('{')) return elements;
  while (!scan.AtEnd()) {
    std::string_view key;
    if (!scan.String(&key) || !scan.Take(':')) return elements;
    if (key != member) {
      if (!scan.Value()) return elements;
      if (scan.Take(',')) continue;
      return elements;
    }
    if (!scan.Take('[')) return elements;
    // An empty array gives no elements.
    if (scan.Take(']')) return elements;
    for (;;) {
      // Blanks go first, so each element's view starts at its first character.
      scan.SkipBlanks();
      const std::size_t start = scan.Position();
      if (!scan.Value()) return elements;
      elements.push_back(reply.substr(start, scan.Position() - start));
      if (scan.Take(',')) continue;
      return elements;
    }
  }
  return elements;
}

std::size_t EnclosingObjectEnd(std::string_view text, std::size_t from) {
  int depth = 0;
  bool in_string = false;
  for (std::size_t i = from; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '{' || c == '[') {
      ++depth;
    } else if (c == '}' || c == ']') {
      // At depth 0 the bracket closes the object or array that holds `from`; only "}" counts as
      // found. In {"b":{}} from 1, the inner braces rise and fall, so the last "}" gives 8.
      if (depth == 0) return c == '}' ? i + 1 : std::string_view::npos;
      --depth;
    }
  }
  return std::string_view::npos;
}

}  // namespace webclient
