// The main window's frame: top bar, bottom strip, tray, sign-in button and the end of the program.
#include <QApplication>
#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSystemTrayIcon>

#include "base/app_state.h"
#include "ui/drawn_pictures.h"
#include "ui/elided_label.h"
#include "ui/exit_confirm_window.h"
#include "ui/main_window.h"
#include "ui/plain_text.h"
#include "ui/qr_login_window.h"
#include "webclient/program_exit.h"
#include "webclient/qr_sign_in.h"
#include "webclient/sign_out.h"
#include "webclient/web_client.h"

namespace ui {
namespace {

// The top bar's fill, painted behind the navigation buttons, the banner and the window buttons.
constexpr QColor kTopBarColour{0, 136, 255};
// Dark, so that the status line's white and the flash's orange both read on it.
constexpr QColor kBottomStripColour{52, 64, 84};

// An 8 x 8 lamp with no caption, whose tooltip starts as the idle hint. It takes no focus, so
// clicking it leaves the keyboard focus where it was. Its objectName is how other windows find it
// through the lookups.
QPushButton* Lamp(const char* name, const char* hint, QWidget* parent) {
  auto* lamp = new QPushButton(parent);
  lamp->setObjectName(QString::fromUtf8(name));
  lamp->setFixedSize(8, 8);
  lamp->setToolTip(QString::fromUtf8(hint));
  lamp->setFocusPolicy(Qt::NoFocus);
  return lamp;
}

// Changes a single colour role on a copy of the widget's palette and sets the copy back, so the
// other roles keep what the widget inherits.
void Paint(QWidget* widget, QPalette::ColorRole role, QColor colour) {
  QPalette palette = widget->palette();
  palette.setColor(role, colour);
  widget->setPalette(palette);
}

}  // namespace

// Five caption-less 80 x 80 flat navigation buttons, then the banner, then the settings, minimise
// and close buttons. The window buttons are found again by objectName right after they are made,
// so the names in the loop and in the connects below must stay the same.
QWidget* MainWindow::BuildTopBar() {
  auto* bar = new QWidget(this);
  bar->setObjectName("顶栏");
  bar->setFixedHeight(80);
  bar->setAutoFillBackground(true);
  Paint(bar, QPalette::Window, kTopBarColour);

  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(0, 0, 4, 0);
  row->setSpacing(0);
  for (const char* name :
       {"超级按钮_主导航_帐户信息", "超级按钮_主导航_好友管理", "超级按钮_主导航_群组管理",
        "超级按钮_主导航_财务管理", "超级按钮_主导航_精品推荐"}) {
    auto* nav = new QPushButton(bar);
    nav->setObjectName(QString::fromUtf8(name));
    nav->setFixedSize(80, 80);
    nav->setIconSize(QSize(80, 80));
    nav->setFlat(true);
    nav->setStyleSheet(QStringLiteral("QPushButton{border:none;background:transparent}"));
    row->addWidget(nav);
  }
  auto* banner = new QLabel(QStringLiteral("亲爱的 好基友，赶快用我吧，我等不急啦"), bar);
  banner->setObjectName("标签_帐户提示");
  ShowAsPlainText(banner);  // it greets friends by their own nick names
  banner->setAlignment(Qt::AlignCenter);
  Paint(banner, QPalette::WindowText, Qt::white);
  // Stretch factor 1 gives the banner all the width left between the navigation buttons and the
  // window buttons.
  row->addWidget(banner, 1);

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(2);
  for (auto [name, caption] : {std::pair{"超级按钮_设置", "∨"}, std::pair{"超级按钮_最小", "-"},
                               std::pair{"超级按钮_关闭", "×"}}) {
    auto* button = new QPushButton(QString::fromUtf8(caption), bar);
    button->setObjectName(QString::fromUtf8(name));
    button->setFixedSize(24, 20);
    button->setFlat(true);
    Paint(button, QPalette::ButtonText, Qt::white);
    buttons->addWidget(button);
  }
  row->addLayout(buttons);
  // Pins the window buttons to the top of the 80-pixel bar instead of centring them vertically.
  row->setAlignment(buttons, Qt::AlignTop);

  connect(bar->findChild<QPushButton*>(QStringLiteral("超级按钮_设置")), &QPushButton::clicked,
          this, &MainWindow::PopUpSettingsMenu);
  connect(bar->findChild<QPushButton*>(QStringLiteral("超级按钮_最小")), &QPushButton::clicked,
          this, &QWidget::showMinimized);
  // The frame takes the close button; what "×" does is decided by this class's OnCloseButton
  // override.
  SetCloseButton(bar->findChild<QPushButton*>(QStringLiteral("超级按钮_关闭")));
  return bar;
}

// The four lamps are grouped in 外形框10 on the left, and the status line gets stretch 1 so it fills
// the rest of the 24-pixel strip.
QWidget* MainWindow::BuildBottomStrip() {
  auto* strip = new QWidget(this);
  strip->setObjectName("底栏");
  strip->setFixedHeight(24);
  strip->setAutoFillBackground(true);
  Paint(strip, QPalette::Window, kBottomStripColour);
  auto* row = new QHBoxLayout(strip);
  row->setContentsMargins(8, 0, 8, 0);
  row->setSpacing(8);

  auto* lamps = new QWidget(strip);
  lamps->setObjectName("外形框10");
  auto* lamp_row = new QHBoxLayout(lamps);
  lamp_row->setContentsMargins(0, 0, 0, 0);
  lamp_row->setSpacing(4);
  lamp_row->addWidget(Lamp("超级按钮_灯_状态", "没有工作", lamps));
  lamp_row->addWidget(Lamp("超级按钮_灯_好友消息", "无好友消息", lamps));
  lamp_row->addWidget(Lamp("超级按钮_灯_群组消息", "无群组消息", lamps));
  lamp_row->addWidget(Lamp("超级按钮_灯_转帐消息", "无转帐消息", lamps));
  row->addWidget(lamps);

  auto* status = new ElidedLabel(QStringLiteral("提示信息"), strip);
  status->setObjectName("标签_提示");
  Paint(status, QPalette::WindowText, Qt::white);
  row->addWidget(status, 1);
  return strip;
}

// Opens at the mouse pointer because it serves both the ∨ button and a right-click on the tray
// icon. It does nothing when no menu has this title.
void MainWindow::PopUpSettingsMenu() {
  if (QMenu* menu = Menu(QStringLiteral("设置"))) menu->popup(QCursor::pos());
}

// options_.tray_available, when set, replaces the desktop's own answer about whether a tray
// exists.
void MainWindow::OnCloseButton() {
  const bool tray = options_.tray_available ? options_.tray_available()
                                            : QSystemTrayIcon::isSystemTrayAvailable();
  if (!tray) {
    // Hidden with no tray to come back from, the window would be lost.
    showMinimized();
    return;
  }
  // The icon is created lazily and deleted on restore, so the activated connection is made once
  // per new icon and never doubled.
  if (tray_ == nullptr) {
    tray_ = new QSystemTrayIcon(TrayPicture(), this);
    tray_->setObjectName("托盘图标");
    tray_->setToolTip(QStringLiteral("青岚群助"));
    connect(tray_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) { OnTrayActivated(reason); });
  }
  tray_->show();
  hide();
}

// A plain click brings the window back and a right-click opens the settings menu; double and
// middle clicks do nothing.
void MainWindow::OnTrayActivated(int reason) {
  if (reason == QSystemTrayIcon::Trigger)
    RestoreFromTray();
  else if (reason == QSystemTrayIcon::Context)
    PopUpSettingsMenu();
}

void MainWindow::RestoreFromTray() {
  show();
  raise();
  activateWindow();
  // The icon is there only while the window is hidden.
  delete tray_;
  // Reset so that the next hide builds a fresh icon.
  tray_ = nullptr;
}

// The choice by session phase is made in DecideSignInClick; this method only carries it out. The
// sign-out's result is discarded.
void MainWindow::OnSignInClicked() {
  const webclient::SignInClick click = webclient::DecideSignInClick(app_.state);
  if (click == webclient::SignInClick::kNothing) return;
  if (click == webclient::SignInClick::kSignOut) {
    (void)webclient::SignOutWeChatThread(client_);
    return;
  }
  // qr_window_ is a QPointer, so it reads null again once the QR window is destroyed, and the next
  // click builds a new one centred over this window. A live QR window is only shown and raised, so
  // this path never makes a second one.
  if (qr_window_ == nullptr) {
    qr_window_ = new QrLoginWindow(client_, this);
    qr_window_->move(geometry().center() - qr_window_->rect().center());
  }
  qr_window_->show();
  qr_window_->raise();
  qr_window_->activateWindow();
}

// Unlike the QR window, the confirmation is re-centred every time it is shown. The confirmed
// connection is made only when the window is created, so one confirmation runs EndProgram once.
void MainWindow::ShowExitConfirmation() {
  if (exit_window_ == nullptr) {
    exit_window_ = new ExitConfirmWindow(this);
    connect(exit_window_, &ExitConfirmWindow::confirmed, this, &MainWindow::EndProgram);
  }
  exit_window_->move(geometry().center() - exit_window_->rect().center());
  exit_window_->show();
  exit_window_->raise();
  exit_window_->activateWindow();
}

// The confirmation, the window and the tray icon are hidden first, so nothing can be clicked while
// EndWorkOnce waits up to the deadline. The event loop ends only after that wait.
void MainWindow::EndProgram() {
  if (exit_window_ != nullptr) exit_window_->CloseNow();
  hide();
  if (tray_ != nullptr) tray_->hide();
  EndWorkOnce();
  if (options_.quit)
    options_.quit();
  else
    QCoreApplication::quit();
}

// work_ended_ makes the sign-out and the stopping of the workers run once, so a later call, such
// as the destructor's, returns at once. The deadline is options_.exit_deadline, 5000 ms unless set
// otherwise.
void MainWindow::EndWorkOnce() {
  if (work_ended_) return;
  work_ended_ = true;
  (void)webclient::EndProgramWork(client_, options_.exit_deadline);
}

}  // namespace ui
