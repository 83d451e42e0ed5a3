#include "base/ini_line.h"

namespace base::ini_line {

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

}  // namespace

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

namespace {

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

// Names compare like the profile functions: ASCII letters without case, every other byte exact
// (so Chinese names compare as they are written).
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

// "[name]" (blanks allowed around it and inside the brackets); anything after "]" is ignored.
std::optional<std::string> SectionHeaderName(std::string_view line) {
  const std::string_view t = Trim(line);
  if (t.empty() || t.front() != '[') return std::nullopt;
  const std::size_t close = t.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  return std::string(Trim(t.substr(1, close - 1)));
}

// "name=value": both trimmed, and one pair of matching enclosing quotes taken off the value.
std::optional<KeyValueView> SplitKeyLineView(std::string_view line) {
  const std::size_t eq = line.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  const std::string_view key = Trim(line.substr(0, eq));
  if (key.empty()) return std::nullopt;
  std::string_view value = Trim(line.substr(eq + 1));
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return KeyValueView{key, value};
}

std::optional<KeyValue> SplitKeyLine(std::string_view line) {
  const std::optional<KeyValueView> view = SplitKeyLineView(line);
  if (!view) return std::nullopt;
  return KeyValue{std::string(view->key), std::string(view->value)};
}

// A value (or name) must stay on its line: every CR LF, lone CR or lone LF becomes "<br/>".
std::string OneLine(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r') {
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out += "<br/>";
    } else if (c == '\n') {
      out += "<br/>";
    } else {
      out += c;
    }
  }
  return out;
}

std::string StoredValue(std::string_view value) {
  std::string line_value = OneLine(value);
  const std::optional<KeyValue> read = SplitKeyLine("k=" + line_value);
  if (read && read->value == line_value) return line_value;
  // The reading trims blanks and then takes off one pair of enclosing quotes; inside quotes
  // the blanks are no longer at an end, and the pair added is the pair taken off.
  return "\"" + line_value + "\"";
}

std::string NameKey(std::string_view name) {
  std::string key(name);
  for (char& c : key) c = AsciiLower(c);
  return key;
}

}  // namespace base::ini_line
