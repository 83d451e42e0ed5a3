#include "base/ini_file.h"

#include "base/ini_line.h"

#include <algorithm>
#include <mutex>
#include <optional>

#include "base/encoding.h"
#include "base/file_io.h"

namespace base {
namespace {

using ini_line::KeyValue;
using ini_line::OneLine;
using ini_line::SameName;
using ini_line::SectionHeaderName;
using ini_line::SplitKeyLine;
using ini_line::Trim;


IniDocument ReadUnlocked(const std::filesystem::path& path) {
  const std::optional<std::string> text = ReadGbkTextFile(path);
  return text ? IniDocument::Parse(*text) : IniDocument();
}

bool WriteUnlocked(const std::filesystem::path& path, const IniDocument& document) {
  return WriteGbkTextFileAtomically(path, document.Serialize());
}

}  // namespace

IniDocument IniDocument::Parse(std::string_view utf8_text) {
  IniDocument doc;
  std::string section;
  std::size_t start = 0;
  while (start < utf8_text.size()) {
    std::size_t end = utf8_text.find('\n', start);
    const bool last = end == std::string_view::npos;
    if (last) end = utf8_text.size();
    std::string_view raw = utf8_text.substr(start, end - start);
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    Line line{std::string(raw), "", "", ""};
    if (std::optional<std::string> name = SectionHeaderName(raw)) {
      section = *name;
      line.section = section;
    } else {
      line.section = section;
      if (std::optional<KeyValue> kv = SplitKeyLine(raw)) {
        line.key = std::move(kv->key);
        line.value = std::move(kv->value);
      }
    }
    doc.lines_.push_back(std::move(line));
    start = end + 1;
  }
  return doc;
}

std::string IniDocument::Serialize() const {
  std::string out;
  for (const Line& line : lines_) {
    out += line.text;
    out += "\r\n";
  }
  return out;
}

bool IniDocument::HasKey(std::string_view section, std::string_view key) const {
  return std::any_of(lines_.begin(), lines_.end(), [&](const Line& l) {
    return !l.key.empty() && SameName(l.section, section) && SameName(l.key, key);
  });
}

std::string IniDocument::Get(std::string_view section, std::string_view key,
                             std::string_view fallback) const {
  for (const Line& l : lines_) {
    if (!l.key.empty() && SameName(l.section, section) && SameName(l.key, key)) return l.value;
  }
  return std::string(fallback);
}

void IniDocument::Set(std::string_view section, std::string_view key, std::string_view value) {
  const std::string safe_key = OneLine(Trim(key));
  const std::string safe_section = OneLine(Trim(section));
  if (safe_key.empty()) return;
  const std::string safe_value = OneLine(value);
  // A name that would read back as something else ("a=b" as a key, "[x]" as a header, "a]b" as a
  // section) would change the file's structure; such a write is refused.
  const std::string probe = safe_key + "=" + safe_value;
  const std::optional<KeyValue> probe_kv = SplitKeyLine(probe);
  if (SectionHeaderName(probe) || !probe_kv || probe_kv->key != safe_key) return;
  if (!safe_section.empty()) {
    const std::optional<std::string> header = SectionHeaderName("[" + safe_section + "]");
    if (!header || *header != safe_section) return;
  }

  // The first spelling of an existing key is kept; only its value changes.
  for (Line& l : lines_) {
    if (!l.key.empty() && SameName(l.section, safe_section) && SameName(l.key, safe_key)) {
      l.text = l.key + "=" + safe_value;
      l.value = SplitKeyLine(l.text)->value;
      return;
    }
  }

  Line added{safe_key + "=" + safe_value, "", safe_key, ""};
  added.value = SplitKeyLine(added.text)->value;

  // A new key follows the last non-blank line of the section's first block, so that a blank
  // line separating it from the next section stays where it is.
  std::optional<std::size_t> insert_after;
  bool in_block = false;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const bool header = SectionHeaderName(lines_[i].text).has_value();
    if (header) {
      if (in_block) break;
      if (SameName(lines_[i].section, safe_section)) {
        in_block = true;
        insert_after = i;
        added.section = lines_[i].section;
      }
      continue;
    }
    if (in_block && !Trim(lines_[i].text).empty()) insert_after = i;
  }
  // Keys before the first section header belong to the unnamed section.
  if (!insert_after && safe_section.empty()) {
    std::size_t i = 0;
    for (; i < lines_.size() && !SectionHeaderName(lines_[i].text); ++i) {
    }
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(i), std::move(added));
    return;
  }
  if (insert_after) {
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(*insert_after + 1),
                  std::move(added));
    return;
  }
  lines_.push_back(Line{"[" + safe_section + "]", safe_section, "", ""});
  added.section = safe_section;
  lines_.push_back(std::move(added));
}

void IniDocument::RemoveKey(std::string_view section, std::string_view key) {
  std::erase_if(lines_, [&](const Line& l) {
    return !l.key.empty() && SameName(l.section, section) && SameName(l.key, key);
  });
}

void IniDocument::RemoveSection(std::string_view section) {
  std::erase_if(lines_, [&](const Line& l) { return SameName(l.section, section); });
}

std::vector<std::string> IniDocument::SectionNames() const {
  std::vector<std::string> names;
  for (const Line& l : lines_) {
    if (!SectionHeaderName(l.text)) continue;
    const bool seen = std::any_of(names.begin(), names.end(),
                                  [&](const std::string& n) { return SameName(n, l.section); });
    if (!seen) names.push_back(l.section);
  }
  return names;
}

std::vector<std::string> IniDocument::KeyNames(std::string_view section) const {
  std::vector<std::string> names;
  for (const Line& l : lines_) {
    if (l.key.empty() || !SameName(l.section, section)) continue;
    const bool seen = std::any_of(names.begin(), names.end(),
                                  [&](const std::string& n) { return SameName(n, l.key); });
    if (!seen) names.push_back(l.key);
  }
  return names;
}

IniDocument ReadIniFile(const std::filesystem::path& path) {
  try {
    return ReadUnlocked(path);
  } catch (...) {
    return IniDocument();
  }
}

bool WriteIniFile(const std::filesystem::path& path, const IniDocument& document) {
  try {
    std::lock_guard lock(LockForPath(path));
    return WriteUnlocked(path, document);
  } catch (...) {
    return false;
  }
}

bool UpdateIniFile(const std::filesystem::path& path,
                   const std::function<void(IniDocument&)>& change) {
  try {
    std::lock_guard lock(LockForPath(path));
    IniDocument document = ReadUnlocked(path);
    change(document);
    return WriteUnlocked(path, document);
  } catch (...) {
    return false;
  }
}

bool UpdatePrivateIniFile(const std::filesystem::path& path,
                          const std::function<bool(IniDocument&)>& change) {
  try {
    std::lock_guard lock(LockForPath(path));
    IniDocument document = ReadUnlocked(path);
    if (!change(document)) return true;
    return WritePrivateFileAtomically(path, Utf8ToGb18030(document.Serialize()));
  } catch (...) {
    return false;
  }
}

std::string ReadIniValue(const std::filesystem::path& path, std::string_view section,
                         std::string_view key, std::string_view fallback) {
  return ReadIniFile(path).Get(section, key, fallback);
}

bool WriteIniValue(const std::filesystem::path& path, std::string_view section,
                   std::string_view key, std::string_view value) {
  return UpdateIniFile(path, [&](IniDocument& doc) { doc.Set(section, key, value); });
}

}  // namespace base
