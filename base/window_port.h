#pragma once

#include <cstdint>
#include <string>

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

// The few main-window elements that the core writes, addressed by their control names
// (标签_提示, 标签_帐户提示, the 超级按钮_灯_… lamps, the 编辑框_…日志 log boxes, 超级按钮_登录 and the
// 时钟_… timers). Every call may come from any thread and returns without waiting for the window:
// a worker never blocks on the GUI.
class WindowPort {
 public:
  virtual ~WindowPort() = default;

  virtual void SetText(const std::string& control, const std::string& text) = 0;
  virtual void SetTextColour(const std::string& control, Rgb colour) = 0;
  // Switches the text colour five times between orange and white, 100 ms apart, ending white.
  virtual void Flash(const std::string& control) = 0;
  virtual void SetButtonColours(const std::string& control, ButtonColours colours) = 0;
  virtual void SetHint(const std::string& control, const std::string& hint) = 0;
  virtual void SetEnabled(const std::string& control, bool enabled) = 0;
  virtual void AppendLine(const std::string& control, const std::string& line) = 0;
  // 0 stops the timer.
  virtual void SetTimerPeriod(const std::string& control, int milliseconds) = 0;
  virtual void ShowMessageBox(const std::string& title, const std::string& text) = 0;

  // The last colours set on a button through this port (the lamps are read back this way).
  [[nodiscard]] virtual ButtonColours GetButtonColours(const std::string& control) const = 0;

  // For waits: true on the window thread, where a wait must keep window events flowing.
  [[nodiscard]] virtual bool IsWindowThread() const = 0;
  // Keeps window events flowing for the given time (0: only what is pending now), then returns;
  // only on the window thread.
  virtual void ProcessEvents(int max_milliseconds) = 0;
};

}  // namespace base
