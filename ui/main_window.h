#pragma once

#include <QWidget>

class QLabel;
class QStackedWidget;

namespace base {
class AppState;
}

namespace ui {

// The program's shell: a borderless 800 x 600 window with its own top bar, the page area that
// the navigation buttons switch, and the bottom strip with the lamps and the status line.
class MainWindow : public QWidget {
  Q_OBJECT

 public:
  explicit MainWindow(base::AppState& app, QWidget* parent = nullptr);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  QWidget* BuildTopBar();
  QWidget* BuildBottomStrip();

  base::AppState& app_;
  QStackedWidget* pages_ = nullptr;
  QPoint drag_offset_;
};

}  // namespace ui
