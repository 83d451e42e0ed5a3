#pragma once

#include <memory>
#include <string>

#include "ui/core/task_runner.h"
#include "ui/frameless_window.h"

namespace ui {

class MainWindow;
class WindowOutlet;

// "创建群聊": makes a group of the friends checked in the friend list and names it. The request
// runs on a worker; "×" ends it before the window goes.
class CreateGroupWindow : public FramelessWindow {
  Q_OBJECT

 public:
  explicit CreateGroupWindow(MainWindow& main);
  ~CreateGroupWindow() override;

  // 超级按钮2 "创建".
  void Create();

 protected:
  void OnCloseButton() override;

 private:
  void Created(const std::string& group);

  MainWindow& main_;
  std::shared_ptr<WindowOutlet> outlet_;
  TaskRunner runner_;
};

}  // namespace ui
