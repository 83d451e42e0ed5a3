#pragma once

#include <atomic>
#include <chrono>
#include <ctime>
#include <functional>
#include <memory>

namespace testing_support {

// A clock the test moves by hand; copies of its function all read the one time. Starts at the
// real time.
class ManualClock {
 public:
  using time_point = std::chrono::system_clock::time_point;

  void Set(time_point when) { now_->store(when.time_since_epoch().count()); }
  void Advance(std::chrono::system_clock::duration by) { now_->fetch_add(by.count()); }
  // The machine's local time given, in the time zone that TZ names now. A time that the end of
  // daylight saving shows twice is the first with `is_dst` 1, the second with 0.
  void SetLocal(int year, int month, int day, int hour, int minute, int second = 0,
                int is_dst = -1) {
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = is_dst;
    Set(std::chrono::system_clock::from_time_t(std::mktime(&local)));
  }

  [[nodiscard]] std::function<time_point()> Function() const {
    return [now = now_] { return time_point(std::chrono::system_clock::duration(now->load())); };
  }

 private:
  std::shared_ptr<std::atomic<std::chrono::system_clock::rep>> now_ =
      std::make_shared<std::atomic<std::chrono::system_clock::rep>>(
          std::chrono::system_clock::now().time_since_epoch().count());
};

}  // namespace testing_support
