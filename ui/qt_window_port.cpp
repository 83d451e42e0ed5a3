/*
 * Carries writes from any thread to the main window. Each call merges into one Pending entry for
 * its control under pending_mutex_ and, if no Flush is queued yet, queues one on the window
 * thread. Flush takes the whole batch, applies each control's entry in map order and then shows
 * the waiting message boxes. Apply finds the object by name below the root: a timer takes only its
 * period, while a widget takes colours, text, log lines, hint, enabled state and flash, in that
 * order. Button colours are also kept in a map of their own so they can be read back at once.
 */
#include "ui/qt_window_port.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QPlainTextEdit>
#include <QThread>
#include <QTimer>

#include "ui/button_look.h"
#include "ui/plain_text.h"
#include "ui/window_parts.h"

namespace ui {
namespace {

// The flash switches the text between these two colours; 5 switches 100 ms apart end in white
// after about half a second.
constexpr base::Rgb kOrange{255, 128, 0};
constexpr base::Rgb kWhite{255, 255, 255};
constexpr int kFlashSwitches = 5;
constexpr int kFlashIntervalMs = 100;

QString Q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

QtWindowPort::QtWindowPort(QObject* parent) : QObject(parent) {}

void QtWindowPort::SetRoot(QWidget* root) { root_ = root; }

template <class F>
void QtWindowPort::Record(base::Control control, F&& change) {
  // pending_[control] makes an empty entry on a control's first write; each later write overwrites
  // only its own field.
  std::lock_guard lock(pending_mutex_);
  change(pending_[control]);
  ScheduleFlushLocked();
}

void QtWindowPort::ScheduleFlushLocked() {
  // One queued Flush serves every write until it runs; Flush clears the flag under the same lock,
  // so a write arriving after the swap queues the next one.
  if (flush_queued_) return;
  flush_queued_ = true;
  QMetaObject::invokeMethod(this, &QtWindowPort::Flush, Qt::QueuedConnection);
}

// Every control name is one the window is built with, so a name the window lacks is a fault of
// the program: it stops a debug build at once. A release build leaves the write undone and says so
// in the log rather than taking the window down. Without a window (not yet shown, or gone) there
// is nothing to write to.
QObject* QtWindowPort::Find(base::Control control) const {
  if (!root_) return nullptr;
  const QString name = QString::fromUtf8(control.c_str());
  // The root answers to its own name as well as its descendants do.
  if (root_->objectName() == name) return root_;
  QObject* found = root_->findChild<QObject*>(name);
  if (found == nullptr) {
#ifndef NDEBUG
    qFatal("the main window has no control named %s", qUtf8Printable(name));
#else
    qWarning("the main window has no control named %s", qUtf8Printable(name));
#endif
  }
  return found;
}

std::size_t QtWindowPort::PendingWrites() const {
  std::lock_guard lock(pending_mutex_);
  // Counts controls and boxes, not calls: ten SetText calls to one control count once.
  return pending_.size() + boxes_.size();
}

void QtWindowPort::Flush() {
  std::map<base::Control, Pending> pending;
  std::vector<MessageBox> boxes;
  {
    std::lock_guard lock(pending_mutex_);
    // The batch is taken under the lock and applied outside it, so workers keep recording while
    // the widgets update.
    pending.swap(pending_);
    boxes.swap(boxes_);
    flush_queued_ = false;
  }
  for (auto& [control, what] : pending) Apply(control, what);
  // Boxes come after all control writes, in the order they were asked for.
  for (const MessageBox& b : boxes) ShowWarningOver(root_, Q(b.title), Q(b.text));
}

void QtWindowPort::Apply(base::Control control, Pending& what) {
  QObject* target = Find(control);
  // A timer control takes only its period; any other field recorded for it is dropped.
  if (auto* timer = qobject_cast<QTimer*>(target)) {
    if (!what.timer_period) return;
    // Zero or a negative period stops the timer; 1000, for example, restarts it with a one-second
    // period.
    if (*what.timer_period <= 0) {
      timer->stop();
    } else {
      timer->start(*what.timer_period);
    }
    return;
  }
  auto* widget = qobject_cast<QWidget*>(target);
  // A name that was not found, or an object that is no widget, ends here with its writes dropped.
  if (widget == nullptr) return;
  if (what.colours) ApplyButtonColours(widget, *what.colours);
  if (what.text_colour) ApplyTextColour(widget, *what.text_colour);
  // What the workers write carries names, greetings and forum text: shown as written.
  if (what.text) {
    if (auto* label = qobject_cast<QLabel*>(widget)) {
      ShowAsPlainText(label);
      label->setText(Q(*what.text));
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
      button->setText(Q(*what.text));
    } else if (auto* edit = qobject_cast<QPlainTextEdit*>(widget)) {
      edit->setPlainText(Q(*what.text));
    }
  }
  // Lines recorded after a SetText in the same batch follow the new text: AppendLine a, SetText b,
  // AppendLine c leave the box showing b, then c.
  if (!what.lines.empty()) {
    if (auto* edit = qobject_cast<QPlainTextEdit*>(widget)) {
      QStringList lines;
      lines.reserve(static_cast<qsizetype>(what.lines.size()));
      for (const std::string& line : what.lines) lines << Q(line);
      // One append for the whole batch, its lines joined by newlines; controls that are not plain
      // text boxes ignore the lines.
      edit->appendPlainText(lines.join(QLatin1Char('\n')));
    }
  }
  if (what.hint) widget->setToolTip(PlainToolTip(Q(*what.hint)));
  if (what.enabled) widget->setEnabled(*what.enabled);
  if (what.flash) FlashStep(widget, kFlashSwitches);
}

void QtWindowPort::SetText(base::Control control, const std::string& text) {
  Record(control, [&](Pending& p) {
    p.text = text;
    p.lines.clear();  // the new text replaces them too
  });
}

void QtWindowPort::ApplyTextColour(QWidget* widget, base::Rgb colour) {
  QPalette palette = widget->palette();
  // Both roles are set so that the colour shows on labels and on buttons alike.
  palette.setColor(QPalette::WindowText, QColor(colour.red, colour.green, colour.blue));
  palette.setColor(QPalette::ButtonText, QColor(colour.red, colour.green, colour.blue));
  widget->setPalette(palette);
}

void QtWindowPort::SetTextColour(base::Control control, base::Rgb colour) {
  Record(control, [&](Pending& p) { p.text_colour = colour; });
}

void QtWindowPort::Flash(base::Control control) {
  Record(control, [](Pending& p) { p.flash = true; });
}

// From white the colours run orange, white, orange, white, orange, then white for good. Two
// flashes that overlap simply interleave their switches.
void QtWindowPort::FlashStep(QPointer<QWidget> widget, int remaining) {
  if (!widget) return;
  if (remaining == 0) {
    ApplyTextColour(widget, kWhite);
    return;
  }
  // The next colour is picked from the one shown, not from a count, so any colour but orange
  // switches to orange first.
  const QColor now = widget->palette().color(QPalette::WindowText);
  const bool orange = now == QColor(kOrange.red, kOrange.green, kOrange.blue);
  ApplyTextColour(widget, orange ? kWhite : kOrange);
  // The timer belongs to the port, and the QPointer check at the top ends the chain if the widget
  // goes meanwhile.
  QTimer::singleShot(kFlashIntervalMs, this,
                     [this, widget, remaining] { FlashStep(widget, remaining - 1); });
}

void QtWindowPort::SetButtonColours(base::Control control, base::ButtonColours colours) {
  {
    std::lock_guard lock(colours_mutex_);
    // Kept apart from pending_, which empties at each flush, so GetButtonColours returns the last
    // value set even before it is applied.
    colours_[control] = colours;
  }
  Record(control, [&](Pending& p) { p.colours = colours; });
}

base::ButtonColours QtWindowPort::GetButtonColours(base::Control control) const {
  std::lock_guard lock(colours_mutex_);
  auto it = colours_.find(control);
  // A control never given colours yields default ButtonColours.
  return it == colours_.end() ? base::ButtonColours{} : it->second;
}

void QtWindowPort::SetHint(base::Control control, const std::string& hint) {
  Record(control, [&](Pending& p) { p.hint = hint; });
}

void QtWindowPort::SetEnabled(base::Control control, bool enabled) {
  Record(control, [&](Pending& p) { p.enabled = enabled; });
}

void QtWindowPort::AppendLine(base::Control control, const std::string& line) {
  Record(control, [&](Pending& p) { p.lines.push_back(line); });
}

void QtWindowPort::SetTimerPeriod(base::Control control, int milliseconds) {
  Record(control, [&](Pending& p) { p.timer_period = milliseconds; });
}

void QtWindowPort::ShowMessageBox(const std::string& title, const std::string& text) {
  std::lock_guard lock(pending_mutex_);
  // Message boxes are not merged: each call shows its own box.
  boxes_.push_back({title, text});
  ScheduleFlushLocked();
}

bool QtWindowPort::IsWindowThread() const { return QThread::currentThread() == thread(); }

void QtWindowPort::ProcessEvents(int max_milliseconds) {
  if (max_milliseconds <= 0) {
    // Zero or less: handle the events already waiting and return without waiting for more.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return;
  }
  // An event loop of its own for the time, so the thread sleeps between events.
  QEventLoop loop;
  QTimer::singleShot(max_milliseconds, &loop, &QEventLoop::quit);
  // Blocks for the whole period, handling events as they arrive.
  loop.exec();
}

}  // namespace ui
