#pragma once

#include <QPointer>

#include "ui/frameless_window.h"

class QTreeView;

namespace base {
class AppState;
}

namespace ui {

// 卡密规则: adds a prepaid-code class to the transfer page's class table or changes the
// selected one. It always opens with its initial texts; the table reaches the rule file when
// "×" closes it, and a file that cannot be written is said and keeps the window open.
class CardRuleWindow : public FramelessWindow {
  Q_OBJECT

 public:
  CardRuleWindow(QWidget* owner, base::AppState& app, QTreeView* cards);

  // "新增" (add) and "修改" (change the selected row).
  void WriteRow(bool add);

 protected:
  void OnCloseButton() override;

 private:
  base::AppState& app_;
  QPointer<QTreeView> cards_;
};

}  // namespace ui
