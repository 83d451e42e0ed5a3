#include "base/time_util.h"

#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <mutex>
#include <thread>

#include "base/thread_host.h"

namespace base {
namespace {

using Clock = std::chrono::steady_clock;

// Longer than any program run; keeps deadline arithmetic far from overflow.
constexpr std::chrono::milliseconds kLongestWait = std::chrono::hours(24 * 365 * 100);
// How much window work runs between two looks at the clock on the window thread.
constexpr int kPumpSliceMilliseconds = 10;

std::chrono::milliseconds WaitLength(std::optional<std::int64_t> amount, int unit) {
  if (!amount) {
    if (unit == 0) return kLongestWait;
    amount = 0;
  }
  if (*amount <= 0) return std::chrono::milliseconds(0);
  std::int64_t factor = 1;
  switch (unit) {
    case 1:
      factor = 1000;
      break;
    case 2:
      factor = 60'000;
      break;
    case 3:
      factor = 3'600'000;
      break;
    default:
      break;
  }
  if (*amount > kLongestWait.count() / factor) return kLongestWait;
  return std::chrono::milliseconds(*amount * factor);
}

// The user's locale from the environment, for names and clock style; "C" when the environment
// names a locale that is not installed. Freed on destruction.
class UserLocale {
 public:
  UserLocale() {
    locale_ = newlocale(LC_TIME_MASK | LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
    if (locale_ == static_cast<locale_t>(nullptr)) {
      locale_ = newlocale(LC_TIME_MASK | LC_CTYPE_MASK, "C", static_cast<locale_t>(nullptr));
    }
    const std::string format = Item(T_FMT);
    twelve_hour_ = format.find("%I") != std::string::npos ||
                   format.find("%l") != std::string::npos || format.find("%r") != std::string::npos;
  }
  UserLocale(const UserLocale&) = delete;
  UserLocale& operator=(const UserLocale&) = delete;
  ~UserLocale() {
    if (locale_ != static_cast<locale_t>(nullptr)) freelocale(locale_);
  }

  [[nodiscard]] std::string Item(nl_item item) const {
    if (locale_ == static_cast<locale_t>(nullptr)) return {};
    const char* value = nl_langinfo_l(item, locale_);
    return value == nullptr ? std::string() : std::string(value);
  }
  // Whether the locale's time format counts the hours to twelve.
  [[nodiscard]] bool TwelveHour() const { return twelve_hour_; }
  // Month and day names in a locale that does not write UTF-8 would be foreign bytes in the
  // program's text; the C names stand in for them.
  [[nodiscard]] std::string TextItem(nl_item item) const {
    const std::string codeset = Item(CODESET);
    if (codeset == "UTF-8" || codeset == "ANSI_X3.4-1968") return Item(item);
    const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    if (c_locale == static_cast<locale_t>(nullptr)) return {};
    std::string value = nl_langinfo_l(item, c_locale);
    freelocale(c_locale);
    return value;
  }

 private:
  locale_t locale_;
  bool twelve_hour_ = false;
};

// Building a locale costs far more than formatting with it, and every received message is
// formatted: each thread builds the user's locale once.
const UserLocale& ThreadUserLocale() {
  thread_local const UserLocale locale;
  return locale;
}

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
std::int64_t DaysFromCivil(std::int64_t year, int month, int day) {
  year -= month <= 2 ? 1 : 0;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t year_of_era = year - era * 400;
  const std::int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t day_of_era =
      year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[static_cast<std::size_t>(month - 1)];
}

bool IsValid(const DateTime& t) {
  return t.year >= 1 && t.year <= 9999 && t.month >= 1 && t.month <= 12 && t.day >= 1 &&
         t.day <= DaysInMonth(t.year, t.month) && t.hour >= 0 && t.hour <= 23 && t.minute >= 0 &&
         t.minute <= 59 && t.second >= 0 && t.second <= 59;
}

std::string TwoDigits(int value) {
  return std::string(1, static_cast<char>('0' + value / 10 % 10)) +
         static_cast<char>('0' + value % 10);
}

// One run of a picture letter, e.g. "MMM", written out.
std::string FormatField(char letter, std::size_t run, const DateTime& t, const UserLocale& locale) {
  const int hour12 = t.hour % 12 == 0 ? 12 : t.hour % 12;
  const auto number = [run](int value) {
    return run >= 2 ? TwoDigits(value) : std::to_string(value);
  };
  switch (letter) {
    case 'y':
      if (run >= 3) return std::to_string(t.year);
      return run == 2 ? TwoDigits(t.year % 100) : std::to_string(t.year % 100);
    case 'M':
      if (run >= 4) return locale.TextItem(MON_1 + t.month - 1);
      if (run == 3) return locale.TextItem(ABMON_1 + t.month - 1);
      return number(t.month);
    case 'd': {
      const int weekday = static_cast<int>((DaysFromCivil(t.year, t.month, t.day) % 7 + 11) % 7);
      if (run >= 4) return locale.TextItem(DAY_1 + weekday);
      if (run == 3) return locale.TextItem(ABDAY_1 + weekday);
      return number(t.day);
    }
    case 'H':
      return number(t.hour);
    case 'h':
      return number(hour12);
    case 'm':
      return number(t.minute);
    case 's':
      return number(t.second);
    case 't': {
      const std::string marker = locale.TextItem(t.hour < 12 ? AM_STR : PM_STR);
      return run == 1 ? marker.substr(0, 1) : marker;
    }
    default:
      return std::string(run, letter);
  }
}

std::size_t CharacterCount(std::string_view utf8) {
  return static_cast<std::size_t>(
      std::count_if(utf8.begin(), utf8.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

std::string FormatPicture(std::string_view picture, const DateTime& t, const UserLocale& locale) {
  if (CharacterCount(picture) < 3) return {};
  static constexpr std::string_view kLetters = "yMdHhmst";
  std::string out;
  for (std::size_t at = 0; at < picture.size();) {
    const char c = picture[at];
    if (c == '\'') {
      // Quoted text is copied; two quotes in a row stand for one.
      for (++at; at < picture.size(); ++at) {
        if (picture[at] == '\'') {
          if (at + 1 < picture.size() && picture[at + 1] == '\'') {
            out += '\'';
            ++at;
            continue;
          }
          ++at;
          break;
        }
        out += picture[at];
      }
      continue;
    }
    if (kLetters.find(c) == std::string_view::npos) {
      out += c;
      ++at;
      continue;
    }
    std::size_t run = 1;
    while (at + run < picture.size() && picture[at + run] == c) ++run;
    out += FormatField(c, run, t, locale);
    at += run;
  }
  return out;
}

// FormatDateTime's "yyyy-M-dd " and "HH:mm:ss" ("hh:mm:ss" in a twelve-hour locale) for a year
// of four digits, written straight into `text`: every received message's time passes here.
void WriteMessageTime(const DateTime& t, bool twelve_hour, std::string& text) {
  char shown[20];
  char* at = shown;
  const auto digits = [&at](int value, int count) {
    for (int i = count - 1; i >= 0; --i, value /= 10) at[i] = static_cast<char>('0' + value % 10);
    at += count;
  };
  digits(t.year, 4);
  *at++ = '-';
  digits(t.month, t.month >= 10 ? 2 : 1);
  *at++ = '-';
  digits(t.day, 2);
  *at++ = ' ';
  digits(twelve_hour ? (t.hour % 12 == 0 ? 12 : t.hour % 12) : t.hour, 2);
  *at++ = ':';
  digits(t.minute, 2);
  *at++ = ':';
  digits(t.second, 2);
  text.assign(shown, at);
}

bool IsDecimal(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::mt19937_64& ThreadRandomEngine() {
  thread_local std::mt19937_64 engine = [] {
    std::random_device device;
    std::seed_seq seed{device(), device(), device(), device(), device(), device()};
    return std::mt19937_64(seed);
  }();
  return engine;
}

std::string GetUnixTimestamp(bool seconds_only) {
  const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::system_clock::now().time_since_epoch())
                                .count();
  std::string stamp = std::to_string(milliseconds);
  if (seconds_only) stamp.resize(std::min<std::size_t>(stamp.size(), 10));
  return stamp;
}

int GetRandomNumber(int minimum, int maximum) {
  if (maximum == 0) maximum = INT_MAX;
  if (minimum > maximum) std::swap(minimum, maximum);
  return std::uniform_int_distribution<int>(minimum, maximum)(ThreadRandomEngine());
}

std::string MakeRandomDigits(int count, int mode) {
  std::string digits;
  for (int i = 0; i < count; ++i) {
    if (mode == 0) {
      digits += static_cast<char>('0' + GetRandomNumber(0, 9));
    } else {
      const int pick = GetRandomNumber(1, 5);
      digits += static_cast<char>('0' + (mode == 1 ? 2 * pick - 1 : 2 * pick - 2));
    }
  }
  return digits;
}

bool WaitWithMessagePump(WindowPort& port, std::optional<std::int64_t> amount, int unit) {
  const std::stop_token token = CurrentStopToken();
  const Clock::time_point deadline = Clock::now() + WaitLength(amount, unit);
  if (port.IsWindowThread()) {
    for (;;) {
      if (token.stop_requested()) return false;
      const Clock::time_point now = Clock::now();
      if (now >= deadline) return true;
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
      const int slice = static_cast<int>(std::min<std::int64_t>(left, kPumpSliceMilliseconds));
      // In slices, so that a stop request is seen between them.
      port.ProcessEvents(slice);
    }
  }
  std::mutex mutex;
  std::condition_variable_any wake;
  std::unique_lock lock(mutex);
  wake.wait_until(lock, token, deadline, [] { return false; });
  return !token.stop_requested();
}

DateTime CurrentLocalDateTime() { return LocalDateTime(std::chrono::system_clock::now()); }

DateTime LocalDateTime(std::chrono::system_clock::time_point instant) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(instant);
  std::tm local{};
  localtime_r(&seconds, &local);
  return DateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                  local.tm_hour,        local.tm_min,     local.tm_sec};
}

int GetLocaleTimeFlag() { return ThreadUserLocale().TwelveHour() ? 0 : 1; }

std::string FormatDateTime(const DateTime& date_time, std::string_view date_picture,
                           std::string_view time_picture) {
  try {
    if (!IsValid(date_time)) return {};
    const UserLocale& locale = ThreadUserLocale();
    return FormatPicture(date_picture, date_time, locale) +
           FormatPicture(time_picture, date_time, locale);
  } catch (...) {
    return {};
  }
}

std::optional<std::int64_t> MessageStampSeconds(std::string_view stamp) {
  // More digits than a 64-bit count of milliseconds can hold are no time stamp.
  if (!IsDecimal(stamp) || stamp.size() > 18) return std::nullopt;
  std::int64_t value = 0;
  std::from_chars(stamp.data(), stamp.data() + stamp.size(), value);
  return stamp.size() == 10 ? value : value / 1000;
}

void FormatMessageTime(std::string_view stamp, std::string& text) {
  text.clear();
  try {
    const std::optional<std::int64_t> seconds = MessageStampSeconds(stamp);
    if (!seconds) return;
    // In the machine's zone, as the log lines and the chat window beside the lists show their
    // times.
    const std::time_t instant = static_cast<std::time_t>(*seconds);
    std::tm local{};
    if (localtime_r(&instant, &local) == nullptr) return;
    if (stamp.size() == 10) {
      WriteMessageTime(DateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                local.tm_hour, local.tm_min, local.tm_sec},
                       ThreadUserLocale().TwelveHour(), text);
      return;
    }
    text = std::to_string(local.tm_year + 1900) + "-" + std::to_string(local.tm_mon + 1) + "-" +
           std::to_string(local.tm_mday) + " " + TwoDigits(local.tm_hour) + ":" +
           TwoDigits(local.tm_min) + ":" + TwoDigits(local.tm_sec);
  } catch (...) {
    text.clear();
  }
}

std::string FormatMessageTime(std::string_view stamp) {
  std::string text;
  FormatMessageTime(stamp, text);
  return text;
}

std::string FormatLogTime(const DateTime& local) {
  std::string text = std::to_string(local.year) + "年" + std::to_string(local.month) + "月" +
                     std::to_string(local.day) + "日";
  if (local.hour == 0 && local.minute == 0 && local.second == 0) return text;
  text += std::to_string(local.hour) + "时";
  if (local.minute == 0 && local.second == 0) return text;
  text += std::to_string(local.minute) + "分";
  if (local.second == 0) return text;
  return text + std::to_string(local.second) + "秒";
}

std::string CurrentLogTime() {
  // Workers write a line with the time for every rule they check, hundreds in one second: a
  // thread converts and formats each second once (the conversion takes the C library's lock).
  thread_local std::time_t formatted_second = -1;
  thread_local std::string formatted;
  const auto now = std::chrono::system_clock::now();
  const std::time_t second = std::chrono::system_clock::to_time_t(now);
  if (second != formatted_second) {
    formatted = FormatLogTime(LocalDateTime(now));
    formatted_second = second;
  }
  return formatted;
}

void FlashPromptLabel(WindowPort& port) { port.Flash(base::Controls::标签_提示); }

}  // namespace base
