#include "base/regex_matcher.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "base/encoding.h"

namespace base {
namespace {

struct CodeDeleter {
  void operator()(pcre2_code* p) const { pcre2_code_free(p); }
};
struct CompileContextDeleter {
  void operator()(pcre2_compile_context* p) const { pcre2_compile_context_free(p); }
};
struct MatchContextDeleter {
  void operator()(pcre2_match_context* p) const { pcre2_match_context_free(p); }
};
struct MatchDataDeleter {
  void operator()(pcre2_match_data* p) const { pcre2_match_data_free(p); }
};

constexpr std::string_view kQuoteMarker = "#引号";

std::string ReplaceQuoteMarkers(std::string_view pattern) {
  std::string out;
  for (std::size_t i = 0; i < pattern.size();) {
    if (pattern.substr(i, kQuoteMarker.size()) == kQuoteMarker) {
      out += '"';
      i += kQuoteMarker.size();
    } else {
      out += pattern[i++];
    }
  }
  return out;
}

// The length of the UTF-8 character at `at`; 1 for a byte that begins none. Strict, because the
// search is told the subject is valid.
std::size_t CharLength(std::string_view text, std::size_t at) {
  return std::max<std::size_t>(1, Utf8CharLength(text, at));
}

struct Budget {
  std::uint64_t left;
  std::chrono::steady_clock::time_point deadline;
};

// The clock is read once every this many steps: often enough that even steps which each scan
// a long subject (a possessive repeat tried from every start) overrun the deadline by little,
// rarely enough that ordinary searches do not pay for it.
constexpr std::uint64_t kStepsPerClockRead = 16;

// Called before every item of the pattern: the count and the clock bound the work of one whole
// search, over every starting point, which the per-start match limit alone does not. The count
// alone misses items that do much work in one step; the clock catches those.
int CountStep(pcre2_callout_block* /*block*/, void* data) {
  auto* budget = static_cast<Budget*>(data);
  if (budget->left == 0) return PCRE2_ERROR_MATCHLIMIT;
  --budget->left;
  if (budget->left % kStepsPerClockRead == 0 &&
      std::chrono::steady_clock::now() >= budget->deadline) {
    budget->left = 0;
    return PCRE2_ERROR_MATCHLIMIT;
  }
  return 0;
}

}  // namespace

RegexMatcher::Limits RegexMatcher::LimitsForSubject(std::size_t subject_size) {
  // A pattern of the program takes a few steps per byte where it does not match; 200 leaves
  // room for the lines it does match. The time grows by a second for every 8 MiB, far more than
  // such a search takes on a loaded machine.
  constexpr std::uint64_t kStepsPerByte = 200;
  constexpr std::uint64_t kBytesPerSecond = 8u << 20;
  Limits limits;
  const auto size = static_cast<std::uint64_t>(subject_size);
  limits.step_budget = std::max<std::uint64_t>(limits.step_budget, size * kStepsPerByte);
  limits.time_budget =
      std::max(limits.time_budget,
               std::chrono::milliseconds(static_cast<std::int64_t>(size * 1000 / kBytesPerSecond)));
  return limits;
}

bool RegexMatcher::Match(std::string_view pattern, std::string_view subject, bool case_sensitive,
                         bool multi_line, bool global, bool quote_marker) {
  matches_.clear();
  pattern_ = quote_marker ? ReplaceQuoteMarkers(pattern) : std::string(pattern);
  // Invalid UTF-8 (a damaged reply or file) would make the whole search fail; each byte that
  // begins no character becomes "?", which keeps every offset where it was.
  subject_ = SanitizeUtf8(subject);
  try {
    std::unique_ptr<pcre2_compile_context, CompileContextDeleter> compile_context(
        pcre2_compile_context_create(nullptr));
    std::unique_ptr<pcre2_match_context, MatchContextDeleter> match_context(
        pcre2_match_context_create(nullptr));
    if (!compile_context || !match_context) return false;
    // Only the line feed ends a line, whatever PCRE2 was built with.
    pcre2_set_newline(compile_context.get(), PCRE2_NEWLINE_LF);
    pcre2_set_match_limit(match_context.get(), limits_.match_limit);
    pcre2_set_depth_limit(match_context.get(), kDepthLimit);
    pcre2_set_heap_limit(match_context.get(), kHeapLimitKib);

    Budget budget{limits_.step_budget, std::chrono::steady_clock::now() + limits_.time_budget};
    pcre2_set_callout(match_context.get(), CountStep, &budget);

    uint32_t options = PCRE2_UTF | PCRE2_AUTO_CALLOUT | PCRE2_NEVER_BACKSLASH_C;
    if (!case_sensitive) options |= PCRE2_CASELESS;
    // Without multi-line, "$" is the end of the subject only, not also before a last line feed.
    options |= multi_line ? PCRE2_MULTILINE : PCRE2_DOLLAR_ENDONLY;

    int error_code = 0;
    PCRE2_SIZE error_offset = 0;
    std::unique_ptr<pcre2_code, CodeDeleter> code(
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern_.data()), pattern_.size(), options,
                      &error_code, &error_offset, compile_context.get()));
    if (!code) return false;
    std::unique_ptr<pcre2_match_data, MatchDataDeleter> data(
        pcre2_match_data_create_from_pattern(code.get(), nullptr));
    if (!data) return false;
    uint32_t group_count = 0;
    pcre2_pattern_info(code.get(), PCRE2_INFO_CAPTURECOUNT, &group_count);

    const auto* text = reinterpret_cast<PCRE2_SPTR>(subject_.data());
    std::size_t start = 0;
    while (start <= subject_.size()) {
      // The subject was made valid above; checking it again on every call would cost a pass
      // over the whole text per match.
      const int rc = pcre2_match(code.get(), text, subject_.size(), start, PCRE2_NO_UTF_CHECK,
                                 data.get(), match_context.get());
      if (rc == PCRE2_ERROR_NOMATCH) break;
      if (rc <= 0) {
        // Stopped by a limit or a fault: no partial result.
        matches_.clear();
        return false;
      }
      const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data.get());
      Found found;
      found.whole = Span{ovector[0], std::max(ovector[0], ovector[1]), true};
      found.groups.resize(group_count);
      for (uint32_t g = 1; g <= group_count; ++g) {
        if (static_cast<int>(g) >= rc || ovector[2 * g] == PCRE2_UNSET) continue;
        found.groups[g - 1] = Span{ovector[2 * g], ovector[2 * g + 1], true};
      }
      const std::size_t end = found.whole.end;
      const bool empty = found.whole.start == end;
      matches_.push_back(std::move(found));
      if (!global) break;
      if (!empty) {
        start = end;
      } else if (end >= subject_.size()) {
        break;
      } else {
        start = end + CharLength(subject_, end);
      }
    }
    return true;
  } catch (...) {
    matches_.clear();
    return false;
  }
}

std::string RegexMatcher::SpanText(const Span& span) const {
  if (!span.set || span.start > span.end || span.end > subject_.size()) return "";
  return subject_.substr(span.start, span.end - span.start);
}

std::string RegexMatcher::Replace(std::string_view replacement) const {
  try {
    std::string out;
    std::size_t copied = 0;
    for (const Found& found : matches_) {
      out.append(subject_, copied, found.whole.start - copied);
      for (std::size_t i = 0; i < replacement.size(); ++i) {
        const char c = replacement[i];
        if (c != '$' || i + 1 == replacement.size()) {
          out += c;
          continue;
        }
        const char next = replacement[i + 1];
        const std::size_t group =
            next >= '1' && next <= '9' ? static_cast<std::size_t>(next - '0') : 0;
        if (next == '$') {
          out += '$';
        } else if (next == '&') {
          out += SpanText(found.whole);
        } else if (next == '`') {
          out.append(subject_, 0, found.whole.start);
        } else if (next == '\'') {
          out.append(subject_, found.whole.end);
        } else if (group != 0 && group <= found.groups.size()) {
          out += SpanText(found.groups[group - 1]);
        } else {
          out += c;  // no such group: the text stays as written
          continue;
        }
        ++i;
      }
      copied = found.whole.end;
    }
    out.append(subject_, std::min(copied, subject_.size()));
    return out;
  } catch (...) {
    return "";
  }
}

std::string RegexMatcher::GetMatchText(int match) const {
  if (match < 1 || match > GetMatchCount()) return "";
  return SpanText(matches_[static_cast<std::size_t>(match - 1)].whole);
}

std::string RegexMatcher::GetSubMatchText(int match, int group) const {
  if (match < 1 || match > GetMatchCount() || group < 1) return "";
  const Found& found = matches_[static_cast<std::size_t>(match - 1)];
  if (static_cast<std::size_t>(group) > found.groups.size()) return "";
  return SpanText(found.groups[static_cast<std::size_t>(group - 1)]);
}

int RegexMatcher::GetSubMatchCount() const {
  return matches_.empty() ? 0 : static_cast<int>(matches_.front().groups.size());
}

std::string RegexMatcher::Quote(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size() * 2);
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    const bool plain = byte >= 0x80 || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
                       (c >= 'a' && c <= 'z') || c == '_';
    if (plain) {
      out += c;
    } else if (byte < 0x20 || byte == 0x7F) {
      out += "\\x{";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
      out += '}';
    } else {
      // Any other ASCII character after a backslash stands for itself.
      out += '\\';
      out += c;
    }
  }
  return out;
}

}  // namespace base
