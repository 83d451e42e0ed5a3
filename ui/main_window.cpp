#include "ui/main_window.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "base/app_state.h"
#include "ui/qr_login_window.h"
#include "webclient/qr_sign_in.h"
#include "webclient/sign_out.h"
#include "webclient/web_client.h"

namespace ui {
namespace {

constexpr base::Rgb kLampGrey{192, 192, 192};
// The sign-in button's look before the first sign-in: blue, pink under the mouse.
constexpr base::ButtonColours kSignInButtonColours{{0, 136, 255}, {255, 80, 128}, {0, 136, 255}};

QPushButton* Lamp(const char* name, const char* hint, QWidget* parent) {
  auto* lamp = new QPushButton(parent);
  lamp->setObjectName(QString::fromUtf8(name));
  lamp->setFixedSize(8, 8);
  lamp->setToolTip(QString::fromUtf8(hint));
  lamp->setFocusPolicy(Qt::NoFocus);
  return lamp;
}

}  // namespace

MainWindow::MainWindow(base::AppState& app, webclient::WebClient& client, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), app_(app), client_(client) {
  setObjectName("MainWindow");
  setWindowTitle(QStringLiteral("青岚群助"));
  setFixedSize(800, 600);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(BuildTopBar());

  pages_ = new QStackedWidget(this);
  pages_->setObjectName("高级选择夹_主界面");
  for (const char* title : {"帐号登录", "好友管理", "群组管理", "转帐管理", "使用帮助", "设置"}) {
    auto* page = new QWidget(pages_);
    page->setObjectName(QString::fromUtf8(title));
    pages_->addWidget(page);
  }
  BuildSignInPage(pages_->widget(0));
  layout->addWidget(pages_, 1);
  layout->addWidget(BuildBottomStrip());

  for (const char* lamp : {"超级按钮_灯_状态", "超级按钮_灯_好友消息", "超级按钮_灯_群组消息",
                           "超级按钮_灯_转帐消息"})
    app_.port.SetButtonColours(lamp, {kLampGrey, kLampGrey, kLampGrey});
  app_.port.SetButtonColours("超级按钮_登录", kSignInButtonColours);
}

void MainWindow::BuildSignInPage(QWidget* page) {
  auto* sign_in = new QPushButton(QStringLiteral("微信登录"), page);
  sign_in->setObjectName("超级按钮_登录");
  sign_in->setGeometry(320, 330, 160, 44);
  connect(sign_in, &QPushButton::clicked, this, &MainWindow::OnSignInClicked);
}

void MainWindow::OnSignInClicked() {
  const webclient::SignInClick click = webclient::DecideSignInClick(app_.state);
  if (click == webclient::SignInClick::kNothing) return;
  if (click == webclient::SignInClick::kSignOut) {
    (void)webclient::SignOutWeChatThread(client_);
    return;
  }
  if (qr_window_ == nullptr) {
    qr_window_ = new QrLoginWindow(client_, this);
    qr_window_->move(geometry().center() - qr_window_->rect().center());
  }
  qr_window_->show();
  qr_window_->raise();
  qr_window_->activateWindow();
}

QWidget* MainWindow::BuildTopBar() {
  auto* bar = new QWidget(this);
  bar->setObjectName("顶栏");
  bar->setFixedHeight(80);
  bar->setAutoFillBackground(true);
  QPalette palette = bar->palette();
  palette.setColor(QPalette::Window, QColor(0, 136, 255));
  bar->setPalette(palette);

  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(0, 0, 4, 0);
  row->setSpacing(0);
  for (const char* name : {"超级按钮_主导航_帐户信息", "超级按钮_主导航_好友管理",
                           "超级按钮_主导航_群组管理", "超级按钮_主导航_财务管理",
                           "超级按钮_主导航_精品推荐"}) {
    auto* nav = new QPushButton(bar);
    nav->setObjectName(QString::fromUtf8(name));
    nav->setFixedSize(80, 80);
    nav->setFlat(true);
    row->addWidget(nav);
  }
  auto* banner = new QLabel(QStringLiteral("亲爱的 好基友，赶快用我吧，我等不急啦"), bar);
  banner->setObjectName("标签_帐户提示");
  banner->setAlignment(Qt::AlignCenter);
  QPalette white = banner->palette();
  white.setColor(QPalette::WindowText, Qt::white);
  banner->setPalette(white);
  row->addWidget(banner, 1);

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(2);
  for (auto [name, caption] : {std::pair{"超级按钮_设置", "∨"}, std::pair{"超级按钮_最小", "-"},
                               std::pair{"超级按钮_关闭", "×"}}) {
    auto* button = new QPushButton(QString::fromUtf8(caption), bar);
    button->setObjectName(QString::fromUtf8(name));
    button->setFixedSize(24, 20);
    button->setFlat(true);
    button->setPalette(white);
    buttons->addWidget(button);
  }
  row->addLayout(buttons);
  row->setAlignment(buttons, Qt::AlignTop);

  connect(bar->findChild<QPushButton*>(QStringLiteral("超级按钮_最小")), &QPushButton::clicked,
          this, &QWidget::showMinimized);
  connect(bar->findChild<QPushButton*>(QStringLiteral("超级按钮_关闭")), &QPushButton::clicked,
          this, &QWidget::close);
  return bar;
}

QWidget* MainWindow::BuildBottomStrip() {
  auto* strip = new QWidget(this);
  strip->setObjectName("底栏");
  strip->setFixedHeight(24);
  auto* row = new QHBoxLayout(strip);
  row->setContentsMargins(6, 0, 6, 0);
  row->setSpacing(4);

  auto* lamps = new QWidget(strip);
  lamps->setObjectName("外形框10");
  auto* lamp_row = new QHBoxLayout(lamps);
  lamp_row->setContentsMargins(0, 0, 0, 0);
  lamp_row->setSpacing(3);
  lamp_row->addWidget(Lamp("超级按钮_灯_状态", "没有工作", lamps));
  lamp_row->addWidget(Lamp("超级按钮_灯_好友消息", "无好友消息", lamps));
  lamp_row->addWidget(Lamp("超级按钮_灯_群组消息", "无群组消息", lamps));
  lamp_row->addWidget(Lamp("超级按钮_灯_转帐消息", "无转帐消息", lamps));
  row->addWidget(lamps);

  auto* status = new QLabel(QStringLiteral("提示信息"), strip);
  status->setObjectName("标签_提示");
  row->addWidget(status, 1);
  return strip;
}

void MainWindow::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton)
    drag_offset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void MainWindow::mouseMoveEvent(QMouseEvent* event) {
  // Borderless: the window is moved by dragging its own surface.
  if (event->buttons() & Qt::LeftButton) move(event->globalPosition().toPoint() - drag_offset_);
}

}  // namespace ui
