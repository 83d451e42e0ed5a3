#pragma once

#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "rules/prepaid_code_journal.h"
#include "ui/core/stock_editor_binding.h"
#include "ui/frameless_window.h"

namespace base {
class AppState;
}
class QAbstractItemModel;
class QScrollArea;

namespace ui {

// 卡密管理: edits one prepaid-code class's stock file, one code per line. "确定" writes it and
// the class's stock count; "×" closes without saving. Codes left unconfirmed by a crash or by a
// send without an answer are listed apart and kept out of the count and out of the file until
// the user settles them with "已处理", which settles the codes listed and no other. The list is
// read again when the editor is raised and when the class list changes (a sale that leaves a
// code unconfirmed then writes its class row), so a code that becomes unconfirmed meanwhile is
// shown before it can be settled. The editor is bound to its class's row: once that class is
// renamed or deleted it saves nothing and says so, and a class has one editor at a time
// (PageHandlers raises the open one). `classes` is the model of the class list.
class CardStockWindow : public FramelessWindow {
  Q_OBJECT

 public:
  CardStockWindow(QWidget* owner, base::AppState& app, StockEditorBinding binding,
                  const QAbstractItemModel* classes);

  [[nodiscard]] const StockEditorBinding& Binding() const { return binding_; }

  void Tidy();  // 整理
  void Save();  // 确定
  // Lists the class's unconfirmed codes as the journal holds them now.
  void ReadUnconfirmedCodes();

 private:
  void SettleListedCodes();  // 已处理
  void ReadUnconfirmedCodesSoon();
  // False, with the reason shown, when the class has gone from under the editor.
  bool StillBound();
  void ShowRefusal(StockSave::Outcome outcome);

  base::AppState& app_;
  const StockEditorBinding binding_;
  // The file as it was read, to tell codes sold or put back since; nullopt when it could not be
  // read, which the editor then never saves over.
  const std::optional<std::string> opened_;
  QScrollArea* list_area_ = nullptr;  // holds 标签_未确认卡密
  // The unconfirmed codes the window lists: what "已处理" settles.
  std::vector<rules::CodeJournalEntry> listed_;
  bool reread_pending_ = false;
  // The refusal of "已处理" that 标签2 shows, and what it said before, given back once
  // "已处理" succeeds.
  QString refusal_shown_;
  QString hint_before_refusal_;
};

}  // namespace ui
