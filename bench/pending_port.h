#pragma once

// A window port that costs what the program's does: every write is kept for its control until
// the window takes it, which the window does once per event-loop turn and a bench does between
// its measures (Take). The recording port of the tests keeps every call for good, and a bench
// whose workers log many lines would measure that port's growth instead of the program.

#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/window_port.h"

namespace bench {

class PendingPort : public base::WindowPort {
 public:
  void SetText(base::Control control, const std::string& text) override {
    Keep(control, [&](Pending& p) { p.text = text; });
  }
  void SetTextColour(base::Control control, base::Rgb colour) override {
    Keep(control, [&](Pending& p) { p.colour = colour; });
  }
  void Flash(base::Control control) override {
    Keep(control, [](Pending& p) { p.flash = true; });
  }
  void SetButtonColours(base::Control control, base::ButtonColours colours) override {
    Keep(control, [&](Pending& p) { p.colours = colours; });
  }
  void SetHint(base::Control control, const std::string& hint) override {
    Keep(control, [&](Pending& p) { p.hint = hint; });
  }
  void SetEnabled(base::Control control, bool enabled) override {
    Keep(control, [&](Pending& p) { p.enabled = enabled; });
  }
  void AppendLine(base::Control control, const std::string& line) override {
    Keep(control, [&](Pending& p) { p.lines.push_back(line); });
  }
  void SetTimerPeriod(base::Control control, int milliseconds) override {
    Keep(control, [&](Pending& p) { p.timer_period = milliseconds; });
  }
  void ShowMessageBox(const std::string& title, const std::string& text) override {
    std::lock_guard lock(mutex_);
    boxes_.push_back(title + text);
  }
  [[nodiscard]] base::ButtonColours GetButtonColours(base::Control) const override { return {}; }
  [[nodiscard]] bool IsWindowThread() const override {
    return std::this_thread::get_id() == window_thread_;
  }
  void ProcessEvents(int max_milliseconds) override {
    if (max_milliseconds > 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(max_milliseconds));
  }

  // What the window takes in one turn: everything kept so far. Returns the number of lines.
  std::size_t Take() {
    std::map<base::Control, Pending> taken;
    {
      std::lock_guard lock(mutex_);
      taken.swap(pending_);
      boxes_.clear();
    }
    std::size_t lines = 0;
    for (const auto& [control, pending] : taken) lines += pending.lines.size();
    return lines;
  }

 private:
  struct Pending {
    std::string text, hint;
    base::Rgb colour{};
    base::ButtonColours colours{};
    bool flash = false, enabled = true;
    int timer_period = 0;
    std::vector<std::string> lines;
  };
  template <typename Change>
  void Keep(base::Control control, const Change& change) {
    std::lock_guard lock(mutex_);
    change(pending_[control]);
  }

  std::mutex mutex_;
  std::map<base::Control, Pending> pending_;
  std::vector<std::string> boxes_;
  std::thread::id window_thread_ = std::this_thread::get_id();
};

}  // namespace bench
