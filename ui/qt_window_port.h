#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <map>
#include <mutex>

#include "base/window_port.h"

namespace ui {

// The window port on Qt: every call is queued to the window thread and carried out there on
// the widget (or timer) whose objectName is the control name, below the registered root.
// Created on the window thread.
class QtWindowPort : public QObject, public base::WindowPort {
  Q_OBJECT

 public:
  explicit QtWindowPort(QObject* parent = nullptr);

  // The window whose controls the port writes (the main window). Window thread only.
  void SetRoot(QWidget* root);

  void SetText(const std::string& control, const std::string& text) override;
  void SetTextColour(const std::string& control, base::Rgb colour) override;
  void Flash(const std::string& control) override;
  void SetButtonColours(const std::string& control, base::ButtonColours colours) override;
  void SetHint(const std::string& control, const std::string& hint) override;
  void SetEnabled(const std::string& control, bool enabled) override;
  void AppendLine(const std::string& control, const std::string& line) override;
  void SetTimerPeriod(const std::string& control, int milliseconds) override;
  void ShowMessageBox(const std::string& title, const std::string& text) override;
  [[nodiscard]] base::ButtonColours GetButtonColours(const std::string& control) const override;
  [[nodiscard]] bool IsWindowThread() const override;
  void ProcessEvents(int max_milliseconds) override;

 private:
  template <class F>
  void Post(F&& fn);
  [[nodiscard]] QObject* Find(const std::string& control) const;
  void ApplyTextColour(QWidget* widget, base::Rgb colour);
  void FlashStep(QPointer<QWidget> widget, int remaining);

  QPointer<QWidget> root_;
  mutable std::mutex colours_mutex_;
  std::map<std::string, base::ButtonColours> colours_;
};

}  // namespace ui
