#pragma once

#include "ui/frameless_window.h"

namespace base {
class AppState;
}

namespace ui {

// "搜索好友": searches the full friend list and shows the hits in the shown friend list. Stays
// open for several searches; "×" closes it.
class FriendSearchWindow : public FramelessWindow {
  Q_OBJECT

 public:
  FriendSearchWindow(QWidget* owner, base::AppState& app);

  // 超级按钮2 "搜索".
  void Search();

 private:
  base::AppState& app_;
};

}  // namespace ui
