#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace base {

// One INI file held in memory, with the behaviour of the Windows profile functions: section and
// key names compare without regard to ASCII case, the first of two equal keys wins, blanks
// around names and values are dropped on read and one pair of enclosing quotes is stripped from
// a value on read. Lines that are not `name=value` or `[section]` are kept as they stand.
// Text is UTF-8; on disk it is GB18030 with CR LF line ends.
class IniDocument {
 public:
  [[nodiscard]] static IniDocument Parse(std::string_view utf8_text);
  [[nodiscard]] std::string Serialize() const;  // CR LF after every line

  [[nodiscard]] bool HasKey(std::string_view section, std::string_view key) const;
  [[nodiscard]] std::string Get(std::string_view section, std::string_view key,
                                std::string_view fallback = "") const;
  // Rewrites an existing key in place; a new key goes at the end of its section, a new section
  // at the end of the file. A CR or LF inside the value is written as "<br/>" so that the value
  // stays on one line.
  void Set(std::string_view section, std::string_view key, std::string_view value);
  void RemoveKey(std::string_view section, std::string_view key);
  void RemoveSection(std::string_view section);
  [[nodiscard]] std::vector<std::string> SectionNames() const;
  // The keys of a section in file order (first spelling of each).
  [[nodiscard]] std::vector<std::string> KeyNames(std::string_view section) const;

 private:
  struct Line {
    std::string text;     // the line as it stands in the file
    std::string section;  // the section it belongs to ("" before the first)
    std::string key;      // "" for a line that holds no key
    std::string value;
  };
  std::vector<Line> lines_;
};

// Reads a whole INI file; an empty document when the file is missing or unreadable.
[[nodiscard]] IniDocument ReadIniFile(const std::filesystem::path& path);
// Writes the whole document atomically under the file's lock.
bool WriteIniFile(const std::filesystem::path& path, const IniDocument& document);
// Read, change and write back in one step under the file's lock; false when the write failed.
bool UpdateIniFile(const std::filesystem::path& path,
                   const std::function<void(IniDocument&)>& change);

// As UpdateIniFile for a file that holds secrets: written with mode 0600 whatever mode it had.
// `change` returns whether the document needs writing; nothing is written when it returns false.
bool UpdatePrivateIniFile(const std::filesystem::path& path,
                          const std::function<bool(IniDocument&)>& change);

// The profile functions: one value read, one value written (read-modify-write under the lock).
[[nodiscard]] std::string ReadIniValue(const std::filesystem::path& path, std::string_view section,
                                       std::string_view key, std::string_view fallback = "");
bool WriteIniValue(const std::filesystem::path& path, std::string_view section,
                   std::string_view key, std::string_view value);

}  // namespace base
