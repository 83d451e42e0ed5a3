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
using ini_line::NameKey;
using ini_line::SameName;
using ini_line::SectionHeaderName;
using ini_line::SplitKeyLine;
using ini_line::StoredValue;
using ini_line::Trim;

bool IsUtf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = Utf8CharLength(text, at);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

// A section or key name that reads back as itself and leaves the file's structure alone.
bool IsStorableName(std::string_view name, bool is_key) {
  if (is_key && name.empty()) return false;
  if (Trim(name) != name || !IsUtf8(name)) return false;
  return name.find_first_of("=[]\r\n") == std::string_view::npos;
}

// The document of a file about to be rewritten: empty for a missing file, nullopt for one that
// exists but cannot be read (said by the reader), which is never taken for an empty one.
std::optional<IniDocument> ReadToRewrite(const std::filesystem::path& path) {
  const std::optional<std::string> text = ReadGbkTextFileToRewrite(path);
  if (!text) return std::nullopt;
  return IniDocument::Parse(*text);
}

bool WriteUnlocked(const std::filesystem::path& path, const IniDocument& document) {
  return WriteGbkTextFileAtomically(path, document.Serialize());
}

}  // namespace

IniDocument::Line::Line(std::string line_text, std::string line_section, bool is_header)
    : section(std::move(line_section)), header(is_header) {
  SetText(std::move(line_text));
}

void IniDocument::Line::SetText(std::string line_text) {
  text = std::move(line_text);
  key_at = key_size = value_at = value_size = 0;
  if (header) return;
  if (const std::optional<ini_line::KeyValueView> kv = ini_line::SplitKeyLineView(text)) {
    key_at = static_cast<std::size_t>(kv->key.data() - text.data());
    key_size = kv->key.size();
    value_at = static_cast<std::size_t>(kv->value.data() - text.data());
    value_size = kv->value.size();
  }
}

IniDocument::LineList::Pos IniDocument::LineList::InsertBefore(Pos before, Line line) {
  const Pos at = nodes_.size();
  const Pos previous = before == kEnd ? tail_ : nodes_[before].previous;
  nodes_.push_back(Node{std::move(line), previous, before});
  (previous == kEnd ? head_ : nodes_[previous].next) = at;
  (before == kEnd ? tail_ : nodes_[before].previous) = at;
  return at;
}

void IniDocument::LineList::Filter(const std::function<bool(const Line&)>& keep) {
  LineList kept;
  for (Pos at = head_; at != kEnd; at = nodes_[at].next) {
    if (keep(nodes_[at].line)) kept.InsertBefore(kEnd, std::move(nodes_[at].line));
  }
  *this = std::move(kept);
}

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
    std::optional<std::string> name = SectionHeaderName(raw);
    if (name) section = std::move(*name);
    doc.lines_.InsertBefore(LineList::kEnd, Line(std::string(raw), section, name.has_value()));
    start = end + 1;
  }
  doc.RebuildIndex();
  return doc;
}

// One pass in file order, with the rules the lookups follow: the first line of a key wins, and
// a new key belongs after the last non-blank line of its section's first block.
void IniDocument::RebuildIndex() {
  sections_.clear();
  first_header_.reset();
  // Sized before filling: rehashing a large index costs more than building it.
  std::unordered_map<std::string, std::size_t> key_counts;
  for (Pos at = lines_.Begin(); at != LineList::kEnd; at = lines_.Next(at)) {
    if (lines_[at].key_size != 0) ++key_counts[NameKey(lines_[at].section)];
  }
  for (const auto& [section, count] : key_counts) sections_[section].keys.Reserve(count);
  const auto key_at = [this](Pos at) { return lines_[at].key(); };
  SectionIndex* first_block = nullptr;  // the section whose first block the pass is in
  for (Pos at = lines_.Begin(); at != LineList::kEnd; at = lines_.Next(at)) {
    Line& line = lines_[at];
    if (line.header) {
      if (!first_header_) first_header_ = at;
      auto [entry, added] = sections_.try_emplace(NameKey(line.section));
      first_block = nullptr;
      if (added || !entry->second.insert_after) {
        first_block = &entry->second;
        first_block->insert_after = at;
      }
      continue;
    }
    if (first_block && !Trim(line.text).empty()) first_block->insert_after = at;
    if (line.key_size == 0) continue;
    line.first = sections_[NameKey(line.section)].keys.TryAdd(line.key(), at, key_at);
  }
}

const IniDocument::Line* IniDocument::FindKey(std::string_view section,
                                              std::string_view key) const {
  const auto found_section = sections_.find(NameKey(section));
  if (found_section == sections_.end()) return nullptr;
  const Pos found_key =
      found_section->second.keys.Find(key, [this](Pos at) { return lines_[at].key(); });
  return found_key == IniKeyIndex::kNone ? nullptr : &lines_[found_key];
}

std::string IniDocument::Serialize() const {
  std::string out;
  for (Pos at = lines_.Begin(); at != LineList::kEnd; at = lines_.Next(at)) {
    out += lines_[at].text;
    out += "\r\n";
  }
  return out;
}

bool IniDocument::HasKey(std::string_view section, std::string_view key) const {
  return FindKey(section, key) != nullptr;
}

std::string IniDocument::Get(std::string_view section, std::string_view key,
                             std::string_view fallback) const {
  const Line* line = FindKey(section, key);
  return std::string(line ? line->value() : fallback);
}

bool IniDocument::Set(std::string_view section, std::string_view key, std::string_view value) {
  if (!IsStorableName(key, true) || !IsStorableName(section, false) || !IsUtf8(value)) {
    return false;
  }
  const std::string stored = StoredValue(value);
  const std::string line_text = std::string(key) + "=" + stored;
  // The checks above should make this hold; a value whose line would read back as another key
  // or as a header is refused all the same, so that the file keeps its structure.
  const std::optional<KeyValue> probe = SplitKeyLine(line_text);
  if (SectionHeaderName(line_text) || !probe || probe->key != key) return false;

  SectionIndex& index = sections_[NameKey(section)];
  // The first spelling of an existing key is kept; only its value changes.
  const auto key_at = [this](Pos at) { return lines_[at].key(); };
  if (const Pos found = index.keys.Find(key, key_at); found != IniKeyIndex::kNone) {
    Line& line = lines_[found];
    line.SetText(std::string(line.key()) + "=" + stored);
    return true;
  }

  Line added(line_text, std::string(section), false);
  added.first = true;
  Pos position = LineList::kEnd;
  if (index.insert_after) {
    added.section = lines_[*index.insert_after].section;
    position = lines_.InsertAfter(*index.insert_after, std::move(added));
  } else if (section.empty()) {
    // Keys above the first section header belong to the unnamed section.
    position = lines_.InsertBefore(first_header_.value_or(LineList::kEnd), std::move(added));
    index.keys.TryAdd(key, position, key_at);
    return true;
  } else {
    const Pos header = lines_.InsertBefore(
        LineList::kEnd, Line("[" + std::string(section) + "]", std::string(section), true));
    if (!first_header_) first_header_ = header;
    position = lines_.InsertBefore(LineList::kEnd, std::move(added));
  }
  index.insert_after = position;
  index.keys.TryAdd(key, position, key_at);
  return true;
}

void IniDocument::RemoveKey(std::string_view section, std::string_view key) {
  lines_.Filter([&](const Line& l) {
    return l.key_size == 0 || !SameName(l.section, section) || !SameName(l.key(), key);
  });
  RebuildIndex();
}

void IniDocument::RemoveSection(std::string_view section) {
  lines_.Filter([&](const Line& l) { return !SameName(l.section, section); });
  RebuildIndex();
}

std::vector<std::string> IniDocument::SectionNames() const {
  std::vector<std::string> names;
  std::unordered_map<std::string, bool> seen;
  for (Pos at = lines_.Begin(); at != LineList::kEnd; at = lines_.Next(at)) {
    const Line& l = lines_[at];
    if (l.header && seen.try_emplace(NameKey(l.section), true).second) names.push_back(l.section);
  }
  return names;
}

std::vector<std::string> IniDocument::KeyNames(std::string_view section) const {
  std::vector<std::string> names;
  // File order, each key at its first line.
  for (Pos at = lines_.Begin(); at != LineList::kEnd; at = lines_.Next(at)) {
    const Line& l = lines_[at];
    if (l.first && SameName(l.section, section)) names.emplace_back(l.key());
  }
  return names;
}

IniDocument ReadIniFile(const std::filesystem::path& path) {
  try {
    const std::optional<std::string> text = ReadGbkTextFile(path);
    return text ? IniDocument::Parse(*text) : IniDocument();
  } catch (...) {
    return IniDocument();
  }
}

bool WriteIniFile(const std::filesystem::path& path, const IniDocument& document) {
  try {
    std::lock_guard lock(LockForPath(path));
    // The document replaces the whole file; still, a file that could not be read was never
    // what the document was made from (a table loaded from it came out empty).
    if (!ReadFileToRewrite(path)) return false;
    return WriteUnlocked(path, document);
  } catch (...) {
    return false;
  }
}

bool UpdateIniFile(const std::filesystem::path& path,
                   const std::function<void(IniDocument&)>& change) {
  try {
    std::lock_guard lock(LockForPath(path));
    std::optional<IniDocument> document = ReadToRewrite(path);
    if (!document) return false;
    change(*document);
    return WriteUnlocked(path, *document);
  } catch (...) {
    return false;
  }
}

bool UpdatePrivateIniFile(const std::filesystem::path& path,
                          const std::function<bool(IniDocument&)>& change) {
  try {
    std::lock_guard lock(LockForPath(path));
    std::optional<IniDocument> document = ReadToRewrite(path);
    if (!document) return false;
    if (!change(*document)) return true;
    return WritePrivateFileAtomically(path, Utf8ToGb18030(document->Serialize()));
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
  try {
    std::lock_guard lock(LockForPath(path));
    std::optional<IniDocument> document = ReadToRewrite(path);
    // A refused value is reported, never written as something else or dropped in silence.
    return document && document->Set(section, key, value) && WriteUnlocked(path, *document);
  } catch (...) {
    return false;
  }
}

}  // namespace base
