/*
 * Gives a rule dialog a frameless top-level window with a drawn border, a drag-to-move surface and
 * a title row with a "×". Both the "×" and a window-manager close reach OnCloseButton(), which by
 * default calls CloseNow(). Only a close() made inside CloseNow() is accepted. Any other close is
 * ignored and turned into a queued call to the hook.
 */
#include "ui/rule_dialog_frame.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

namespace ui {
namespace {

constexpr int kTitleHeight = 24;
constexpr QColor kBorderColour{0, 112, 210};

}  // namespace

RuleDialogFrame::RuleDialogFrame(QWidget* owner, QSize size)
    : QWidget(owner, Qt::Window | Qt::FramelessWindowHint) {
  setFixedSize(size);
}

void RuleDialogFrame::AddTitleRow(const char* title_name, const QString& title,
                                  const char* close_name) {
  title_ = new QLabel(title, this);
  title_->setObjectName(QString::fromUtf8(title_name));
  // The label leaves 60 px on the right; the square "×" sits 25 px from the right edge.
  title_->setGeometry(8, 0, width() - 60, kTitleHeight);
  close_ = new QPushButton(QStringLiteral("×"), this);
  close_->setObjectName(QString::fromUtf8(close_name));
  close_->setGeometry(width() - 25, 1, kTitleHeight - 1, kTitleHeight - 1);
  close_->setFlat(true);
  connect(close_, &QPushButton::clicked, this, [this] { OnCloseButton(); });
}

void RuleDialogFrame::OnCloseButton() { CloseNow(); }

void RuleDialogFrame::CloseNow() {
  // close() delivers closeEvent at once, so the flag lets just that event through; clearing it
  // sends later closes back through the hook.
  closing_ = true;
  close();
  closing_ = false;
}

void RuleDialogFrame::closeEvent(QCloseEvent* event) {
  if (closing_) {
    event->accept();
    return;
  }
  // The window manager's close is the user's "×"; it runs on the next turn of the event loop,
  // since a close cannot start inside another.
  event->ignore();
  QMetaObject::invokeMethod(this, &RuleDialogFrame::OnCloseButton, Qt::QueuedConnection);
}

void RuleDialogFrame::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(kBorderColour);
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void RuleDialogFrame::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton)
    drag_offset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void RuleDialogFrame::mouseMoveEvent(QMouseEvent* event) {
  if (event->buttons() & Qt::LeftButton) move(event->globalPosition().toPoint() - drag_offset_);
}

}  // namespace ui
