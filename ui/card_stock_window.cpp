#include "ui/card_stock_window.h"
#include "ui/window_parts.h"

#include <QAbstractItemModel>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>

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

CardStockWindow::CardStockWindow(QWidget* owner, base::AppState& app, StockEditorBinding binding,
                                 const QAbstractItemModel* classes)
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
  auto* hint = new QLabel(QStringLiteral("请每行添加一条卡密，否则无法识别。"), this);
  hint->setObjectName("标签2");
  hint->setWordWrap(true);  // the count text is longer than the first hint
  hint->setGeometry(12, 272, 264, 42);
  if (!opened_) hint->setText(QString::fromUtf8(kUnreadableStockText));
  // Unconfirmed codes are listed above the stock, not in it, with the button by which the user
  // says they are settled.
  auto* list = new QLabel;
  list->setObjectName("标签_未确认卡密");
  list->setTextFormat(Qt::PlainText);  // codes and names are shown as they are
  list->setWordWrap(true);
  list->setTextInteractionFlags(Qt::TextSelectableByMouse);
  list->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // The list grows while the window is open: however long, every code "已处理" settles can be
  // seen, scrolled to.
  list_area_ = new QScrollArea(this);
  list_area_->setFrameShape(QFrame::NoFrame);
  list_area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_area_->setWidgetResizable(true);
  list_area_->setWidget(list);
  list_area_->setGeometry(12, 32, 352, 68);  // four lines
  connect(PlacedButton(this, "超级按钮_已处理", "已处理", QRect(372, 51, 76, 30)),
          &QPushButton::clicked, this, &CardStockWindow::SettleListedCodes);
  ReadUnconfirmedCodes();
  connect(PlacedButton(this, "超级按钮_转帐_整理", "整理", QRect(284, 278, 76, 30)),
          &QPushButton::clicked, this, &CardStockWindow::Tidy);
  connect(PlacedButton(this, "超级按钮_确定", "确定", QRect(372, 278, 76, 30)),
          &QPushButton::clicked, this, &CardStockWindow::Save);
  // A sale that leaves a code unconfirmed writes its class row afterwards; the list's model hears
  // of it on this thread, so no worker waits for the window.
  if (classes != nullptr) {
    connect(classes, &QAbstractItemModel::dataChanged, this,
            &CardStockWindow::ReadUnconfirmedCodesSoon);
    connect(classes, &QAbstractItemModel::modelReset, this,
            &CardStockWindow::ReadUnconfirmedCodesSoon);
  }
}

void CardStockWindow::ReadUnconfirmedCodes() {
  UnconfirmedCodes unconfirmed = ui::ListUnconfirmedCodes(app_, binding_.class_name);
  listed_ = std::move(unconfirmed.entries);
  auto* list = findChild<QLabel*>("标签_未确认卡密");
  auto* settle = findChild<QPushButton*>("超级按钮_已处理");
  auto* codes = findChild<QPlainTextEdit*>("编辑框1");
  const bool shown = !unconfirmed.note.empty();
  list->setText(QString::fromStdString(unconfirmed.note));
  list->setVisible(shown);
  list_area_->setVisible(shown);
  settle->setVisible(shown);
  codes->setGeometry(shown ? QRect(12, 104, 436, 164) : QRect(12, 32, 436, 236));
}

// A burst of class-list changes reads the journal once.
void CardStockWindow::ReadUnconfirmedCodesSoon() {
  if (reread_pending_) return;
  reread_pending_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        reread_pending_ = false;
        ReadUnconfirmedCodes();
      },
      Qt::QueuedConnection);
}

void CardStockWindow::SettleListedCodes() {
  if (!StillBound()) return;
  const std::string refusal = ui::SettleRefusalText(
      rules::SettleUnconfirmedCodeSales(app_.paths, binding_.class_name, listed_));
  // A code that became unconfirmed since the list was read stays, and is listed now.
  ReadUnconfirmedCodes();
  auto* hint = findChild<QLabel*>("标签2");
  if (!refusal.empty()) {
    if (hint->text() != refusal_shown_) hint_before_refusal_ = hint->text();
    refusal_shown_ = QString::fromStdString(refusal);
    hint->setText(refusal_shown_);
  } else if (!refusal_shown_.isEmpty() && hint->text() == refusal_shown_) {
    hint->setText(hint_before_refusal_);  // the journal can be read again: the refusal is past
    refusal_shown_.clear();
  }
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
