/*
 * Builds the fixed 300×230 frameless about box: the drawn logo centred at the top, the product
 * name, the version, and a site line only when a root address is given. Each label is made by one
 * helper that centres it and sets its pixel size. The window deletes itself on close.
 */
#include "ui/about_window.h"

#include <QLabel>

#include "ui/core/update_check.h"
#include "ui/drawn_pictures.h"
#include "ui/plain_text.h"

namespace ui {
namespace {

// Passes the size explicitly, so the view needs no terminating zero.
QString Q(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Makes one centred label owned by the parent at the given place and pixel size. It returns the
// label so the caller can adjust it further.
QLabel* Line(QWidget* parent, const char* name, const QString& text, QRect place, int pixels) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromUtf8(name));
  ShowAsPlainText(label);  // the site's address is a setting, shown as written
  label->setGeometry(place);
  label->setAlignment(Qt::AlignCenter);
  QFont font = label->font();
  font.setPixelSize(pixels);
  label->setFont(font);
  return label;
}

}  // namespace

AboutWindow::AboutWindow(const std::string& website_root)
    : FramelessWindow(nullptr, QSize(300, 230)) {
  setObjectName("AboutWindow");
  setWindowTitle(QStringLiteral("关于我们"));
  setAttribute(Qt::WA_DeleteOnClose);
  AddTitleRow("标签1", QStringLiteral("关于我们"), "超级按钮1");

  auto* logo = new QLabel(this);
  logo->setObjectName("图片框_标志");
  logo->setPixmap(LogoPicture(QSize(64, 64)));
  logo->setGeometry(118, 36, 64, 64);
  Line(this, "标签_产品名称", Q(kProductName), QRect(10, 110, 280, 30), 18);
  Line(this, "标签_版本", QStringLiteral("版本：") + Q(kOwnVersion), QRect(10, 145, 280, 24), 13);
  // An empty root leaves the site line out entirely, so the window ends after the version line.
  if (!website_root.empty()) {
    QLabel* site = Line(this, "标签_网站", QStringLiteral("官方网站：") + Q(website_root),
                        QRect(10, 180, 280, 24), 12);
    // Shown as text only: the site opens through the settings menu, which checks the address.
    site->setTextInteractionFlags(Qt::TextSelectableByMouse);
  }
}

}  // namespace ui
