/*
 * Checks the time and random helpers: epoch stamps in several time zones, bounded random numbers
 * and random digit strings, waits that pump window events or end on a worker's stop, and the
 * formatting of stamps, date pictures and log times. Zone and locale tests set TZ or LC_ALL
 * through ScopedEnv for one test or loop pass, so expectations depend only on the zone named in
 * each case. Window side effects are observed through a RecordingWindowPort, whose recorded calls
 * show whether a helper pumped events or flashed a control. Waits run either on the test thread,
 * which the port treats as its window thread, or on a ThreadHost worker, whose stop token can end
 * them early.
 */
#include "base/time_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/thread_host.h"
#include "support/recording_window_port.h"
#include "support/scoped_env.h"

namespace {

using testing_support::ScopedEnv;

// True for the empty string as well, since all_of over no characters holds; callers check the
// length first.
bool AllDigits(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Wall-clock milliseconds since the epoch, used to bracket the stamp under test.
std::int64_t NowMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

class GetUnixTimestampTest : public ::testing::TestWithParam<const char*> {};

// Under UTC+8 and elsewhere alike the stamp is the true epoch time.
TEST_P(GetUnixTimestampTest, IsEpochMillisecondsInEveryZone) {
  // Reading the clock before and after the call means the stamp must fall between the two
  // readings, whatever offset the zone carries.
  ScopedEnv zone("TZ", GetParam());
  const std::int64_t before = NowMilliseconds();
  const std::string stamp = base::GetUnixTimestamp();
  const std::int64_t after = NowMilliseconds();
  // Thirteen digits is the width of current epoch milliseconds.
  ASSERT_EQ(stamp.size(), 13u);
  ASSERT_TRUE(AllDigits(stamp));
  EXPECT_GE(std::stoll(stamp), before);
  EXPECT_LE(std::stoll(stamp), after);

  const std::string seconds = base::GetUnixTimestamp(true);
  // Ten digits for whole seconds.
  ASSERT_EQ(seconds.size(), 10u);
  EXPECT_GE(std::stoll(seconds), before / 1000);
  // The upper bound allows one second of slack beyond the later reading.
  EXPECT_LE(std::stoll(seconds), after / 1000 + 1);
}

INSTANTIATE_TEST_SUITE_P(Zones, GetUnixTimestampTest,
                         ::testing::Values("UTC", "Asia/Shanghai", "America/New_York"));

struct RandomRangeCase {
  std::string name;
  int minimum, maximum;
  int low, high;  // every draw lies in [low, high]
};

class GetRandomNumberTest : public ::testing::TestWithParam<RandomRangeCase> {};

// Five hundred draws per case check only the bounds, not the spread of the values.
TEST_P(GetRandomNumberTest, StaysInRange) {
  const RandomRangeCase& c = GetParam();
  for (int draw = 0; draw < 500; ++draw) {
    const int value = base::GetRandomNumber(c.minimum, c.maximum);
    ASSERT_GE(value, c.low);
    ASSERT_LE(value, c.high);
  }
}

// Swapped bounds still give the range between them (5, 3 gives 3 to 5), and a maximum of zero is
// expected to widen the range up to INT_MAX.
INSTANTIATE_TEST_SUITE_P(
    Cases, GetRandomNumberTest,
    ::testing::Values(RandomRangeCase{"One", 1, 1, 1, 1}, RandomRangeCase{"Digit", 0, 9, 0, 9},
                      RandomRangeCase{"Negative", -5, -1, -5, -1},
                      RandomRangeCase{"Swapped", 5, 3, 3, 5},
                      RandomRangeCase{"ZeroMaximumIsLargest", 7, 0, 7, INT_MAX}),
    [](const auto& info) { return info.param.name; });

// With the range 0 to INT_MAX, a single draw lands below 32768 with a chance of about 2^-16, so
// all one hundred doing so would point to a generator capped at that width.
TEST(RandomTest, WideRangesReachPastTheFirst32768Values) {
  int largest = 0;
  for (int draw = 0; draw < 100; ++draw) largest = std::max(largest, base::GetRandomNumber(0, 0));
  EXPECT_GT(largest, 32767);
}

// Twenty-one 15-digit strings, twenty in a tight loop and one on a fresh thread, must all differ;
// a generator seeded again for each call, or seeded the same way on every thread, would repeat.
TEST(RandomTest, DrawsInQuickSuccessionAndOnOtherThreadsDiffer) {
  std::set<std::string> seen;
  for (int draw = 0; draw < 20; ++draw) seen.insert(base::MakeRandomDigits(15));
  std::string other;
  std::thread([&other] { other = base::MakeRandomDigits(15); }).join();
  seen.insert(other);
  EXPECT_EQ(seen.size(), 21u);
}

struct DigitsCase {
  std::string name;
  int count, mode;
  std::string allowed;
};

class MakeRandomDigitsTest : public ::testing::TestWithParam<DigitsCase> {};

// One hundred draws give at least 1000 digits for the ten-digit cases, so every allowed digit is
// expected to appear at least once.
TEST_P(MakeRandomDigitsTest, GivesCountDigitsOfTheMode) {
  const DigitsCase& c = GetParam();
  std::set<char> seen;
  for (int draw = 0; draw < 100; ++draw) {
    // Mode 1 gives odd digits, mode 2 and any other nonzero mode such as 7 give even ones, and
    // mode 0 gives all ten.
    const std::string digits = base::MakeRandomDigits(c.count, c.mode);
    ASSERT_EQ(digits.size(), static_cast<std::size_t>(c.count));
    seen.insert(digits.begin(), digits.end());
  }
  // Every allowed digit turns up (0 among them for mode 0), and nothing else.
  EXPECT_EQ(std::string(seen.begin(), seen.end()), c.count == 0 ? "" : c.allowed);
}

INSTANTIATE_TEST_SUITE_P(Cases, MakeRandomDigitsTest,
                         ::testing::Values(DigitsCase{"DeviceId", 15, 0, "0123456789"},
                                           DigitsCase{"Odd", 10, 1, "13579"},
                                           DigitsCase{"Even", 10, 2, "02468"},
                                           DigitsCase{"OtherModeEven", 10, 7, "02468"},
                                           DigitsCase{"None", 0, 0, ""}),
                         [](const auto& info) { return info.param.name; });

// The worker starts a one-hour wait; only the stop request can end it inside the ten-second join
// deadline.
TEST(WaitWithMessagePumpTest, WorkerWaitEndsEarlyOnAStopRequest) {
  testing_support::RecordingWindowPort port;
  base::ThreadHost host;
  std::atomic<bool> started{false};
  std::optional<bool> result;
  const base::ThreadId id = host.Start("wait",
                                       [&](std::stop_token) {
                                         // Set before the wait begins, so the stop is requested
                                         // while the worker is waiting rather than before it
                                         // starts.
                                         started = true;
                                         result =
                                             base::WaitWithMessagePump(port, 1, 3);  // one hour
                                       })
                                .Release();
  while (!started) std::this_thread::yield();
  ASSERT_TRUE(host.StopAndJoin(id, std::chrono::seconds(10)));
  // False reports a wait cut short by a stop, as opposed to one that ran its full time.
  EXPECT_EQ(result, false);
  EXPECT_TRUE(port.Calls().empty());  // a worker never pumps the window's events
}

// A wait of 20 in the default unit ends by itself on a worker, and true reports that it ran its
// full time.
TEST(WaitWithMessagePumpTest, WorkerWaitRunsItsTimeWithoutAStop) {
  testing_support::RecordingWindowPort port;
  base::ThreadHost host;
  std::optional<bool> result;
  const base::ThreadId id =
      host.Start("wait", [&](std::stop_token) { result = base::WaitWithMessagePump(port, 20); })
          .Release();
  ASSERT_TRUE(host.Join(id, std::chrono::seconds(10)));
  EXPECT_EQ(result, true);
}

TEST(WaitWithMessagePumpTest, WindowThreadKeepsProcessingEvents) {
  testing_support::RecordingWindowPort port;  // this thread is its window thread
  // On the window thread the helper keeps calling ProcessEvents while it waits, and makes no other
  // kind of port call.
  EXPECT_TRUE(base::WaitWithMessagePump(port, 30, 0));
  const auto calls = port.Calls();
  EXPECT_FALSE(calls.empty());
  EXPECT_TRUE(std::all_of(calls.begin(), calls.end(),
                          [](const auto& call) { return call.what == "ProcessEvents"; }));
}

// Zero, negative and absent amounts all return true without waiting.
TEST(WaitWithMessagePumpTest, NothingToWaitReturnsAtOnce) {
  testing_support::RecordingWindowPort port;
  EXPECT_TRUE(base::WaitWithMessagePump(port, 0, 1));
  EXPECT_TRUE(base::WaitWithMessagePump(port, -5, 2));
  EXPECT_TRUE(base::WaitWithMessagePump(port, std::nullopt, 1));  // no amount: nothing to wait
}

// A stamp and the text it shows on machines in each of the zones named.
struct StampCase {
  // The stamp is given as text, so malformed and over-long input can be tested.
  std::string name, stamp;
  // Each pair is a TZ value and the text expected under it; an empty expected text means the stamp
  // is refused.
  std::vector<std::pair<const char*, std::string>> shown;  // zone, text
};

constexpr const char* kShanghai = "Asia/Shanghai";
constexpr const char* kUtc = "UTC";
constexpr const char* kNewYork = "America/New_York";

class FormatMessageTimeTest : public ::testing::TestWithParam<StampCase> {};

TEST_P(FormatMessageTimeTest, Formats) {
  // A 24-hour locale keeps the hour in the expected text independent of a 12-hour clock setting.
  ScopedEnv locale("LC_ALL", "C.UTF-8");  // a 24-hour locale
  for (const auto& [zone_name, expected] : GetParam().shown) {
    SCOPED_TRACE(zone_name);
    // Set for one loop pass only, so the zones do not leak into one another.
    ScopedEnv zone("TZ", zone_name);
    EXPECT_EQ(base::FormatMessageTime(GetParam().stamp), expected);
  }
}

// Worked numbers: 1480910400 is 04:00 UTC, which is 12:00 at UTC+8 and 23:00 the day before at
// UTC-5; 1480917789 is 7389 seconds later, that is 2h 3m 9s, giving 14:03:09. Ten-digit stamps
// show a two-digit day ("05") but a one-digit month ("1970-1-01"), while thirteen-digit stamps
// show a one-digit day ("2016-12-5"). Anything that is not all digits, is negative, is empty, or
// is 22 characters long gives an empty result.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatMessageTimeTest,
    ::testing::Values(
        // Ten digits of seconds follow the machine's zone too, as the log lines beside them.
        StampCase{"Seconds",
                  "1480910400",
                  {{kShanghai, "2016-12-05 12:00:00"},
                   {kUtc, "2016-12-05 04:00:00"},
                   {kNewYork, "2016-12-04 23:00:00"}}},
        StampCase{"SecondsAfternoon", "1480917789", {{kShanghai, "2016-12-05 14:03:09"}}},
        StampCase{"SecondsZero", "0000000000", {{kUtc, "1970-1-01 00:00:00"}}},
        StampCase{"SecondsTwoDigitMonth", "1476000000", {{kShanghai, "2016-10-09 16:00:00"}}},
        StampCase{"SecondsLargest", "9999999999", {{kUtc, "2286-11-20 17:46:39"}}},
        // Milliseconds follow the machine's zone.
        StampCase{"Milliseconds",
                  "1480910400007",
                  {{kShanghai, "2016-12-5 12:00:00"},
                   {kUtc, "2016-12-5 04:00:00"},
                   {kNewYork, "2016-12-4 23:00:00"}}},
        StampCase{"TenCharactersNotDigits", "14809104x0", {{kUtc, ""}}},
        StampCase{"NotANumber", "1480910400abc", {{kUtc, ""}}},
        StampCase{"Negative", "-1480910400007", {{kUtc, ""}}},
        StampCase{"TooLong", "1234567890123456789012", {{kUtc, ""}}},
        StampCase{"Empty", "", {{kUtc, ""}}}),
    [](const auto& info) { return info.param.name; });

TEST(LocaleTimeFlagTest, CLocaleUsesA24HourClock) {
  ScopedEnv locale("LC_ALL", "C.UTF-8");
  // One marks a 24-hour clock for the C locale.
  EXPECT_EQ(base::GetLocaleTimeFlag(), 1);
}

struct PictureCase {
  std::string name;
  base::DateTime date_time;
  std::string date_picture, time_picture, expected;
};

class FormatDateTimeTest : public ::testing::TestWithParam<PictureCase> {};

// The date and time pictures are formatted separately and concatenated, so any space between them
// must sit inside one of the pictures.
TEST_P(FormatDateTimeTest, Formats) {
  ScopedEnv locale("LC_ALL", "C.UTF-8");
  const PictureCase& c = GetParam();
  EXPECT_EQ(base::FormatDateTime(c.date_time, c.date_picture, c.time_picture), c.expected);
}

// Monday 5 December 2016, 14:03:09.
constexpr base::DateTime kAfternoon{2016, 12, 5, 14, 3, 9};

// Date codes follow the cases: yyyy and yy are the year, M and MM the month without and with
// padding, MMM and MMMM its short and long names, d and dd the day, ddd and dddd the weekday
// names, H and HH a 24-hour hour, h and hh a 12-hour one, tt the AM or PM marker, and text in
// single quotes is copied as is. The picture "M" by itself yields nothing, leaving only the time
// part. An impossible date, such as 29 February 2017 or hour 24, empties the whole result, while
// 29 February 2016 is accepted.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatDateTimeTest,
    ::testing::Values(
        PictureCase{"TwentyFourHour", kAfternoon, "yyyy-M-dd ", "HH:mm:ss", "2016-12-05 14:03:09"},
        PictureCase{"TwelveHourWithoutMarker", kAfternoon, "yyyy-M-dd ", "hh:mm:ss",
                    "2016-12-05 02:03:09"},
        PictureCase{"NoLeadingZeros", base::DateTime{2016, 3, 5, 9, 4, 7}, "yyyy-M-d ", "H:m:s",
                    "2016-3-5 9:4:7"},
        PictureCase{"MidnightIsTwelveOnTwelveHourClock", base::DateTime{2016, 3, 5, 0, 0, 0},
                    "yy/MM/dd", " h tt", "16/03/05 12 AM"},
        PictureCase{"Names", kAfternoon, "ddd, MMM d", " (dddd, MMMM)",
                    "Mon, Dec 5 (Monday, December)"},
        PictureCase{"QuotedText", kAfternoon, "yyyy'年'M'月'd'日'", "H'点'", "2016年12月5日14点"},
        PictureCase{"ShortPictureGivesNothing", kAfternoon, "M", "HH:mm", "14:03"},
        PictureCase{"InvalidDay", base::DateTime{2017, 2, 29, 0, 0, 0}, "yyyy-M-dd ", "HH:mm:ss",
                    ""},
        PictureCase{"LeapDay", base::DateTime{2016, 2, 29, 0, 0, 0}, "yyyy-M-dd", "", "2016-2-29"},
        PictureCase{"InvalidHour", base::DateTime{2016, 1, 1, 24, 0, 0}, "yyyy-M-dd ", "HH:mm:ss",
                    ""}),
    [](const auto& info) { return info.param.name; });

struct LogTimeCase {
  std::string name;
  base::DateTime local;
  std::string expected;
};

class FormatLogTimeTest : public ::testing::TestWithParam<LogTimeCase> {};

// Trailing parts that are zero are dropped from the end only: seconds, then minutes, then the
// hour.
TEST_P(FormatLogTimeTest, LeavesOffTrailingZeroParts) {
  EXPECT_EQ(base::FormatLogTime(GetParam().local), GetParam().expected);
}

// A zero followed by a nonzero later part is kept (9时0分30秒), and exact midnight leaves only the
// date.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatLogTimeTest,
    ::testing::Values(
        LogTimeCase{"Full", {2016, 12, 5, 9, 5, 30}, "2016年12月5日9时5分30秒"},
        LogTimeCase{"ZeroSeconds", {2016, 12, 5, 9, 5, 0}, "2016年12月5日9时5分"},
        LogTimeCase{"FullHour", {2016, 12, 5, 9, 0, 0}, "2016年12月5日9时"},
        LogTimeCase{"Midnight", {2016, 12, 5, 0, 0, 0}, "2016年12月5日"},
        LogTimeCase{"InnerZeroKept", {2016, 12, 5, 9, 0, 30}, "2016年12月5日9时0分30秒"},
        LogTimeCase{"JustAfterMidnight", {2016, 12, 5, 0, 0, 5}, "2016年12月5日0时0分5秒"}),
    [](const auto& info) { return info.param.name; });

TEST(FlashPromptLabelTest, AsksTheWindowToFlashTheStatusLine) {
  testing_support::RecordingWindowPort port;
  // Called from a thread other than the test's own, which still reaches the port.
  std::thread([&port] { base::FlashPromptLabel(port); }).join();
  const auto calls = port.Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].what, "Flash");
  // A single Flash call aimed at the control the test names, and nothing else.
  EXPECT_EQ(calls[0].control, base::Controls::标签_提示);
}

}  // namespace
