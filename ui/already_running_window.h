#pragma once

#include "ui/frameless_window.h"

namespace ui {

// The notice a second copy of the program shows instead of starting: "确定" closes it, and with
// no window left the copy ends.
class AlreadyRunningWindow : public FramelessWindow {
  Q_OBJECT

 public:
  explicit AlreadyRunningWindow(QWidget* parent = nullptr);
};

}  // namespace ui
