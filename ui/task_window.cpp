/*
 * Builds the shared frame of the task windows: a frameless window that deletes itself when closed,
 * owns a TaskRunner, and places its log box, combos and buttons at fixed spots. Worker output
 * reaches the box only through the shared WindowOutlet, which queues each call onto the window's
 * thread and drops it once the destructor has closed the outlet. The runner is created in the
 * body, after the outlet exists, because its log captures the outlet.
 */
#include "ui/task_window.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>

#include "base/app_state.h"
#include "ui/main_window.h"
#include "ui/text_box.h"
#include "ui/window_outlet.h"

namespace ui {

TaskWindow::TaskWindow(MainWindow& main, QSize size, const char* object_name, const QString& title)
    : FramelessWindow(&main, size), main_(main), outlet_(std::make_shared<WindowOutlet>(this)) {
  setObjectName(object_name);
  setWindowTitle(title);
  setAttribute(Qt::WA_DeleteOnClose);
  runner_ = std::make_unique<TaskRunner>(main.app(), WorkerLog());
}

TaskWindow::~TaskWindow() {
  // Closing first means any line or finishing call the worker posts while the runner is being torn
  // down is dropped instead of being queued for a window that is being destroyed.
  outlet_->Close();
  runner_.reset();  // ends a worker the window did not close itself
}

void TaskWindow::AddLog(const char* name, const QString& first_line, QRect place) {
  auto* box = new QPlainTextEdit(this);
  box->setObjectName(name);
  box->setGeometry(place);
  box->setPlainText(first_line);
  log_ = box;
}

QComboBox* TaskWindow::AddCombo(const char* name, const QStringList& items, QRect place) {
  auto* combo = new QComboBox(this);
  combo->setObjectName(name);
  combo->addItems(items);
  combo->setGeometry(place);
  return combo;
}

QPushButton* TaskWindow::AddButton(const char* name, const QString& caption, QRect place) {
  auto* button = new QPushButton(caption, this);
  button->setObjectName(name);
  button->setGeometry(place);
  return button;
}

void TaskWindow::Log(const std::string& text) {
  // The log lines end in CR LF; the box shows a line break for each.
  if (log_ != nullptr) AppendToBox(log_, QString::fromStdString(text).replace("\r\n", "\n"));
}

TaskLog TaskWindow::WorkerLog() {
  // The outlet is held by shared pointer, so a worker still holding this log can call it after the
  // window is gone. `this` is used only inside the queued call, which Post skips once the outlet
  // is closed.
  return [outlet = outlet_, this](const std::string& text) {
    outlet->Post([this, text] { Log(text); });
  };
}

std::function<void()> TaskWindow::WhenFinished(std::function<void()> then) {
  return [outlet = outlet_, then = std::move(then)] { outlet->Post(then); };
}

void TaskWindow::OnCloseButton() {
  // Abort comes before CloseNow, so the worker is stopped while the window it logs to still
  // exists.
  runner_->Abort();
  CloseNow();
}

}  // namespace ui
