#pragma once

#include <array>
#include <compare>
#include <ostream>
#include <string_view>

namespace base {

// The name of a main-window control that the core writes through WindowPort: the objectName of
// its widget or timer. Only Controls below makes one, so each name is spelt once in the program,
// a misspelt name does not compile and a plain string cannot stand in for a control.
class Control {
 public:
  [[nodiscard]] constexpr std::string_view name() const { return name_; }
  // Every name is a string literal, so it ends in a NUL.
  [[nodiscard]] constexpr const char* c_str() const { return name_.data(); }

  friend constexpr bool operator==(const Control&, const Control&) = default;
  friend constexpr auto operator<=>(const Control&, const Control&) = default;
  // For records kept by name (a test's port remembers what was written where).
  friend bool operator==(const Control& control, std::string_view recorded) {
    return control.name_ == recorded;
  }
  // For log lines and test failures.
  friend std::ostream& operator<<(std::ostream& out, const Control& control) {
    return out << control.name_;
  }

 private:
  friend struct Controls;
  constexpr explicit Control(std::string_view name) : name_(name) {}

  std::string_view name_;
};

// Every control the core writes, named as the control.
struct Controls {
  // The status line under the pages, and the banner beside the account's picture.
  static constexpr Control 标签_提示{"标签_提示"};
  static constexpr Control 标签_帐户提示{"标签_帐户提示"};
  // The announcement title on the sign-in page.
  static constexpr Control 标签70{"标签70"};

  static constexpr Control 超级按钮_登录{"超级按钮_登录"};
  // The lamps: the sync loop's heartbeat and one per kind of new message.
  static constexpr Control 超级按钮_灯_状态{"超级按钮_灯_状态"};
  static constexpr Control 超级按钮_灯_好友消息{"超级按钮_灯_好友消息"};
  static constexpr Control 超级按钮_灯_群组消息{"超级按钮_灯_群组消息"};
  static constexpr Control 超级按钮_灯_转帐消息{"超级按钮_灯_转帐消息"};

  static constexpr Control 编辑框_群组日志{"编辑框_群组日志"};
  static constexpr Control 编辑框_好友日志{"编辑框_好友日志"};
  static constexpr Control 编辑框_转帐日志{"编辑框_转帐日志"};

  static constexpr Control 时钟_群定时{"时钟_群定时"};
  static constexpr Control 时钟_好友定时{"时钟_好友定时"};

  // All of the above, for the check that the window has each of them; the core tests' stand-in
  // for the window refuses a write to a control missing here.
  static constexpr std::array kAll{
      标签_提示,
      标签_帐户提示,
      标签70,
      超级按钮_登录,
      超级按钮_灯_状态,
      超级按钮_灯_好友消息,
      超级按钮_灯_群组消息,
      超级按钮_灯_转帐消息,
      编辑框_群组日志,
      编辑框_好友日志,
      编辑框_转帐日志,
      时钟_群定时,
      时钟_好友定时,
  };
};

}  // namespace base
