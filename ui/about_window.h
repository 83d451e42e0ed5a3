#pragma once

#include <string>

#include "ui/frameless_window.h"

namespace ui {

// 关于我们: the product name, its version and, when configured, the maker's web site.
class AboutWindow : public FramelessWindow {
  Q_OBJECT

 public:
  explicit AboutWindow(const std::string& website_root);
};

}  // namespace ui
