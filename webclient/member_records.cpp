#include "webclient/member_records.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <set>

#include "base/file_io.h"
#include "base/folders.h"
#include "base/ini_file.h"
#include "base/ini_line.h"
#include "base/regex_matcher.h"

namespace webclient {
namespace {

constexpr std::string_view kHeadSection = "configure";
constexpr std::string_view kMemberSection = "configuration";
constexpr std::string_view kAmountKey = "amount";

// The ten keys of one member, in the order they are written. UserName directly before NickName
// is relied on by the intakes, which find a nick name by a pattern spanning both lines.
struct MemberKey {
  std::string_view stem;
  std::string MemberRecordEntry::*field;
};
constexpr std::array<MemberKey, 10> kMemberKeys = {{
    {"DisplayName", &MemberRecordEntry::DisplayName},
    {"Alias", &MemberRecordEntry::Alias},
    {"Province", &MemberRecordEntry::Province},
    {"Signature", &MemberRecordEntry::Signature},
    {"UserName", &MemberRecordEntry::UserName},
    {"NickName", &MemberRecordEntry::NickName},
    {"Uin", &MemberRecordEntry::Uin},
    {"Group", &MemberRecordEntry::Group},
    {"Sex", &MemberRecordEntry::Sex},
    {"Friends", &MemberRecordEntry::Friends},
}};

using base::ini_line::StoredValue;
using base::ini_line::Trim;

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& ch : out)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  return out;
}

// A value as the INI reader gives it.
std::string ReadValue(std::string_view raw) {
  const auto kv = base::ini_line::SplitKeyLine("k=" + std::string(raw));
  return kv ? kv->value : std::string();
}

// What StoredValue(value) gives, appended to `out`: the value itself when the reading keeps it as
// it is (no line break, no blank at an end, no quote that could enclose it), which is nearly
// every value, without the copies StoredValue makes to find that out.
void AppendStoredValue(std::string& out, std::string_view value) {
  const auto blank = [](char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
  };
  const bool kept = value.empty() || (!blank(value.front()) && !blank(value.back()) &&
                                      value.front() != '"' && value.front() != '\'' &&
                                      value.find_first_of("\r\n") == std::string_view::npos);
  if (kept)
    out.append(value);
  else
    out += StoredValue(value);
}

// The leading decimal number of a value, as the profile functions read an integer; 0 for none.
// Larger numbers read as this one, which leaves room to count one further.
constexpr int kLargestNumber = 1'000'000'000;

int LeadingNumber(std::string_view value) {
  long long n = 0;
  std::size_t i = 0;
  while (i < value.size() && value[i] >= '0' && value[i] <= '9' && n <= kLargestNumber) {
    n = n * 10 + (value[i] - '0');
    ++i;
  }
  return static_cast<int>(n > kLargestNumber ? kLargestNumber : n);
}

// The member number of a member key ("NickName12" -> 12); 0 for any other key, and for a number
// no amount could count up to, which no writer of ours gives.
int MemberNumberOf(std::string_view lower_key) {
  for (const MemberKey& key : kMemberKeys) {
    const std::string stem = Lower(key.stem);
    if (lower_key.size() <= stem.size() || lower_key.substr(0, stem.size()) != stem) continue;
    const std::string_view digits = lower_key.substr(stem.size());
    if (digits.find_first_not_of("0123456789") != std::string_view::npos) continue;
    const int number = LeadingNumber(digits);
    return number < kLargestNumber ? number : 0;
  }
  return 0;
}

// One record file held as its lines, with what the member writer needs to find in it: the keys
// of section "configuration" (first spelling wins, as the profile reader has it) and the place
// where a new key of that section goes. Appending many members then costs one pass over the
// file, not one rewrite per key, and gives the bytes the profile writer would have written.
class RecordLines {
 public:
  explicit RecordLines(std::string_view text) {
    std::string section;
    std::size_t start = 0;
    bool in_first_block = false;
    while (start < text.size()) {
      std::size_t end = text.find('\n', start);
      if (end == std::string_view::npos) end = text.size();
      std::string_view raw = text.substr(start, end - start);
      if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
      const std::size_t index = lines_.size();
      lines_.emplace_back(raw);
      start = end + 1;

      const std::string_view t = Trim(raw);
      if (const std::optional<std::string> name = base::ini_line::SectionHeaderName(raw)) {
        section = Lower(*name);
        if (in_first_block) in_first_block = false;
        if (section == kMemberSection && !section_seen_) {
          section_seen_ = true;
          in_first_block = true;
          insert_after_ = index;
        }
        continue;
      }
      if (in_first_block && !t.empty()) insert_after_ = index;
      if (section != kMemberSection) continue;
      std::optional<base::ini_line::KeyValue> kv = base::ini_line::SplitKeyLine(raw);
      if (!kv) continue;
      std::string lower = Lower(kv->key);
      if (const int number = MemberNumberOf(lower); number > 0) member_numbers_.insert(number);
      keys_.try_emplace(std::move(lower), Slot{false, index, kv->key, std::move(kv->value)});
    }
  }

  [[nodiscard]] int Amount() const {
    auto it = keys_.find(std::string(kAmountKey));
    return it == keys_.end() ? 0 : LeadingNumber(it->second.value);
  }

  // The member numbers that member keys of the file carry, in order: the members the file holds,
  // whatever its amount claims.
  [[nodiscard]] const std::set<int>& MemberNumbers() const { return member_numbers_; }

  [[nodiscard]] std::string Get(std::string_view key) const {
    auto it = keys_.find(Lower(key));
    return it == keys_.end() ? std::string() : it->second.value;
  }

  // Sets one key of section "configuration" as the profile writer does: an existing key is
  // rewritten in place with its first spelling, a new one follows the last line of the
  // section's first block, and a missing section is added at the end of the file.
  void Set(std::string_view key, std::string_view value) {
    const std::string line_value = StoredValue(value);
    const std::string lower = Lower(key);
    auto it = keys_.find(lower);
    if (it != keys_.end()) {
      Slot& slot = it->second;
      Line(slot) = slot.spelling + "=" + line_value;
      slot.value = ReadValue(line_value);
      return;
    }
    if (!section_seen_) AddSection();
    added_.push_back(std::string(key) + "=" + line_value);
    keys_.emplace(lower, Slot{true, added_.size() - 1, std::string(key), ReadValue(line_value)});
  }

  // The number the next member gets: one past the highest member number of the file, or past
  // its amount when that is higher (a member written and then taken out by hand keeps its
  // number). An amount too large to count is damage and counts for nothing, as an unreadable
  // one does, so the member appended reads back.
  [[nodiscard]] long long NextNumber(std::size_t count) const {
    long long highest = member_numbers_.empty() ? 0 : *member_numbers_.rbegin();
    const long long amount = Amount();
    if (amount + static_cast<long long>(count) < kLargestNumber)
      highest = std::max(highest, amount);
    return highest + 1;
  }

  // The user names of the members the file holds, whatever its amount claims.
  [[nodiscard]] std::set<std::string> UserNames() const {
    std::set<std::string> names;
    for (const int n : member_numbers_) names.insert(Get("UserName" + std::to_string(n)));
    return names;
  }

  // Appends the members as the next numbers (NextNumber on), with the bytes that setting their
  // keys and the amount one by one gives: every key is new and follows the last, and only the
  // amount may stand elsewhere. Their lines are built in one buffer and not indexed, so
  // afterwards only Text() is meant. False, with nothing changed, when the numbers would pass
  // what an amount can count.
  bool AppendNewMembers(const std::vector<MemberRecordEntry>& members) {
    if (members.empty()) return true;
    const long long first = NextNumber(members.size());
    const long long last = first + static_cast<long long>(members.size()) - 1;
    if (last >= kLargestNumber) return false;
    if (!section_seen_) AddSection();
    // A missing amount key is added after the first member's keys, as the first member's amount
    // would be: the first member is a block of its own, the rest one more.
    for (const auto& [from, to] : {std::pair{first, first}, std::pair{first + 1, last}}) {
      if (from > to) break;
      std::string block;
      block.reserve(static_cast<std::size_t>(to - from + 1) * 300);
      for (long long n = from; n <= to; ++n) {
        const MemberRecordEntry& member = members[static_cast<std::size_t>(n - first)];
        const std::string number = std::to_string(n);
        for (const MemberKey& key : kMemberKeys) {
          if (!block.empty()) block += "\r\n";
          block += key.stem;
          block += number;
          block += '=';
          AppendStoredValue(block, member.*key.field);
        }
      }
      added_.push_back(std::move(block));  // one entry of many lines: Text() ends it like one
      Set(kAmountKey, std::to_string(to));
    }
    return true;
  }

  [[nodiscard]] std::string Text() const {
    std::string out;
    auto put = [&out](const std::string& line) {
      out += line;
      out += "\r\n";
    };
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      put(lines_[i]);
      if (section_seen_ && i == insert_after_)
        for (const std::string& line : added_) put(line);
    }
    return out;
  }

 private:
  struct Slot {
    bool added;         // in added_ rather than lines_
    std::size_t index;  // into lines_ or added_
    std::string spelling;
    std::string value;
  };
  // Section "configuration" at the end of the file, where new keys then go.
  void AddSection() {
    section_seen_ = true;
    insert_after_ = lines_.size();
    lines_.push_back("[" + std::string(kMemberSection) + "]");
  }
  std::string& Line(const Slot& slot) {
    return slot.added ? added_[slot.index] : lines_[slot.index];
  }

  std::vector<std::string> lines_;
  std::vector<std::string> added_;  // new keys, written after lines_[insert_after_]
  std::map<std::string, Slot> keys_;
  bool section_seen_ = false;
  std::size_t insert_after_ = 0;
  std::set<int> member_numbers_;
};

RecordLines ReadRecordLines(const std::filesystem::path& path) {
  const std::optional<std::string> text = base::ReadGbkTextFile(path);
  return RecordLines(text ? *text : std::string());
}

// The members of a record in file order. The amount is a claim of the file: only members up to
// it that have keys of their own are read, so a damaged amount or number costs no memory.
std::vector<MemberRecordEntry> MembersOf(const RecordLines& record) {
  std::vector<MemberRecordEntry> members;
  const int amount = record.Amount();
  for (const int n : record.MemberNumbers()) {
    if (n > amount) break;
    MemberRecordEntry member;
    const std::string number = std::to_string(n);
    for (const MemberKey& key : kMemberKeys)
      member.*key.field = record.Get(std::string(key.stem) + number);
    members.push_back(std::move(member));
  }
  return members;
}

// The members not recorded yet: a user name the record holds, or one named earlier in the list,
// is left out. A member without a user name is no one a look-up could find, and is kept as given.
std::vector<MemberRecordEntry> NotYetRecorded(const RecordLines& record,
                                              const std::vector<MemberRecordEntry>& members) {
  std::set<std::string> known = record.UserNames();
  std::vector<MemberRecordEntry> fresh;
  for (const MemberRecordEntry& member : members)
    if (member.UserName.empty() || known.insert(member.UserName).second) fresh.push_back(member);
  return fresh;
}

}  // namespace

std::string MemberNameForm(std::string_view name) {
  std::string form(name);
  if (form.find("<span") != std::string::npos) {
    base::RegexMatcher spans;
    if (spans.Match("<span.{10,45}</span>", form)) {
      std::vector<std::string> found;
      for (int i = 1; i <= spans.GetMatchCount(); ++i) found.push_back(spans.GetMatchText(i));
      for (const std::string& span : found) {
        const std::size_t at = form.find(span);
        if (at != std::string::npos) form.erase(at, span.size());
      }
    }
  }
  return base::ini_line::OneLine(form);
}

std::optional<std::filesystem::path> MemberRecordPath(const base::Paths& paths,
                                                      std::string_view group) {
  // ^@{1,2}[0-9A-Za-z]+$ without a regex engine: one or two "@", then ASCII letters and digits.
  std::size_t at = 0;
  while (at < group.size() && at < 2 && group[at] == '@') ++at;
  if (at == 0 || at == group.size()) return std::nullopt;
  for (std::size_t i = at; i < group.size(); ++i) {
    const char c = group[i];
    const bool alnum = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (!alnum) return std::nullopt;
  }
  return paths.record_dir / (std::string(group) + ".ini");
}

namespace {

std::atomic<std::uint64_t> record_writes{0};

// Passes a writer's result on, once the file is as the write left it.
bool Written(bool result) {
  NoteMemberRecordsWritten();
  return result;
}

}  // namespace

std::uint64_t MemberRecordWrites() { return record_writes.load(std::memory_order_acquire); }

void NoteMemberRecordsWritten() { record_writes.fetch_add(1, std::memory_order_release); }

void ClearMemberRecords(const base::Paths& paths) {
  (void)base::DeleteDirectoryByBatch(paths.record_dir, paths.program_dir);
  (void)base::CreateDirectoryPath(paths.record_dir);
  NoteMemberRecordsWritten();
}

bool StartMemberRecord(const base::Paths& paths, std::string_view group) {
  const std::optional<std::filesystem::path> path = MemberRecordPath(paths, group);
  if (!path) return false;
  return Written(base::WriteIniValue(*path, kHeadSection, "Total", "0"));
}

namespace {

// Every change of a record file: the read, the change and the write happen under the file's
// lock, so that no change another writer makes meanwhile (a join the intake records) is lost.
// A file that exists but cannot be read is not written over: its empty reading is no empty
// record. `change` edits the lines and says whether to write them; it sets `failed` for a change
// that cannot be made.
using RecordChange = std::function<bool(RecordLines& record, bool& failed)>;

bool ChangeRecordFile(const std::filesystem::path& path, const RecordChange& change) {
  std::lock_guard lock(base::LockForPath(path));
  const std::optional<std::string> text = base::ReadGbkTextFileToRewrite(path);
  if (!text) return false;
  RecordLines record(*text);
  bool failed = false;
  if (!change(record, failed)) return !failed;
  return Written(base::WriteGbkTextFileAtomically(path, record.Text()));
}

// A record of exactly these members, as listing the group and appending them one by one writes
// it; members named twice (by user name) are left out.
bool BuildRecord(RecordLines& record, const std::vector<MemberRecordEntry>& members) {
  record = RecordLines("[configure]\r\nTotal=0\r\n");
  return record.AppendNewMembers(NotYetRecorded(record, members));
}

}  // namespace

bool AppendMemberRecords(const base::Paths& paths, std::string_view group,
                         const std::vector<MemberRecordEntry>& members) {
  const std::optional<std::filesystem::path> path = MemberRecordPath(paths, group);
  if (!path) return false;
  if (members.empty()) return true;
  return ChangeRecordFile(*path, [&members](RecordLines& record, bool& failed) {
    const std::vector<MemberRecordEntry> fresh = NotYetRecorded(record, members);
    if (fresh.empty()) return false;
    failed = !record.AppendNewMembers(fresh);
    return !failed;
  });
}

bool AppendMemberRecord(const base::Paths& paths, std::string_view group,
                        const MemberRecordEntry& member) {
  return AppendMemberRecords(paths, group, {member});
}

bool UpdateMemberRecord(const base::Paths& paths, std::string_view group,
                        const std::function<bool(std::vector<MemberRecordEntry>&)>& change) {
  const std::optional<std::filesystem::path> path = MemberRecordPath(paths, group);
  if (!path) return false;
  return ChangeRecordFile(*path, [&change](RecordLines& record, bool& failed) {
    std::vector<MemberRecordEntry> members = MembersOf(record);
    if (!change(members)) return false;
    failed = !BuildRecord(record, members);
    return !failed;
  });
}

bool ReplaceMemberRecord(const base::Paths& paths, std::string_view group,
                         const std::vector<MemberRecordEntry>& members) {
  const std::optional<std::filesystem::path> path = MemberRecordPath(paths, group);
  if (!path) return false;
  return ChangeRecordFile(*path, [&members](RecordLines& record, bool& failed) {
    failed = !BuildRecord(record, members);
    return !failed;
  });
}

std::vector<MemberRecordEntry> ReadMemberRecord(const base::Paths& paths, std::string_view group) {
  const std::optional<std::filesystem::path> path = MemberRecordPath(paths, group);
  if (!path) return {};
  // Writers replace the file in one rename, so a reader needs no lock to see a whole record.
  return MembersOf(ReadRecordLines(*path));
}

}  // namespace webclient
