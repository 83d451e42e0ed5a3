#pragma once

#include <memory>
#include <string>
#include "ui/frameless_window.h"

#include "base/thread_host.h"
#include "webclient/qr_sign_in.h"
#include "webclient/web_client.h"

class QLabel;

namespace ui {

class QrWindowBridge;

// The QR sign-in window: 244 x 314, borderless, owned by the main window. It starts the QR
// thread when it is made and shows what that thread reports; closing it stops the thread, which
// abandons the request in flight and returns on its own (the window does not wait for it).
class QrLoginWindow : public FramelessWindow {
  Q_OBJECT

 public:
  explicit QrLoginWindow(webclient::WebClient& client, QWidget* owner = nullptr,
                         webclient::QrSignInOptions options = {});
  ~QrLoginWindow() override;

  // The QR thread started by this window.
  [[nodiscard]] base::ThreadId SignInThread() const { return sign_in_.Id(); }

  // Window thread only; the bridge calls them through the window's event queue.
  void SetCaption(const QString& text);
  void ShowQrCode(const std::string& picture);
  void ShowScannerAvatar(const std::string& picture);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void RefreshQrCode();
  void StopWork();
  void ShowImage(const QImage& image);

  webclient::WebClient& client_;
  std::shared_ptr<QrWindowBridge> bridge_;
  QLabel* caption_ = nullptr;
  QLabel* picture_ = nullptr;
  base::Worker sign_in_;
  base::Worker refresh_;
};

// The pictures shown while no real one is there, drawn here rather than shipped as files.
[[nodiscard]] QImage QrPlaceholderPicture();
// 85 x 85: a grey person's outline on a light grey ground.
[[nodiscard]] QImage PlaceholderAvatar();

}  // namespace ui
