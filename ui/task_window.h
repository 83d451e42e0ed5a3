#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <string>

#include "ui/core/task_runner.h"
#include "ui/frameless_window.h"

class QComboBox;
class QPushButton;

namespace ui {

class MainWindow;
class WindowOutlet;

// The common part of the windows that run a list of tasks: a log box, the runner whose worker
// writes to it through queued calls, and a "×" that ends the worker (a request in flight
// included) before the window goes.
class TaskWindow : public FramelessWindow {
  Q_OBJECT

 public:
  TaskWindow(MainWindow& main, QSize size, const char* object_name, const QString& title);
  ~TaskWindow() override;

  [[nodiscard]] TaskRunner& Runner() { return *runner_; }

 protected:
  // The log box, at that place with that first line.
  void AddLog(const char* name, const QString& first_line, QRect place);
  QComboBox* AddCombo(const char* name, const QStringList& items, QRect place);
  QPushButton* AddButton(const char* name, const QString& caption, QRect place);
  // Appends on the window thread.
  void Log(const std::string& text);
  // The log for the worker: its lines reach the box in order through the window's event queue,
  // or nowhere once the window has gone.
  [[nodiscard]] TaskLog WorkerLog();
  // Runs on the window thread after the worker's last line, unless the window has gone first.
  [[nodiscard]] std::function<void()> WhenFinished(std::function<void()> then);

  void OnCloseButton() override;

  MainWindow& main_;

 private:
  QWidget* log_ = nullptr;
  std::shared_ptr<WindowOutlet> outlet_;
  std::unique_ptr<TaskRunner> runner_;
};

}  // namespace ui
