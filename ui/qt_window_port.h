#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "base/window_port.h"

namespace ui {

// The window port on Qt: every call is recorded and carried out on the window thread on the
// widget (or timer) whose objectName is the control name, below the registered root. Writes are
// coalesced per control: of a burst of texts, colours, hints or timer periods only the last value
// is applied, all in one flush per turn of the event loop; log lines are batched, never dropped.
// So a worker writing in a loop costs the window one update, and the queue never grows with it.
// Created on the window thread.
class QtWindowPort : public QObject, public base::WindowPort {
  Q_OBJECT

 public:
  explicit QtWindowPort(QObject* parent = nullptr);

  // The window whose controls the port writes (the main window). Window thread only.
  void SetRoot(QWidget* root);

  void SetText(base::Control control, const std::string& text) override;
  void SetTextColour(base::Control control, base::Rgb colour) override;
  void Flash(base::Control control) override;
  void SetButtonColours(base::Control control, base::ButtonColours colours) override;
  void SetHint(base::Control control, const std::string& hint) override;
  void SetEnabled(base::Control control, bool enabled) override;
  void AppendLine(base::Control control, const std::string& line) override;
  void SetTimerPeriod(base::Control control, int milliseconds) override;
  void ShowMessageBox(const std::string& title, const std::string& text) override;
  [[nodiscard]] base::ButtonColours GetButtonColours(base::Control control) const override;
  [[nodiscard]] bool IsWindowThread() const override;
  void ProcessEvents(int max_milliseconds) override;

  // Controls with writes not yet applied (plus message boxes waiting); for tests of bursts.
  [[nodiscard]] std::size_t PendingWrites() const;

 private:
  // What is still to be written into one control.
  struct Pending {
    std::optional<std::string> text;
    std::optional<base::Rgb> text_colour;
    std::optional<base::ButtonColours> colours;
    std::optional<std::string> hint;
    std::optional<bool> enabled;
    std::optional<int> timer_period;
    std::vector<std::string> lines;
    bool flash = false;
  };
  struct MessageBox {
    std::string title, text;
  };

  template <class F>
  void Record(base::Control control, F&& change);
  void ScheduleFlushLocked();
  void Flush();
  void Apply(base::Control control, Pending& pending);
  [[nodiscard]] QObject* Find(base::Control control) const;
  void ApplyTextColour(QWidget* widget, base::Rgb colour);
  void FlashStep(QPointer<QWidget> widget, int remaining);

  QPointer<QWidget> root_;
  mutable std::mutex colours_mutex_;
  std::map<base::Control, base::ButtonColours> colours_;

  mutable std::mutex pending_mutex_;
  std::map<base::Control, Pending> pending_;
  std::vector<MessageBox> boxes_;
  bool flush_queued_ = false;
};

}  // namespace ui
