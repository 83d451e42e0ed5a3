/*
 * Keeps a per-class journal of prepaid codes taken from a stock file but not yet settled, stored
 * as one tab-separated, percent-escaped line per entry. Sales add and clear entries through
 * WriteCodeJournal, and every change is made under the stock file's lock from base::LockForPath.
 * At start-up, RecoverCodeJournals goes over each journal in sorted order. It drops entries that
 * the stock file's hash or the counter file shows are settled, and empties stock_hash on the rest.
 * The user then sees those entries through UnconfirmedCodeSales and removes them with
 * SettleUnconfirmedCodeSales.
 */
#include "rules/prepaid_code_journal.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <mutex>
#include <random>
#include <system_error>

#include "base/encoding.h"
#include "base/file_io.h"
#include "base/ini_file.h"
#include "rules/prepaid_stock.h"
#include "rules/transfer_rules.h"

namespace rules {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";
// Entry fields per line, in the order SerializeCodeJournal writes them: id, stock_hash,
// class_name, code, payer, time.
constexpr std::size_t kFields = 6;
constexpr std::string_view kJournalExtension = ".journal";
constexpr std::string_view kSaleIdStem = "Id";

// Tab, CR and LF are all below 0x20, so they are escaped and can never split a field or a line;
// '%' is escaped so Unescape can tell a written escape from a literal percent sign.
bool NeedsEscape(unsigned char c) { return c < 0x20 || c == 0x7F || c == '%'; }

// Each escaped byte becomes three characters: a tab (0x09) is written as "%09" and '%' (0x25) as
// "%25". Every other byte is copied unchanged, including bytes of 0x80 and above.
std::string Escape(std::string_view field) {
  std::string out;
  out.reserve(field.size());
  for (const char c : field) {
    const auto byte = static_cast<unsigned char>(c);
    if (NeedsEscape(byte)) {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    } else {
      out += c;
    }
  }
  return out;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string Unescape(std::string_view field) {
  std::string out;
  out.reserve(field.size());
  for (std::size_t i = 0; i < field.size(); ++i) {
    // The escape is decoded only when two hex digits follow; otherwise the '%' is kept as written.
    // Lowercase digits are accepted even though Escape only writes uppercase.
    if (field[i] == '%' && i + 2 < field.size() && HexValue(field[i + 1]) >= 0 &&
        HexValue(field[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(field[i + 1]) * 16 + HexValue(field[i + 2]));
      i += 2;
    } else {
      out += field[i];
    }
  }
  return out;
}

// Each split takes the text up to the next tab, so a line with fewer than six fields leaves the
// rest empty. The sixth field stops at its own tab, and anything after it is ignored.
CodeJournalEntry ParseLine(std::string_view line) {
  std::array<std::string, kFields> fields;
  std::size_t field = 0, start = 0;
  while (field < kFields) {
    const std::size_t tab = line.find('\t', start);
    fields[field++] =
        Unescape(line.substr(start, tab == std::string_view::npos ? tab : tab - start));
    if (tab == std::string_view::npos) break;
    start = tab + 1;
  }
  return {fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]};
}

// A non-empty stock_hash means the sale that wrote the entry may still be running; RecoverJournal
// empties it once the entry is judged unconfirmed.
bool OnItsWay(const CodeJournalEntry& entry) { return !entry.stock_hash.empty(); }

// The stock file is the journal's path with its extension replaced by ".txt".
std::filesystem::path StockFileOf(const std::filesystem::path& journal) {
  std::filesystem::path stock = journal;
  stock.replace_extension(".txt");
  return stock;
}

// Clears what the stock file and the counter show to be settled; marks the rest unconfirmed.
// nullopt for a journal that cannot be read.
std::optional<std::vector<CodeJournalEntry>> RecoverJournal(const std::filesystem::path& journal) {
  const std::filesystem::path stock_file = StockFileOf(journal);
  // This is the same lock the sale holds while it writes the journal and the stock file, so the
  // hash is compared against a stock file that no sale is changing at that moment.
  std::lock_guard lock(base::LockForPath(stock_file));
  const std::optional<std::vector<CodeJournalEntry>> entries = ReadCodeJournal(journal);
  if (!entries) return std::nullopt;
  const std::optional<std::string> stock = base::ReadFileBytes(stock_file);
  // A missing stock file is hashed as empty bytes, so an entry written when the file was empty or
  // absent still matches.
  const std::string stock_hash = StockHash(stock.value_or(""));
  std::vector<CodeJournalEntry> kept;
  for (CodeJournalEntry entry : *entries) {
    // A matching hash means the stock file reads as it did before the code left it, or as it was
    // expected to read once the code was put back, so the code is still in stock.
    if (!entry.stock_hash.empty() && entry.stock_hash == stock_hash) continue;
    // The counter file records the id only after a confirmed send, so such an entry is a finished
    // sale that was never cleared.
    if (SaleRecorded(stock_file, entry.id)) continue;
    // An emptied hash can never match again, so from the next start on only SaleRecorded can clear
    // this entry.
    entry.stock_hash.clear();
    kept.push_back(std::move(entry));
  }
  // Unwritten, the journal keeps every entry: a later start judges them again.
  if (kept != *entries) (void)WriteCodeJournal(journal, kept);
  return kept;
}

}  // namespace

std::string SerializeCodeJournal(const std::vector<CodeJournalEntry>& entries) {
  std::string bytes;
  for (const CodeJournalEntry& e : entries) {
    // Tab-terminated fields in the kFields order; time comes last and ends with CRLF instead.
    for (const std::string* field : {&e.id, &e.stock_hash, &e.class_name, &e.code, &e.payer}) {
      bytes += Escape(*field);
      bytes += '\t';
    }
    bytes += Escape(e.time);
    bytes += "\r\n";
  }
  return bytes;
}

// Empty lines are skipped, so blank lines in the file never become entries with all fields empty.
std::vector<CodeJournalEntry> ParseCodeJournal(std::string_view bytes) {
  std::vector<CodeJournalEntry> entries;
  for (const StockLine& line : StockLines(bytes)) {
    if (!line.content.empty()) entries.push_back(ParseLine(line.content));
  }
  return entries;
}

std::optional<std::vector<CodeJournalEntry>> ReadCodeJournal(const std::filesystem::path& journal) {
  // As every file that is rewritten: a missing one is empty, one that cannot be read is no
  // empty one.
  const std::optional<std::string> bytes = base::ReadFileToRewrite(journal);
  if (!bytes) return std::nullopt;
  return ParseCodeJournal(*bytes);
}

bool WriteCodeJournal(const std::filesystem::path& journal,
                      const std::vector<CodeJournalEntry>& entries) {
  // An empty list removes the file instead of writing an empty one. Removing a journal that does
  // not exist reports no error, so that case returns true.
  if (!entries.empty()) return base::WriteFileAtomically(journal, SerializeCodeJournal(entries));
  std::error_code error;
  std::filesystem::remove(journal, error);
  return !error;
}

bool MoveStockAndJournal(const std::filesystem::path& from_stock,
                         const std::filesystem::path& to_stock, std::string_view class_name) {
  const std::filesystem::path from = CodeJournalPath(from_stock);
  const std::filesystem::path to = CodeJournalPath(to_stock);
  // A journal that cannot be read may hold codes that must stay out of the stock they would join.
  std::optional<std::vector<CodeJournalEntry>> moving = ReadCodeJournal(from);
  // Entries still on their way are left to the running sale, which clears them in the journal
  // under the old name.
  if (!moving || std::any_of(moving->begin(), moving->end(), OnItsWay)) return false;
  const std::optional<std::vector<CodeJournalEntry>> before = ReadCodeJournal(to);
  if (!before) return false;
  if (!moving->empty()) {
    // The moved entries are appended after the destination's own entries, and their class_name is
    // rewritten to the new name.
    std::vector<CodeJournalEntry> entries = *before;
    for (CodeJournalEntry& entry : *moving) {
      entry.class_name = class_name;
      entries.push_back(std::move(entry));
    }
    if (!WriteCodeJournal(to, entries)) return false;
  }
  std::error_code error;
  // symlink_status checks whether the path itself exists; a class with no stock file moves only
  // its journal.
  if (std::filesystem::exists(std::filesystem::symlink_status(from_stock, error))) {
    std::filesystem::rename(from_stock, to_stock, error);
    if (error) {
      // This puts the destination journal back as it was; an empty before removes the file again.
      if (!moving->empty()) (void)WriteCodeJournal(to, *before);
      return false;
    }
  }
  // Left behind when it cannot go: its codes are then listed under the old name as well.
  if (!moving->empty()) (void)WriteCodeJournal(from, {});
  return true;
}

std::string StockHash(std::string_view bytes) {
  // FNV-1a: each byte is XORed into the hash and then multiplied by the prime. For empty input the
  // loop never runs, so StockHash("") is the offset basis written as 16 digits.
  std::uint64_t hash = 14695981039346656037ULL;
  for (const char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ULL;
  }
  std::string text(16, '0');
  // Digits are filled from the last position backwards using the low nibble, so the text is the
  // value in big-endian hex with leading zeros.
  for (int i = 15; i >= 0; --i, hash >>= 4) text[static_cast<std::size_t>(i)] = kHex[hash & 0xF];
  return text;
}

std::string NewSaleId() {
  // The engine is seeded once and shared by all calls; the mutex keeps concurrent sales from
  // drawing from it at the same time.
  static std::mutex mutex;
  static std::mt19937_64 engine{std::random_device{}()};
  std::uint64_t value;
  {
    std::lock_guard lock(mutex);
    value = engine();
  }
  std::string text(16, '0');
  for (int i = 15; i >= 0; --i, value >>= 4) text[static_cast<std::size_t>(i)] = kHex[value & 0xF];
  return text;
}

bool SaleRecorded(const std::filesystem::path& stock_file, std::string_view id) {
  // Without this check an empty id would match any Id key whose value is empty.
  if (id.empty()) return false;
  std::filesystem::path counter = stock_file;
  counter.replace_extension(".ini");
  const base::IniDocument document = base::ReadIniFile(counter);
  // Only keys that have the "Id" stem followed by something count, such as "Id3" as written by the
  // sale recorder; a bare "Id" key never matches.
  for (const std::string& key : document.KeyNames("configure")) {
    if (key.size() > kSaleIdStem.size() && key.compare(0, kSaleIdStem.size(), kSaleIdStem) == 0 &&
        document.Get("configure", key) == id) {
      return true;
    }
  }
  return false;
}

std::vector<CodeJournalEntry> RecoverCodeJournals(const base::Paths& paths,
                                                  std::vector<std::string>* unreadable) {
  std::vector<CodeJournalEntry> unconfirmed;
  std::error_code error;
  // An error opening or stepping the folder ends the scan; the journals found up to that point are
  // still recovered.
  std::filesystem::directory_iterator it(paths.secret_key_dir, error), end;
  std::vector<std::filesystem::path> journals;
  for (; !error && it != end; it.increment(error)) {
    std::error_code type_error;
    if (it->path().extension() == kJournalExtension && it->is_regular_file(type_error)) {
      journals.push_back(it->path());
    }
  }
  // Sorting makes the recovery order, and so the order of the listed lines, the same on every
  // start.
  std::sort(journals.begin(), journals.end());
  for (const std::filesystem::path& journal : journals) {
    std::optional<std::vector<CodeJournalEntry>> kept = RecoverJournal(journal);
    if (!kept) {
      // The stem of a journal is its class name, so "A.journal" is reported as "A".
      if (unreadable != nullptr) unreadable->push_back(journal.stem().string());
      continue;
    }
    for (CodeJournalEntry& entry : *kept) unconfirmed.push_back(std::move(entry));
  }
  return unconfirmed;
}

std::string UnconfirmedCodeText(const CodeJournalEntry& entry) {
  return "未确认发送的卡密：卡类 " + entry.class_name + " 卡密为：" +
         base::Gb18030ToUtf8(entry.code) + " 转帐人：" + entry.payer + " 时间：" + entry.time;
}

std::string UnreadableJournalText(std::string_view class_name) {
  return "卡类 " + std::string(class_name) + " 的未确认卡密记录（" + std::string(class_name) +
         ".journal）无法读取，该卡类不会售卡，请检查该文件";
}

void ListUnconfirmedCodeSales(base::AppState& app) {
  try {
    std::vector<std::string> unreadable;
    for (const CodeJournalEntry& entry : RecoverCodeJournals(app.paths, &unreadable)) {
      app.port.AppendLine(kTransferLog, UnconfirmedCodeText(entry));
    }
    for (const std::string& class_name : unreadable) {
      app.port.AppendLine(kTransferLog, UnreadableJournalText(class_name));
    }
  } catch (...) {
    // A folder that cannot be read lists nothing; its journals stay for the next start.
  }
}

std::optional<std::vector<CodeJournalEntry>> UnconfirmedCodeSales(const base::Paths& paths,
                                                                  std::string_view class_name) {
  const std::optional<std::filesystem::path> stock_file = StockFilePath(paths, class_name);
  // A class without a stock file path gets an empty list rather than nullopt, so it is treated as
  // having nothing to settle.
  if (!stock_file) return std::vector<CodeJournalEntry>();
  std::lock_guard lock(base::LockForPath(*stock_file));
  std::optional<std::vector<CodeJournalEntry>> entries =
      ReadCodeJournal(CodeJournalPath(*stock_file));
  // Entries that are on their way belong to a running sale, so they are never offered to the user.
  if (entries) std::erase_if(*entries, OnItsWay);
  return entries;
}

SettleOutcome SettleUnconfirmedCodeSales(const base::Paths& paths, std::string_view class_name,
                                         const std::vector<CodeJournalEntry>& listed) {
  const std::optional<std::filesystem::path> stock_file = StockFilePath(paths, class_name);
  if (!stock_file) return SettleOutcome::kNotWritten;
  std::lock_guard lock(base::LockForPath(*stock_file));
  const std::filesystem::path journal = CodeJournalPath(*stock_file);
  std::optional<std::vector<CodeJournalEntry>> entries = ReadCodeJournal(journal);
  if (!entries) return SettleOutcome::kUnreadable;
  // A code is no key: one code can be in the journal twice, from two sales. An unconfirmed entry
  // never changes until it is settled, so the entry the user saw is the entry in the file.
  bool settled = false;
  for (const CodeJournalEntry& seen : listed) {
    if (OnItsWay(seen)) continue;  // its sale settles it
    // Matching on every field removes only the entry the user saw. Two identical listed entries
    // remove two identical file entries, one per pass through the loop.
    const auto found = std::find(entries->begin(), entries->end(), seen);
    if (found == entries->end()) continue;
    entries->erase(found);
    settled = true;
  }
  // The file is rewritten only if something was removed; when no listed entry is found, the result
  // is still kSettled and nothing is written.
  if (settled && !WriteCodeJournal(journal, *entries)) return SettleOutcome::kNotWritten;
  return SettleOutcome::kSettled;
}

}  // namespace rules
