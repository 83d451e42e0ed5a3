#include "ui/card_stock_window.h"
#include "ui/window_parts.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "base/app_state.h"
#include "rules/prepaid_code_journal.h"
#include "ui/core/prepaid_stock_edit.h"

namespace ui {
namespace {

// The editor shows LF; the file keeps CR LF.
QString ForEditor(const std::string& text) {
  return QString::fromStdString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

}  // namespace

CardStockWindow::CardStockWindow(QWidget* owner, base::AppState& app, StockEditorBinding binding)
    : FramelessWindow(owner, QSize(460, 320)),
      app_(app),
      binding_(std::move(binding)),
      opened_(ui::ReadCardStockText(app, binding_.class_name)) {
  setObjectName("CardStockWindow");
  setWindowTitle(QStringLiteral("卡密管理"));
  setAttribute(Qt::WA_DeleteOnClose);
  AddTitleRow("标签1", QStringLiteral("卡密管理 - ") + QString::fromStdString(binding_.class_name),
              "超级按钮2");

  auto* codes = new QPlainTextEdit(ForEditor(opened_.value_or("")), this);
  codes->setObjectName("编辑框1");
  // A line is a code: a long one scrolls rather than wrap into what would look like several.
  codes->setLineWrapMode(QPlainTextEdit::NoWrap);
  codes->setGeometry(12, 32, 436, 236);
  auto* hint = new QLabel(QStringLiteral("请每行添加一条卡密，否则无法识别。"), this);
  hint->setObjectName("标签2");
  hint->setWordWrap(true);  // the count text is longer than the first hint
  hint->setGeometry(12, 272, 264, 42);
  if (!opened_) hint->setText(QString::fromUtf8(kUnreadableStockText));
  ShowUnconfirmedCodes(codes);
  connect(PlacedButton(this, "超级按钮_转帐_整理", "整理", QRect(284, 278, 76, 30)),
          &QPushButton::clicked, this, &CardStockWindow::Tidy);
  connect(PlacedButton(this, "超级按钮_确定", "确定", QRect(372, 278, 76, 30)),
          &QPushButton::clicked, this, &CardStockWindow::Save);
}

// Codes whose sale a crash left unconfirmed are listed above the stock, not in it, with a
// button by which the user says they are settled.
void CardStockWindow::ShowUnconfirmedCodes(QPlainTextEdit* codes) {
  const std::string note = ui::UnconfirmedCodesNote(app_, binding_.class_name);
  if (note.empty()) return;
  codes->setGeometry(12, 88, 436, 180);
  auto* list = new QLabel(QString::fromStdString(note), this);
  list->setObjectName("标签_未确认卡密");
  list->setTextFormat(Qt::PlainText);  // codes and names are shown as they are
  list->setWordWrap(true);
  list->setTextInteractionFlags(Qt::TextSelectableByMouse);
  list->setGeometry(12, 32, 352, 52);
  auto* settle = PlacedButton(this, "超级按钮_已处理", "已处理", QRect(372, 42, 76, 30));
  connect(settle, &QPushButton::clicked, this, [this, list, settle, codes] {
    if (!StillBound()) return;
    if (!rules::SettleUnconfirmedCodeSales(app_.paths, binding_.class_name)) return;
    list->hide();
    settle->hide();
    codes->setGeometry(12, 32, 436, 236);
  });
}

void CardStockWindow::Tidy() {
  auto* codes = findChild<QPlainTextEdit*>("编辑框1");
  std::string text = codes->toPlainText().toStdString();
  const int count = ui::TidyCardStockText(text);
  codes->setPlainText(ForEditor(text));
  // A stock that could not be read stays said: its save will be refused.
  if (opened_)
    findChild<QLabel*>("标签2")->setText(QString::fromStdString(ui::CardStockCountText(count)));
}

bool CardStockWindow::StillBound() {
  const ui::StockBinding state =
      ui::CheckStockBinding(app_.tables.超级列表框_转帐_卡密_规则列表, binding_);
  if (state == ui::StockBinding::kCurrent) return true;
  ShowRefusal(state == ui::StockBinding::kRenamed ? StockSave::Outcome::kClassRenamed
                                                  : StockSave::Outcome::kClassDeleted);
  return false;
}

// The codes stay in the box, so the user can still copy them to the class where they belong.
void CardStockWindow::ShowRefusal(StockSave::Outcome outcome) {
  findChild<QLabel*>("标签2")->setText(QString::fromStdString(ui::StockSaveRefusalText(outcome)));
  findChild<QPushButton*>("超级按钮_确定")->setText(QStringLiteral("失败"));
}

void CardStockWindow::Save() {
  auto* codes = findChild<QPlainTextEdit*>("编辑框1");
  std::string text = codes->toPlainText().toStdString();
  const ui::StockSave saved = ui::SaveBoundCardStock(app_, binding_, opened_, text);
  switch (saved.outcome) {
    case StockSave::Outcome::kSaved:
      CloseNow();
      return;
    case StockSave::Outcome::kNotWritten:
      codes->setPlainText(ForEditor(text));
      findChild<QPushButton*>("超级按钮_确定")->setText(QStringLiteral("失败"));
      return;
    case StockSave::Outcome::kUnreadable:
    case StockSave::Outcome::kJournalUnreadable:
    case StockSave::Outcome::kClassRenamed:
    case StockSave::Outcome::kClassDeleted:
      ShowRefusal(saved.outcome);
      return;
  }
}

}  // namespace ui
