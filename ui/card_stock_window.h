#pragma once

#include <optional>
#include <string>

#include "ui/core/stock_editor_binding.h"
#include "ui/frameless_window.h"

namespace base {
class AppState;
}
class QPlainTextEdit;

namespace ui {

// 卡密管理: edits one prepaid-code class's stock file, one code per line. "确定" writes it and
// the class's stock count; "×" closes without saving. Codes left unconfirmed by a crash are
// listed apart and kept out of the count and out of the file until the user settles them. The
// editor is bound to its class's row: once that class is renamed or deleted it saves nothing and
// says so, and a class has one editor at a time (PageHandlers raises the open one).
class CardStockWindow : public FramelessWindow {
  Q_OBJECT

 public:
  CardStockWindow(QWidget* owner, base::AppState& app, StockEditorBinding binding);

  [[nodiscard]] const StockEditorBinding& Binding() const { return binding_; }

  void Tidy();  // 整理
  void Save();  // 确定

 private:
  void ShowUnconfirmedCodes(QPlainTextEdit* codes);
  // False, with the reason shown, when the class has gone from under the editor.
  bool StillBound();
  void ShowRefusal(StockSave::Outcome outcome);

  base::AppState& app_;
  const StockEditorBinding binding_;
  // The file as it was read, to tell codes sold or put back since; nullopt when it could not be
  // read, which the editor then never saves over.
  const std::optional<std::string> opened_;
};

}  // namespace ui
