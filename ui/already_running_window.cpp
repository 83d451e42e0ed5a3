/*
 * Builds the fixed 380×250 notice: a boxed frame, two centred lines of text and a 确定 button. The
 * button closes the window through CloseNow, and WA_DeleteOnClose then deletes it.
 */
#include "ui/already_running_window.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace ui {

AlreadyRunningWindow::AlreadyRunningWindow(QWidget* parent)
    : FramelessWindow(parent, QSize(380, 250)) {
  setObjectName("AlreadyRunningWindow");
  setAttribute(Qt::WA_DeleteOnClose);

  auto* frame = new QFrame(this);
  frame->setObjectName("外形框1");
  frame->setFrameShape(QFrame::Box);
  frame->setGeometry(2, 2, 376, 246);

  auto* first = new QLabel(QStringLiteral("不能复复打开多个软件"), this);
  first->setObjectName("标签1");
  first->setGeometry(46, 47, 280, 32);
  first->setAlignment(Qt::AlignCenter);

  auto* second = new QLabel(QStringLiteral("请检查任务栏右下角是否已隐藏打开的窗口"), this);
  second->setObjectName("标签2");
  second->setGeometry(38, 91, 304, 35);
  second->setAlignment(Qt::AlignCenter);

  auto* ok = new QPushButton(QStringLiteral("确定"), this);
  ok->setObjectName("超级按钮1");
  ok->setGeometry(158, 174, 56, 32);
  connect(ok, &QPushButton::clicked, this, &FramelessWindow::CloseNow);
}

}  // namespace ui
