#include <QIcon>
#include <QLabel>
#include <QPushButton>

#include "ui/drawn_pictures.h"
#include "ui/elided_label.h"
#include "ui/page_kit.h"

namespace ui {

void BuildSignInPage(const PageKit& kit, QWidget* page) {
  auto* logo = kit.Button(page, "图形按钮1", "", QRect(340, 60, 120, 120), false);
  // The same picture while the button waits to be wired, not a greyed one.
  QIcon logo_icon(LogoPicture(QSize(120, 120)));
  logo_icon.addPixmap(LogoPicture(QSize(120, 120)), QIcon::Disabled);
  logo->setIcon(logo_icon);
  logo->setIconSize(QSize(120, 120));
  logo->setFlat(true);

  // Titles as the forum's members wrote them, on one line; a long one ends in "…" and shows
  // whole in its tool tip.
  auto* announcement = new ElidedLabel(QString(), page);
  announcement->setObjectName("标签70");
  announcement->setGeometry(150, 200, 500, 60);
  announcement->setAlignment(Qt::AlignCenter);

  kit.Button(page, "超级按钮1", "查看公告", QRect(360, 270, 80, 28), false);
  kit.Button(page, "超级按钮_登录", "微信登录", QRect(320, 330, 160, 44));
}

}  // namespace ui
