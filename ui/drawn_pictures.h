#pragma once

#include <QIcon>
#include <QPixmap>

namespace ui {

// The five navigation pictures (80 x 80), by navigation index 0-4, plain or highlighted.
[[nodiscard]] QPixmap NavigationPicture(int index, bool highlighted);
// The tray icon, 16 x 16.
[[nodiscard]] QIcon TrayPicture();
// The logo of the sign-in page.
[[nodiscard]] QPixmap LogoPicture(QSize size);

}  // namespace ui
