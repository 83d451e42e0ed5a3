#include "ui/open_in_browser.h"

#include <QDesktopServices>
#include <QUrl>

namespace ui {

void OpenInBrowser(const std::string& url) {
  // Already percent-encoded where it has to be: taken as it is, not encoded a second time.
  QDesktopServices::openUrl(QUrl::fromEncoded(QByteArray::fromStdString(url), QUrl::StrictMode));
}

}  // namespace ui
