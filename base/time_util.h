#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "base/window_port.h"

namespace base {

// The calling thread's random engine, seeded once from std::random_device. One per thread, so
// draws need no lock and two draws in the same millisecond still differ.
[[nodiscard]] std::mt19937_64& ThreadRandomEngine();

// Milliseconds since 1970-01-01 00:00:00 UTC as 13 digits, whatever the machine's time zone;
// with `seconds_only` the first 10 of them.
[[nodiscard]] std::string GetUnixTimestamp(bool seconds_only = false);

// `count` random decimal digits: mode 0 any digit, mode 1 odd digits only, any other mode even
// digits only. The first digit may be 0.
[[nodiscard]] std::string MakeRandomDigits(int count, int mode = 0);

// A number from `minimum` to `maximum` with equal chances; a maximum of 0 stands for
// 2147483647. Bounds given the wrong way round are swapped.
[[nodiscard]] int GetRandomNumber(int minimum, int maximum);

// Waits `amount` milliseconds (unit 0), seconds (1), minutes (2) or hours (3); no amount with
// unit 0 waits until stopped. On the window thread the window's events keep flowing meanwhile;
// on any other thread a stop request of the thread ends the wait early. True when the whole time
// has passed, false when a stop request ended it.
bool WaitWithMessagePump(WindowPort& port, std::optional<std::int64_t> amount, int unit = 0);

// A local calendar date and time.
struct DateTime {
  int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
  friend bool operator==(const DateTime&, const DateTime&) = default;
};

[[nodiscard]] DateTime CurrentLocalDateTime();
// The machine's local date and time at that instant.
[[nodiscard]] DateTime LocalDateTime(std::chrono::system_clock::time_point instant);

// 1 when the user's locale writes times on a 24-hour clock, 0 when on a 12-hour one.
[[nodiscard]] int GetLocaleTimeFlag();

// The date written by the date picture followed directly by the time written by the time
// picture, in the user's locale. Pictures as the Windows date and time formats take them:
// yyyy yy y, MMMM MMM MM M, dddd ddd dd d, HH H hh h, mm m, ss s, tt t, text in single quotes.
// A picture shorter than three characters gives nothing for its half; an impossible date-time
// gives an empty text.
[[nodiscard]] std::string FormatDateTime(const DateTime& date_time, std::string_view date_picture,
                                         std::string_view time_picture);

// The instant a received message's stamp (its CreateTime) names, as seconds since 1970-01-01
// 00:00:00 UTC: a 10-character stamp is seconds, any other one milliseconds (cut to their
// second). nullopt when the stamp is no number, or has more digits than a 64-bit count of
// milliseconds holds.
[[nodiscard]] std::optional<std::int64_t> MessageStampSeconds(std::string_view stamp);

// The shown time of a received message, in the machine's zone. A 10-character stamp is seconds,
// shown as "2016-12-05 14:03:09" (12-hour hours on a 12-hour locale); any other stamp is
// milliseconds, shown as "2016-12-5 14:03:09". Empty when the stamp is no number.
[[nodiscard]] std::string FormatMessageTime(std::string_view stamp);
// The same into `text`, which keeps its storage (the loop formats one time per message).
void FormatMessageTime(std::string_view stamp, std::string& text);

// The time text that ends log lines: "2016年12月5日9时5分30秒", numbers without leading zeros,
// trailing zero parts left off ("…9时5分", "…9时", and only the date at midnight).
[[nodiscard]] std::string FormatLogTime(const DateTime& local);
[[nodiscard]] std::string CurrentLogTime();

// Flashes the status line 标签_提示 (orange and white, ending white) and returns at once: the
// window port runs the flash on the window's side, so no thread of its own
// (FlashPromptLabelThread) is started.
void FlashPromptLabel(WindowPort& port);

}  // namespace base
