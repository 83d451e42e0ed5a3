#pragma once

#include <string>

#include "ui/frameless_window.h"

namespace base {
class AppState;
}
class QPlainTextEdit;

namespace ui {

// 卡密管理: edits one prepaid-code class's stock file, one code per line. "确定" writes it and
// the class's stock count; "×" closes without saving. Codes left unconfirmed by a crash are
// listed apart and kept out of the count and out of the file until the user settles them.
class CardStockWindow : public FramelessWindow {
  Q_OBJECT

 public:
  CardStockWindow(QWidget* owner, base::AppState& app, std::string class_name);

  void Tidy();  // 整理
  void Save();  // 确定

 private:
  void ShowUnconfirmedCodes(QPlainTextEdit* codes);

  base::AppState& app_;
  const std::string class_name_;
  const std::string opened_;  // the file as it was read, to tell codes sold since
};

}  // namespace ui
