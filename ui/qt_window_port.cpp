#include "ui/qt_window_port.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QThread>
#include <QTimer>

namespace ui {
namespace {

constexpr base::Rgb kOrange{255, 128, 0};
constexpr base::Rgb kWhite{255, 255, 255};
constexpr int kFlashSwitches = 5;
constexpr int kFlashIntervalMs = 100;

QString Css(base::Rgb c) { return QStringLiteral("rgb(%1,%2,%3)").arg(c.red).arg(c.green).arg(c.blue); }

QString Q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

QtWindowPort::QtWindowPort(QObject* parent) : QObject(parent) {}

void QtWindowPort::SetRoot(QWidget* root) { root_ = root; }

template <class F>
void QtWindowPort::Post(F&& fn) {
  QMetaObject::invokeMethod(this, std::forward<F>(fn), Qt::QueuedConnection);
}

QObject* QtWindowPort::Find(const std::string& control) const {
  if (!root_) return nullptr;
  if (root_->objectName() == Q(control)) return root_;
  return root_->findChild<QObject*>(Q(control));
}

void QtWindowPort::SetText(const std::string& control, const std::string& text) {
  Post([this, control, text] {
    QObject* target = Find(control);
    if (auto* label = qobject_cast<QLabel*>(target)) label->setText(Q(text));
    else if (auto* button = qobject_cast<QAbstractButton*>(target)) button->setText(Q(text));
    else if (auto* edit = qobject_cast<QPlainTextEdit*>(target)) edit->setPlainText(Q(text));
  });
}

void QtWindowPort::ApplyTextColour(QWidget* widget, base::Rgb colour) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, QColor(colour.red, colour.green, colour.blue));
  palette.setColor(QPalette::ButtonText, QColor(colour.red, colour.green, colour.blue));
  widget->setPalette(palette);
}

void QtWindowPort::SetTextColour(const std::string& control, base::Rgb colour) {
  Post([this, control, colour] {
    if (auto* widget = qobject_cast<QWidget*>(Find(control))) ApplyTextColour(widget, colour);
  });
}

void QtWindowPort::Flash(const std::string& control) {
  Post([this, control] {
    if (auto* widget = qobject_cast<QWidget*>(Find(control))) FlashStep(widget, kFlashSwitches);
  });
}

// From white the colours run orange, white, orange, white, orange, then white for good. Two
// flashes that overlap simply interleave their switches.
void QtWindowPort::FlashStep(QPointer<QWidget> widget, int remaining) {
  if (!widget) return;
  if (remaining == 0) {
    ApplyTextColour(widget, kWhite);
    return;
  }
  const QColor now = widget->palette().color(QPalette::WindowText);
  const bool orange = now == QColor(kOrange.red, kOrange.green, kOrange.blue);
  ApplyTextColour(widget, orange ? kWhite : kOrange);
  QTimer::singleShot(kFlashIntervalMs, this, [this, widget, remaining] { FlashStep(widget, remaining - 1); });
}

void QtWindowPort::SetButtonColours(const std::string& control, base::ButtonColours colours) {
  {
    std::lock_guard lock(colours_mutex_);
    colours_[control] = colours;
  }
  Post([this, control, colours] {
    auto* widget = qobject_cast<QWidget*>(Find(control));
    if (!widget) return;
    widget->setStyleSheet(QStringLiteral("QAbstractButton{background-color:%1;border:none}"
                                         "QAbstractButton:hover{background-color:%2}"
                                         "QAbstractButton:focus{background-color:%3}")
                              .arg(Css(colours.normal), Css(colours.hot), Css(colours.focused)));
  });
}

base::ButtonColours QtWindowPort::GetButtonColours(const std::string& control) const {
  std::lock_guard lock(colours_mutex_);
  auto it = colours_.find(control);
  return it == colours_.end() ? base::ButtonColours{} : it->second;
}

void QtWindowPort::SetHint(const std::string& control, const std::string& hint) {
  Post([this, control, hint] {
    if (auto* widget = qobject_cast<QWidget*>(Find(control))) widget->setToolTip(Q(hint));
  });
}

void QtWindowPort::SetEnabled(const std::string& control, bool enabled) {
  Post([this, control, enabled] {
    if (auto* widget = qobject_cast<QWidget*>(Find(control))) widget->setEnabled(enabled);
  });
}

void QtWindowPort::AppendLine(const std::string& control, const std::string& line) {
  Post([this, control, line] {
    if (auto* edit = qobject_cast<QPlainTextEdit*>(Find(control))) edit->appendPlainText(Q(line));
  });
}

void QtWindowPort::SetTimerPeriod(const std::string& control, int milliseconds) {
  Post([this, control, milliseconds] {
    auto* timer = qobject_cast<QTimer*>(Find(control));
    if (!timer) return;
    if (milliseconds <= 0) {
      timer->stop();
    } else {
      timer->start(milliseconds);
    }
  });
}

void QtWindowPort::ShowMessageBox(const std::string& title, const std::string& text) {
  Post([this, title, text] {
    auto* box = new QMessageBox(QMessageBox::Warning, Q(title), Q(text), QMessageBox::Ok, root_);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
  });
}

bool QtWindowPort::IsWindowThread() const { return QThread::currentThread() == thread(); }

void QtWindowPort::ProcessEvents(int max_milliseconds) {
  if (max_milliseconds <= 0) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return;
  }
  // An event loop of its own for the time, so the thread sleeps between events.
  QEventLoop loop;
  QTimer::singleShot(max_milliseconds, &loop, &QEventLoop::quit);
  loop.exec();
}

}  // namespace ui
