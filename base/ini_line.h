#pragma once

#include <optional>
#include <string>
#include <string_view>

// How the INI module reads and writes one line, for writers that keep a file as lines of their
// own (the member records) and must give the bytes the INI module would.
namespace base::ini_line {

// Blanks (space, tab, CR, LF, VT, FF) off both ends.
[[nodiscard]] std::string_view Trim(std::string_view s);
// ASCII letters without case, every other byte exact.
[[nodiscard]] bool SameName(std::string_view a, std::string_view b);
// The name of a "[name]" line; nullopt for any other line.
[[nodiscard]] std::optional<std::string> SectionHeaderName(std::string_view line);

struct KeyValue {
  std::string key;
  std::string value;
};
// "name=value": both trimmed, one pair of matching enclosing quotes taken off the value.
[[nodiscard]] std::optional<KeyValue> SplitKeyLine(std::string_view line);
// The same as views into the line.
struct KeyValueView {
  std::string_view key;
  std::string_view value;
};
[[nodiscard]] std::optional<KeyValueView> SplitKeyLineView(std::string_view line);
// Every CR LF, lone CR or lone LF as "<br/>", so that a value stays on its line.
[[nodiscard]] std::string OneLine(std::string_view text);
// The text that follows "name=" for a value: on one line (OneLine), and inside double quotes
// when the reading would otherwise change it (blanks at an end, enclosing quotes), so that it
// reads back as given.
[[nodiscard]] std::string StoredValue(std::string_view value);
// The name in ASCII lower case, under which names that compare the same meet.
[[nodiscard]] std::string NameKey(std::string_view name);

}  // namespace base::ini_line
