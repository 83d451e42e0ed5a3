#include "ui/frameless_window.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include "ui/plain_text.h"

namespace ui {
namespace {

constexpr int kTitleHeight = 24;
constexpr QColor kBorderColour{0, 112, 210};

// Drawn above every child, so that no control covers the border; mouse events pass through.
class BorderOverlay : public QWidget {
 public:
  explicit BorderOverlay(QWidget* window) : QWidget(window) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setObjectName("边框");
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setPen(kBorderColour);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
  }
};

}  // namespace

FramelessWindow::FramelessWindow(QWidget* owner, QSize size)
    : QWidget(owner, Qt::Window | Qt::FramelessWindowHint) {
  setFixedSize(size);
  border_ = new BorderOverlay(this);
  border_->setGeometry(rect());
}

void FramelessWindow::AddTitleRow(const char* title_name, const QString& title,
                                  const char* close_name) {
  title_ = new QLabel(title, this);
  title_->setObjectName(QString::fromUtf8(title_name));
  ShowAsPlainText(title_);  // a chat's title names the friend or group as they named themselves
  title_->setGeometry(8, 0, width() - 60, kTitleHeight);
  auto* close_button = new QPushButton(QStringLiteral("×"), this);
  close_button->setObjectName(QString::fromUtf8(close_name));
  close_button->setGeometry(width() - 25, 0, kTitleHeight, kTitleHeight);
  SetCloseButton(close_button);
}

void FramelessWindow::SetCloseButton(QPushButton* button) {
  connect(button, &QPushButton::clicked, this, [this] { OnCloseButton(); });
}

void FramelessWindow::OnCloseButton() { CloseNow(); }

void FramelessWindow::CloseNow() {
  closing_ = true;
  close();
  closing_ = false;
}

void FramelessWindow::closeEvent(QCloseEvent* event) {
  if (closing_) {
    event->accept();
    return;
  }
  // The window manager's close is the user's "×". A close cannot start inside another close,
  // so the hook runs on the next turn of the event loop.
  event->ignore();
  QMetaObject::invokeMethod(this, &FramelessWindow::OnCloseButton, Qt::QueuedConnection);
}

void FramelessWindow::showEvent(QShowEvent* event) {
  border_->setGeometry(rect());
  border_->raise();
  QWidget::showEvent(event);
}

void FramelessWindow::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton)
    drag_offset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void FramelessWindow::mouseMoveEvent(QMouseEvent* event) {
  if (event->buttons() & Qt::LeftButton) move(event->globalPosition().toPoint() - drag_offset_);
}

}  // namespace ui
