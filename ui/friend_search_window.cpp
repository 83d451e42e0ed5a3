/*
 * Builds the friend search window and runs its search. The constructor makes a kind combo box, a
 * text box and the 清空 and 搜索 buttons, each with a fixed object name. Search() finds these controls
 * again by those names. It then hands the kind, the text and two friend tables from the program's
 * state to FilterListRows.
 */
#include "ui/friend_search_window.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "base/app_state.h"
#include "ui/core/list_operations.h"

namespace ui {

FriendSearchWindow::FriendSearchWindow(QWidget* owner, base::AppState& app)
    : FramelessWindow(owner, QSize(380, 230)), app_(app) {
  setObjectName("FriendSearchWindow");
  setWindowTitle(QStringLiteral("搜索好友"));
  // The window deletes itself once a close goes through (through CloseNow), so no pointer to it
  // may be used after that.
  setAttribute(Qt::WA_DeleteOnClose);
  AddTitleRow("标签1", QStringLiteral("搜索好友"), "超级按钮1");

  auto* kind = new QComboBox(this);
  kind->setObjectName("组合框_搜索类型");
  kind->addItems({"搜序号", "搜网名", "搜备注", "搜帐号", "搜性别", "搜地区", "搜签名"});
  kind->setCurrentIndex(1);  // the nick name: what users look for first
  kind->setGeometry(30, 60, 100, 30);

  auto* text = new QLineEdit(this);
  text->setObjectName("编辑框1");
  text->setGeometry(140, 60, 210, 30);

  auto* clear = new QPushButton(QStringLiteral("清空"), this);
  clear->setObjectName("超级按钮_清空");
  clear->setGeometry(60, 140, 110, 36);
  connect(clear, &QPushButton::clicked, text, &QLineEdit::clear);

  auto* search = new QPushButton(QStringLiteral("搜索"), this);
  search->setObjectName("超级按钮2");
  search->setGeometry(210, 140, 110, 36);
  connect(search, &QPushButton::clicked, this, &FriendSearchWindow::Search);
}

void FriendSearchWindow::Search() {
  // These names must match the ones set in the constructor. findChild returns null for a name that
  // no child has.
  auto* button = findChild<QPushButton*>("超级按钮2");
  button->setEnabled(false);
  // The kind is passed as its position in the addItems list, from 0 (搜序号) to 6 (搜签名). Reordering
  // those items changes the index that each kind sends.
  FilterListRows(findChild<QComboBox*>("组合框_搜索类型")->currentIndex(),
                 findChild<QLineEdit*>("编辑框1")->text().toStdString(),
                 app_.tables.超级列表框_好友_列表_后台, app_.tables.超级列表框_好友_列表_名单);
  button->setEnabled(true);
}

}  // namespace ui
