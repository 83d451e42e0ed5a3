#pragma once

#include <cstdint>
#include <string>

#include "base/window_controls.h"

namespace base {

struct Rgb {
  std::uint8_t red = 0, green = 0, blue = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// Background colours of a button in its three looks.
struct ButtonColours {
  Rgb normal, hot, focused;
  friend bool operator==(const ButtonColours&, const ButtonColours&) = default;
};

// The few main-window elements that the core writes, addressed by their control names (all of
// them in base/window_controls.h: the status line, the banner, the lamps, the log boxes, the
// sign-in button and the timers). Every call may come from any thread and returns without waiting
// for the window: a worker never blocks on the GUI.
class WindowPort {
 public:
  virtual ~WindowPort() = default;

  virtual void SetText(Control control, const std::string& text) = 0;
  virtual void SetTextColour(Control control, Rgb colour) = 0;
  // Switches the text colour five times between orange and white, 100 ms apart, ending white.
  virtual void Flash(Control control) = 0;
  virtual void SetButtonColours(Control control, ButtonColours colours) = 0;
  virtual void SetHint(Control control, const std::string& hint) = 0;
  virtual void SetEnabled(Control control, bool enabled) = 0;
  virtual void AppendLine(Control control, const std::string& line) = 0;
  // 0 stops the timer.
  virtual void SetTimerPeriod(Control control, int milliseconds) = 0;
  virtual void ShowMessageBox(const std::string& title, const std::string& text) = 0;

  // The last colours set on a button through this port (the lamps are read back this way).
  [[nodiscard]] virtual ButtonColours GetButtonColours(Control control) const = 0;

  // For waits: true on the window thread, where a wait must keep window events flowing.
  [[nodiscard]] virtual bool IsWindowThread() const = 0;
  // Keeps window events flowing for the given time (0: only what is pending now), then returns;
  // only on the window thread.
  virtual void ProcessEvents(int max_milliseconds) = 0;
};

}  // namespace base
