#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace base {

// Searches a text with a regular expression (the VBScript RegExp dialect the program's patterns
// are written in, run by PCRE2 in UTF-8 mode) and hands out the matches and their groups by
// number, both counted from 1.
//
// Modes: letter case is ignored unless asked for; multi-line "^" and "$" also match at every
// line feed; global finds every non-overlapping match (an empty match moves on by one
// character, so "x*" in "abc" matches four times), otherwise only the first. The dot matches
// anything but a line feed, so ".*" at the end of a CR LF line takes the CR.
//
// A search that needs more than kMatchLimit backtracking steps from one starting point, more
// than kStepBudget pattern steps in all, or more than kTimeBudget of time in all (a hostile
// pattern or text), stops and counts as failed with no matches, so it cannot hang the thread.
// The time bound is what stops items that do much work in one step, such as a possessive or
// atomic repeat run again from every starting point. A byte of the subject that is no UTF-8 is read
// as "?".
//
// An instance belongs to one thread; copies are independent.
class RegexMatcher {
 public:
  static constexpr std::uint32_t kMatchLimit = 10'000'000;
  static constexpr std::uint32_t kDepthLimit = 1'000'000;
  static constexpr std::uint32_t kHeapLimitKib = 128 * 1024;
  static constexpr std::uint64_t kStepBudget = 10'000'000;
  static constexpr std::chrono::milliseconds kTimeBudget{1000};

  // The bounds of one search. The defaults (ten million steps, one second) suit replies of a
  // few megabytes, at the few steps per byte the program's own patterns take, and stop a runaway
  // search within about a second; a search over one whole large reply takes LimitsForSubject.
  struct Limits {
    std::uint32_t match_limit = kMatchLimit;
    std::uint64_t step_budget = kStepBudget;
    std::chrono::milliseconds time_budget = kTimeBudget;
  };

  // The bounds for a search of one whole reply of `subject_size` bytes: the budgets grow with
  // the reply, so that the program's own patterns read a large account's reply to its end (the
  // defaults' ten million steps run out a few megabytes in), while a runaway search still stops.
  [[nodiscard]] static Limits LimitsForSubject(std::size_t subject_size);

  RegexMatcher() = default;
  explicit RegexMatcher(Limits limits) : limits_(limits) {}

  // Runs the search and keeps its matches and the subject. True when the search ran (also when
  // it found nothing); false for an invalid pattern or a search stopped by the limits, both of
  // which leave no matches. With `quote_marker` every "#引号" in the pattern stands for '"'.
  bool Match(std::string_view pattern, std::string_view subject, bool case_sensitive = false,
             bool multi_line = true, bool global = true, bool quote_marker = false);

  // The pattern of the last search (after the quote marker); empty before the first.
  [[nodiscard]] std::string GetPattern() const { return pattern_; }
  // The subject with every kept match replaced: "$1" to "$9" stand for the groups, "$&" for the
  // match, "$`" and "$'" for the text before and after it, "$$" for "$".
  [[nodiscard]] std::string Replace(std::string_view replacement) const;
  [[nodiscard]] int GetMatchCount() const { return static_cast<int>(matches_.size()); }
  // Empty when there is no such match.
  [[nodiscard]] std::string GetMatchText(int match) const;
  // Empty when there is no such match or group, or when the group took no part in the match.
  [[nodiscard]] std::string GetSubMatchText(int match, int group) const;
  // The number of groups of the first match; 0 when there is none.
  [[nodiscard]] int GetSubMatchCount() const;

  // A pattern that matches exactly the given text, for outside text placed into a pattern.
  [[nodiscard]] static std::string Quote(std::string_view text);

 private:
  struct Span {
    std::size_t start = 0;
    std::size_t end = 0;
    bool set = false;
  };
  struct Found {
    Span whole;
    std::vector<Span> groups;  // group 1 first
  };

  [[nodiscard]] std::string SpanText(const Span& span) const;

  Limits limits_;
  std::string pattern_;
  std::string subject_;
  std::vector<Found> matches_;
};

}  // namespace base
