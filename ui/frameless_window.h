#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;

namespace ui {

// The base of every window of the program: no system frame, a 1 px border of its own, moved by
// dragging its surface. Its "×" and a close from the window manager run the same hook,
// OnCloseButton(); Esc closes nothing. A window closes for good only through CloseNow().
class FramelessWindow : public QWidget {
  Q_OBJECT

 public:
  explicit FramelessWindow(QWidget* owner, QSize size);

  // The standard title row: the title label at the left, "×" at the right end, 24 px high.
  // Windows whose top row is their own call SetCloseButton() instead.
  void AddTitleRow(const char* title_name, const QString& title, const char* close_name);
  void SetCloseButton(QPushButton* button);
  [[nodiscard]] QLabel* TitleLabel() const { return title_; }

  // Closes the window (its close event then goes through), whatever OnCloseButton does.
  void CloseNow();

 protected:
  // What "×" does; closing the window unless a window says otherwise.
  virtual void OnCloseButton();

  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  QWidget* border_ = nullptr;
  QLabel* title_ = nullptr;
  QPoint drag_offset_;
  bool closing_ = false;
};

}  // namespace ui
