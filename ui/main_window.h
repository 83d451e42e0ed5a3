#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QStackedWidget;

namespace base {
class AppState;
}
namespace webclient {
struct WebClient;
}

namespace ui {

class QrLoginWindow;

// The program's shell: a borderless 800 x 600 window with its own top bar, the page area that
// the navigation buttons switch, and the bottom strip with the lamps and the status line.
class MainWindow : public QWidget {
  Q_OBJECT

 public:
  MainWindow(base::AppState& app, webclient::WebClient& client, QWidget* parent = nullptr);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  QWidget* BuildTopBar();
  QWidget* BuildBottomStrip();
  void BuildSignInPage(QWidget* page);
  // 超级按钮_登录: by the session's phase, opens the one QR window, signs out, or does nothing
  // while a session starts or ends.
  void OnSignInClicked();

  base::AppState& app_;
  webclient::WebClient& client_;
  QPointer<QrLoginWindow> qr_window_;
  QStackedWidget* pages_ = nullptr;
  QPoint drag_offset_;
};

}  // namespace ui
