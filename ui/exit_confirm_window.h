#pragma once

#include "ui/frameless_window.h"

namespace ui {

// "您确定要退出吗？": modal over the whole program. "嗯" reports confirmed(); "不" and "×" only
// close it.
class ExitConfirmWindow : public FramelessWindow {
  Q_OBJECT

 public:
  explicit ExitConfirmWindow(QWidget* owner = nullptr);

 signals:
  void confirmed();
};

}  // namespace ui
