/*
 * Builds the modal exit question: a centred 16-pixel label over two buttons. "不" closes through
 * CloseNow, while "嗯" only emits confirmed and leaves exiting and closing to its listener.
 */
#include "ui/exit_confirm_window.h"

#include <QLabel>
#include <QPushButton>

namespace ui {

ExitConfirmWindow::ExitConfirmWindow(QWidget* owner) : FramelessWindow(owner, QSize(275, 178)) {
  setObjectName("ExitConfirmWindow");
  setWindowTitle(QStringLiteral("青岚群助"));
  // ApplicationModal blocks every other window of the program while the question is open, not only
  // the owner.
  setWindowModality(Qt::ApplicationModal);
  setAttribute(Qt::WA_DeleteOnClose);
  AddTitleRow("标签3", QStringLiteral("青岚群助"), "超级按钮3");

  auto* question = new QLabel(QStringLiteral("您确定要退出吗？"), this);
  question->setObjectName("标签2");
  question->setGeometry(20, 50, 235, 40);
  question->setAlignment(Qt::AlignCenter);
  QFont font = question->font();
  font.setPixelSize(16);
  question->setFont(font);

  auto* no = new QPushButton(QStringLiteral("不"), this);
  no->setObjectName("超级按钮2");
  no->setGeometry(40, 118, 80, 32);
  connect(no, &QPushButton::clicked, this, &FramelessWindow::CloseNow);

  auto* yes = new QPushButton(QStringLiteral("嗯"), this);
  yes->setObjectName("超级按钮1");
  yes->setGeometry(155, 118, 80, 32);
  connect(yes, &QPushButton::clicked, this, &ExitConfirmWindow::confirmed);
}

}  // namespace ui
