#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace ui {

// The frame of a rule dialog: no system frame, a 1 px border of its own, moved by dragging its
// surface, a title row with the title label and "×". The "×" and a close from the window
// manager run the same hook, OnCloseButton(); the window closes for good only through
// CloseNow().
class RuleDialogFrame : public QWidget {
  Q_OBJECT

 public:
  RuleDialogFrame(QWidget* owner, QSize size);

  void AddTitleRow(const char* title_name, const QString& title, const char* close_name);
  [[nodiscard]] QLabel* TitleLabel() const { return title_; }
  [[nodiscard]] QPushButton* CloseButton() const { return close_; }
  void CloseNow();

 protected:
  virtual void OnCloseButton();

  void closeEvent(QCloseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  QLabel* title_ = nullptr;
  QPushButton* close_ = nullptr;
  QPoint drag_offset_;
  bool closing_ = false;
};

}  // namespace ui
