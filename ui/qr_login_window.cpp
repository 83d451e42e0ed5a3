#include "ui/qr_login_window.h"

#include <QCloseEvent>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <mutex>
#include <utility>

#include "base/app_state.h"

namespace ui {

// The sign-in's view on the window: each call is queued to the window thread. The window
// detaches it as it goes, so a thread that is still finishing its last step talks to nothing.
class QrWindowBridge : public webclient::QrSignInView {
 public:
  explicit QrWindowBridge(QrLoginWindow* window) : window_(window) {}

  void Detach() {
    std::lock_guard lock(mutex_);
    window_ = nullptr;
  }

  void SetCaption(const std::string& text) override {
    Post([text = QString::fromStdString(text)](QrLoginWindow& w) { w.SetCaption(text); });
  }
  void ShowQrCode(const std::string& picture) override {
    Post([picture](QrLoginWindow& w) { w.ShowQrCode(picture); });
  }
  void ShowScannerAvatar(const std::string& picture) override {
    Post([picture](QrLoginWindow& w) { w.ShowScannerAvatar(picture); });
  }
  void Close() override {
    Post([](QrLoginWindow& w) { w.CloseNow(); });
  }

 private:
  template <class F>
  void Post(F fn) {
    // Under the lock the window cannot be in its destructor; once queued, the call is dropped
    // with the window's other events if the window goes first.
    std::lock_guard lock(mutex_);
    if (window_ == nullptr) return;
    QMetaObject::invokeMethod(
        window_, [window = window_, fn = std::move(fn)] { fn(*window); }, Qt::QueuedConnection);
  }

  std::mutex mutex_;
  QrLoginWindow* window_;
};

namespace {

constexpr int kWidth = 244;
constexpr int kHeight = 314;
constexpr int kPictureSide = 240;
constexpr int kAvatarSide = 85;

QPushButton* Button(const char* name, const char* caption, QRect place, QWidget* parent) {
  auto* button = new QPushButton(QString::fromUtf8(caption), parent);
  button->setObjectName(QString::fromUtf8(name));
  button->setGeometry(place);
  return button;
}

// One of the three corner marks of a QR code.
void FinderMark(QPainter& painter, int x, int y) {
  painter.fillRect(x, y, 56, 56, QColor(170, 170, 170));
  painter.fillRect(x + 8, y + 8, 40, 40, QColor(240, 240, 240));
  painter.fillRect(x + 16, y + 16, 24, 24, QColor(170, 170, 170));
}

}  // namespace

QImage QrPlaceholderPicture() {
  QImage image(kPictureSide, kPictureSide, QImage::Format_RGB32);
  image.fill(QColor(240, 240, 240));
  QPainter painter(&image);
  FinderMark(painter, 20, 20);
  FinderMark(painter, kPictureSide - 76, 20);
  FinderMark(painter, 20, kPictureSide - 76);
  return image;
}

QImage PlaceholderAvatar() {
  QImage image(kAvatarSide, kAvatarSide, QImage::Format_RGB32);
  image.fill(QColor(224, 224, 224));
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(150, 150, 150), 3));
  painter.setBrush(Qt::NoBrush);
  painter.drawEllipse(QRectF(28, 12, 29, 31));  // head
  // Shoulders: the upper half of an ellipse whose middle lies on the bottom edge.
  painter.drawArc(QRectF(12, 50, 61, 60), 0, 180 * 16);
  return image;
}

QrLoginWindow::QrLoginWindow(webclient::WebClient& client, QWidget* owner,
                             webclient::QrSignInOptions options)
    : FramelessWindow(owner, QSize(kWidth, kHeight)), client_(client) {
  setObjectName("QrLoginWindow");
  setWindowTitle(QStringLiteral("微信登录"));
  setAttribute(Qt::WA_DeleteOnClose);
  AddTitleRow("标签1",
              QString::fromUtf8(webclient::kQrCaptionScan.data(),
                                static_cast<int>(webclient::kQrCaptionScan.size())),
              "超级按钮2");
  caption_ = TitleLabel();

  picture_ = new QLabel(this);
  picture_->setObjectName("图片框1");
  picture_->setGeometry(2, 24, kPictureSide, kPictureSide);
  picture_->setAlignment(Qt::AlignCenter);
  ShowImage(QrPlaceholderPicture());

  auto* refresh_button = Button("超级按钮1", "刷新二维码", QRect(76, 274, 94, 32), this);
  connect(refresh_button, &QPushButton::clicked, this, &QrLoginWindow::RefreshQrCode);

  bridge_ = std::make_shared<QrWindowBridge>(this);
  sign_in_ = webclient::RunQrSignInThread(client_, bridge_, std::move(options));
}

QrLoginWindow::~QrLoginWindow() { StopWork(); }

void QrLoginWindow::SetCaption(const QString& text) { caption_->setText(text); }

void QrLoginWindow::ShowQrCode(const std::string& picture) {
  QImage image;
  if (picture.empty() || !image.loadFromData(reinterpret_cast<const uchar*>(picture.data()),
                                             static_cast<int>(picture.size())))
    image = QrPlaceholderPicture();
  ShowImage(image);
}

void QrLoginWindow::ShowScannerAvatar(const std::string& picture) {
  QImage image;
  if (picture.empty() || !image.loadFromData(reinterpret_cast<const uchar*>(picture.data()),
                                             static_cast<int>(picture.size())))
    image = PlaceholderAvatar();
  ShowImage(image);
}

void QrLoginWindow::ShowImage(const QImage& image) {
  QImage shown = image;
  if (shown.width() > kPictureSide || shown.height() > kPictureSide)
    shown = shown.scaled(kPictureSide, kPictureSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  picture_->setPixmap(QPixmap::fromImage(shown));
}

// The three requests of a new code go on a worker, so that a slow service never freezes the
// windows; the code it shows is the one the QR thread polls next.
void QrLoginWindow::RefreshQrCode() {
  if (refresh_ && client_.app.threads.IsRunning(refresh_.Id())) return;
  // Without a thread the code shown stays; the button can be clicked again.
  refresh_ = client_.app.threads.Start(
      "QrRefresh", [client = client_, bridge = bridge_](std::stop_token) mutable {
        webclient::ShowNewQrCode(client, *bridge);
      });
}

void QrLoginWindow::StopWork() {
  bridge_->Detach();
  // Requests only: each thread sees its stop within a moment, abandons its request and returns
  // by itself; the thread host reaps it. Waiting here would freeze the windows meanwhile.
  sign_in_.Reset();
  refresh_.Reset();
}

void QrLoginWindow::closeEvent(QCloseEvent* event) {
  FramelessWindow::closeEvent(event);
  if (event->isAccepted()) StopWork();
}

}  // namespace ui
