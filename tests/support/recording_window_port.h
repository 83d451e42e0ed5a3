#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/window_port.h"

namespace testing_support {

// Stands in for the main window in core tests: remembers every call. A write to a control the
// main window's check does not know (one missing from Controls::kAll) fails the test.
class RecordingWindowPort : public base::WindowPort {
 public:
  // A write by name, so a test can compare it with a control (call.control == Controls::…) and
  // a failure prints it; a message box keeps its title in place of a control.
  struct Call {
    std::string what, control, text;
  };

  void SetText(base::Control control, const std::string& text) override {
    Add("SetText", control, text);
    {
      std::lock_guard lock(mutex_);
      texts_[control] = text;
    }
    if (on_text_) on_text_(control, text);
  }
  void SetTextColour(base::Control control, base::Rgb c) override {
    Add("SetTextColour", control, Rgb(c));
  }
  void Flash(base::Control control) override { Add("Flash", control, ""); }
  void SetButtonColours(base::Control control, base::ButtonColours colours) override {
    Add("SetButtonColours", control, Rgb(colours.normal));
    std::lock_guard lock(mutex_);
    colours_[control] = colours;
  }
  void SetHint(base::Control control, const std::string& hint) override {
    Add("SetHint", control, hint);
  }
  void SetEnabled(base::Control control, bool enabled) override {
    Add("SetEnabled", control, enabled ? "1" : "0");
  }
  void AppendLine(base::Control control, const std::string& line) override {
    Add("AppendLine", control, line);
  }
  void SetTimerPeriod(base::Control control, int ms) override {
    Add("SetTimerPeriod", control, std::to_string(ms));
  }
  void ShowMessageBox(const std::string& title, const std::string& text) override {
    Add("ShowMessageBox", title, text);
  }
  base::ButtonColours GetButtonColours(base::Control control) const override {
    std::lock_guard lock(mutex_);
    auto it = colours_.find(control);
    return it == colours_.end() ? base::ButtonColours{} : it->second;
  }
  bool IsWindowThread() const override { return std::this_thread::get_id() == window_thread_; }
  // No window events here: the time passes as it would on the window thread.
  void ProcessEvents(int ms) override {
    Add("ProcessEvents", "", std::to_string(ms));
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }

  // Runs on the writing thread after each SetText, so a test can hold a worker at one of its
  // steps. Set before any worker writes.
  void OnText(std::function<void(base::Control control, const std::string& text)> hook) {
    on_text_ = std::move(hook);
  }

  // The thread that counts as the window thread (the constructing one unless set).
  void SetWindowThread(std::thread::id id) { window_thread_ = id; }

  std::vector<Call> Calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  std::string Text(base::Control control) const {
    std::lock_guard lock(mutex_);
    auto it = texts_.find(control);
    return it == texts_.end() ? std::string() : it->second;
  }

 private:
  static std::string Rgb(base::Rgb c) {
    return std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue);
  }
  void Add(std::string what, base::Control control, std::string text) {
    if (std::ranges::find(base::Controls::kAll, control) == base::Controls::kAll.end())
      ADD_FAILURE() << what << " on " << control << ", which Controls::kAll does not list";
    Add(std::move(what), std::string(control.name()), std::move(text));
  }
  void Add(std::string what, std::string control, std::string text) {
    std::lock_guard lock(mutex_);
    calls_.push_back({std::move(what), std::move(control), std::move(text)});
  }

  mutable std::mutex mutex_;
  std::vector<Call> calls_;
  std::map<base::Control, std::string> texts_;
  std::map<base::Control, base::ButtonColours> colours_;
  std::thread::id window_thread_ = std::this_thread::get_id();
  std::function<void(base::Control, const std::string&)> on_text_;
};

}  // namespace testing_support
