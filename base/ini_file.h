#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/ini_key_index.h"

namespace base {

// One INI file held in memory, with the behaviour of the Windows profile functions: section and
// key names compare without regard to ASCII case, the first of two equal keys wins, blanks
// around names and values are dropped on read and one pair of enclosing quotes is stripped from
// a value on read. Lines that are not `name=value` or `[section]` are kept as they stand.
// Text is UTF-8; on disk it is GB18030 with CR LF line ends.
//
// Sections and keys are found through an index, so reading or building a file of many keys
// costs time in proportion to its size.
class IniDocument {
 public:
  [[nodiscard]] static IniDocument Parse(std::string_view utf8_text);
  [[nodiscard]] std::string Serialize() const;  // CR LF after every line

  [[nodiscard]] bool HasKey(std::string_view section, std::string_view key) const;
  [[nodiscard]] std::string Get(std::string_view section, std::string_view key,
                                std::string_view fallback = "") const;
  // Rewrites an existing key in place; a new key goes at the end of its section, a new section
  // at the end of the file. A CR LF, lone CR or lone LF inside the value is written as "<br/>"
  // so that the value stays on one line; a value that the reading would change (blanks at an
  // end, enclosing quotes) is written inside double quotes, which the reading takes off again.
  // Refused, with nothing changed and false returned: a key or section name that would not read
  // back as itself ("=", "[", "]", CR, LF, blanks around it, an empty key) and any name or value
  // that is not UTF-8.
  bool Set(std::string_view section, std::string_view key, std::string_view value);
  void RemoveKey(std::string_view section, std::string_view key);
  void RemoveSection(std::string_view section);
  [[nodiscard]] std::vector<std::string> SectionNames() const;
  // The keys of a section in file order (first spelling of each).
  [[nodiscard]] std::vector<std::string> KeyNames(std::string_view section) const;

 private:
  struct Line {
    Line(std::string line_text, std::string line_section, bool is_header);
    // Sets the text and finds the key and value in it.
    void SetText(std::string line_text);
    [[nodiscard]] std::string_view key() const { return {text.data() + key_at, key_size}; }
    [[nodiscard]] std::string_view value() const { return {text.data() + value_at, value_size}; }

    std::string text;     // the line as it stands in the file
    std::string section;  // the section it belongs to ("" before the first)
    // Where the key and the value (as the reading gives them) lie in the text; key_size is 0 for
    // a line that holds no key. Kept as positions, not copies: large files hold many lines.
    std::size_t key_at = 0, key_size = 0, value_at = 0, value_size = 0;
    bool header = false;  // a "[section]" line
    bool first = false;   // the first line of its key in its section: the one the reading finds
  };
  // The lines in file order, kept in one vector and linked by position: a new line is stored
  // at the end and linked where it belongs. A position stays valid while lines are added, and a
  // file read or built in order is walked through memory in order.
  class LineList {
   public:
    using Pos = std::size_t;
    static constexpr Pos kEnd = static_cast<Pos>(-1);

    [[nodiscard]] Pos Begin() const { return head_; }
    [[nodiscard]] Pos Next(Pos at) const { return nodes_[at].next; }
    [[nodiscard]] Line& operator[](Pos at) { return nodes_[at].line; }
    [[nodiscard]] const Line& operator[](Pos at) const { return nodes_[at].line; }
    // `before` kEnd puts the line at the end.
    Pos InsertBefore(Pos before, Line line);
    Pos InsertAfter(Pos after, Line line) { return InsertBefore(Next(after), std::move(line)); }
    // Keeps the lines for which `keep` holds; every position changes.
    void Filter(const std::function<bool(const Line&)>& keep);

   private:
    struct Node {
      Line line;
      Pos previous;
      Pos next;
    };
    std::vector<Node> nodes_;
    Pos head_ = kEnd;
    Pos tail_ = kEnd;
  };
  using Pos = LineList::Pos;

  struct SectionIndex {
    // The first line of each key, which is the one the reading finds.
    IniKeyIndex keys;
    // Where a new key goes: the last non-blank line of the section's first block; none for the
    // keys above the first header when no "[]" line names them.
    std::optional<Pos> insert_after;
  };

  void RebuildIndex();
  [[nodiscard]] const Line* FindKey(std::string_view section, std::string_view key) const;

  LineList lines_;
  std::unordered_map<std::string, SectionIndex> sections_;  // by ASCII-lowered name
  std::optional<Pos> first_header_;
};

// Reads a whole INI file; an empty document when the file is missing or unreadable. A leading
// byte-order mark is read past (GbkFileText).
[[nodiscard]] IniDocument ReadIniFile(const std::filesystem::path& path);
// Every writer below replaces the file atomically under its lock, and refuses, returning false
// and leaving the file as it is, when the file exists but cannot be read: its empty reading is
// no empty file, and writing it back would lose what the file holds.
//
// Writes the whole document.
bool WriteIniFile(const std::filesystem::path& path, const IniDocument& document);
// Read, change and write back in one step under the file's lock; false when the write failed.
bool UpdateIniFile(const std::filesystem::path& path,
                   const std::function<void(IniDocument&)>& change);

// As UpdateIniFile for a file that holds secrets: written with mode 0600 whatever mode it had.
// `change` returns whether the document needs writing; nothing is written when it returns false.
// `change` is not called for a file that cannot be read.
bool UpdatePrivateIniFile(const std::filesystem::path& path,
                          const std::function<bool(IniDocument&)>& change);

// The profile functions: one value read, one value written (read-modify-write under the lock).
[[nodiscard]] std::string ReadIniValue(const std::filesystem::path& path, std::string_view section,
                                       std::string_view key, std::string_view fallback = "");
bool WriteIniValue(const std::filesystem::path& path, std::string_view section,
                   std::string_view key, std::string_view value);

}  // namespace base
