/*
 * Edits one class of prepaid cards: its name, a transfer amount range and extra content to send
 * after a card goes out. 修改 and 新增 validate the input and write a row into the cards table, then
 * select that row. Closing saves the rules file and reopens the window if saving fails.
 */
#include "ui/card_rule_window.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeView>
#include <filesystem>
#include <system_error>

#include "base/app_state.h"
#include "ui/core/prepaid_classes.h"
#include "ui/table_model.h"
#include "ui/window_parts.h"

namespace ui {
namespace {

void Label(QWidget* parent, const char* name, const char* text, QRect place) {
  auto* label = new QLabel(QString::fromUtf8(text), parent);
  label->setObjectName(QString::fromUtf8(name));
  label->setGeometry(place);
}

QLineEdit* Edit(QWidget* parent, const char* name, const char* text, QRect place) {
  auto* edit = new QLineEdit(QString::fromUtf8(text), parent);
  edit->setObjectName(QString::fromUtf8(name));
  edit->setGeometry(place);
  return edit;
}

// Tries a QLineEdit of that name first and falls back to the QPlainTextEdit, which is only 编辑框3.
std::string Text(const QWidget* window, const char* name) {
  if (const auto* edit = window->findChild<QLineEdit*>(QString::fromUtf8(name)))
    return edit->text().toStdString();
  return window->findChild<QPlainTextEdit*>(QString::fromUtf8(name))->toPlainText().toStdString();
}

}  // namespace

CardRuleWindow::CardRuleWindow(QWidget* owner, base::AppState& app, QTreeView* cards)
    : FramelessWindow(owner, QSize(390, 220)), app_(app), cards_(cards) {
  setObjectName("CardRuleWindow");
  setWindowTitle(QStringLiteral("卡密规则"));
  setAttribute(Qt::WA_DeleteOnClose);
  AddTitleRow("标签1", QStringLiteral("卡密规则"), "超级按钮2");

  Label(this, "标签5", "卡密名称", QRect(12, 34, 60, 24));
  Edit(this, "编辑框4", "月卡", QRect(76, 34, 140, 24));
  Label(this, "标签2", "转帐金额", QRect(12, 64, 60, 24));
  Edit(this, "编辑框1", "0.01", QRect(76, 64, 80, 24));
  Label(this, "标签3", "-", QRect(162, 64, 12, 24));
  Edit(this, "编辑框2", "1", QRect(178, 64, 80, 24));
  Label(this, "标签4", "元", QRect(264, 64, 20, 24));
  auto* content =
      new QPlainTextEdit(QStringLiteral("这里是发卡成功后再次发送的附加内容，如果不需留空即可\n"
                                        "卡密名称：卡密分类名称，不可为空，如：月卡，年卡等\n"
                                        "转帐金额：取值范围为最小金额，中间金额，最大金额"),
                         this);
  content->setObjectName("编辑框3");
  content->setGeometry(12, 94, 366, 82);

  // These three do nothing in this window.
  PlacedButton(this, "超级按钮_清空", "清空", QRect(12, 184, 56, 28));
  PlacedButton(this, "超级按钮_清空1", "粘贴", QRect(72, 184, 56, 28));
  PlacedButton(this, "超级按钮_插入表情", "插入表情", QRect(132, 184, 76, 28));
  connect(PlacedButton(this, "超级按钮_修改", "修改", QRect(246, 184, 64, 28)),
          &QPushButton::clicked, this, [this] { WriteRow(false); });
  connect(PlacedButton(this, "超级按钮_创建规则", "新增", QRect(314, 184, 64, 28)),
          &QPushButton::clicked, this, [this] { WriteRow(true); });

  // The error_code overload keeps a failure to create the directory from throwing out of the
  // constructor.
  std::error_code error;
  std::filesystem::create_directories(app_.paths.secret_key_dir, error);
}

void CardRuleWindow::WriteRow(bool add) {
  const ui::CardClassInput input{Text(this, "编辑框4"), Text(this, "编辑框1"),
                                 Text(this, "编辑框2"), Text(this, "编辑框3")};
  // Validation names the first field it refuses. The switch maps that field to its box, and kNone
  // leaves box null so the write goes ahead.
  const ui::CardClassField refused = ui::ValidateTransferSellTicketRule(input);
  const char* box = nullptr;
  switch (refused) {
    case ui::CardClassField::kLow:
      box = "编辑框1";
      break;
    case ui::CardClassField::kHigh:
      box = "编辑框2";
      break;
    case ui::CardClassField::kName:
      box = "编辑框4";
      break;
    case ui::CardClassField::kNone:
      break;
  }
  if (box != nullptr) {
    findChild<QLineEdit*>(QString::fromUtf8(box))->setFocus();
    ShowWarning(this, QString::fromStdString(ui::CardClassProblem(refused)));
    return;
  }
  // Without a cards view, -1 stands for no selected row.
  const int selected = cards_ == nullptr ? -1 : SelectedTableRow(cards_);
  const int row = ui::WriteTransferSellTicketRuleRow(
      app_, add ? ui::CardClassWrite::kAdd : ui::CardClassWrite::kChange, selected, input);
  // A negative row means the write was refused and nothing in the table changed.
  if (row < 0) {
    // A name that is taken: the class keeps its name and codes.
    if (!add) findChild<QLineEdit*>("编辑框4")->setFocus();
    return;
  }
  if (cards_ != nullptr) SelectTableRow(cards_, row);
}

void CardRuleWindow::OnCloseButton() {
  // The window hides before saving. If the save fails it is shown again along with the warning, so
  // no edits are lost.
  hide();
  if (!ui::SaveTransferSellTicketRules(app_)) {
    // The classes are still in the table and the old file is as it was: the user may try again.
    show();
    ShowRuleFileSaveFailure(this);
    return;
  }
  CloseNow();
}

}  // namespace ui
