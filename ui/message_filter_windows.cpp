/*
 * Two search windows over message lists, one for friend messages and one for group messages. Each
 * owns a private result table, hits_, shown in its own list view, and is opened over a live list
 * of the main window. A search fills hits_ from the main window's message table using the chosen
 * column and the typed text. Taking the selection copies a cell of the live list's selected row
 * into the search box, and the hits can then be deleted, viewed or exported to a file. Both
 * windows delete themselves on close.
 */
#include "ui/message_filter_windows.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>

#include "base/app_state.h"
#include "base/time_util.h"
#include "ui/core/list_operations.h"
#include "ui/core/message_exports.h"
#include "ui/message_viewer_window.h"
#include "ui/table_model.h"

namespace ui {
namespace {

// Each helper sets an objectName so the members can find the control again with findChild.
// AddCombo and AddEdit always use 组合框1 and 编辑框1, so a window can hold only one of each.
QPushButton* AddButton(QWidget* parent, const char* name, const char* caption, QRect place) {
  auto* button = new QPushButton(QString::fromUtf8(caption), parent);
  button->setObjectName(QString::fromUtf8(name));
  button->setGeometry(place);
  return button;
}

QComboBox* AddCombo(QWidget* parent, QStringList items, QRect place) {
  auto* combo = new QComboBox(parent);
  combo->setObjectName("组合框1");
  combo->addItems(items);
  combo->setGeometry(place);
  return combo;
}

QLineEdit* AddEdit(QWidget* parent, QRect place) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName("编辑框1");
  edit->setGeometry(place);
  return edit;
}

std::vector<base::Column> FriendHitColumns() {
  return {{"序号", 50}, {"发送人", 90},  {"接收人", 90},    {"内容", 250},  {"时间", 126},
          {"标识", 0},  {"图片地址", 0}, {"回复的消息", 0}, {"回复状态", 0}};
}

std::vector<base::Column> GroupHitColumns() {
  return {{"序号", 50}, {"发送人", 90}, {"接收群", 90}, {"内容", 205}, {"时间", 134}};
}

// The search box := the cell of the live list's selected row in that column.
void TakeCell(QWidget* window, QTreeView* live, int column) {
  // Leaves the search box untouched when there is no live list or its model is not a TableModel.
  auto* model = live != nullptr ? qobject_cast<TableModel*>(live->model()) : nullptr;
  if (model == nullptr) return;
  window->findChild<QLineEdit*>("编辑框1")->setText(
      QString::fromStdString(model->table().GetCell(SelectedTableRow(live), column)));
}

// The row is deleted from the table first, then Sync refreshes the view. Sync runs even when no
// row is selected.
void DeleteSelectedHit(QTreeView* view) {
  auto* model = qobject_cast<TableModel*>(view->model());
  const int row = SelectedTableRow(view);
  if (row >= 0) model->table().DeleteRow(row);
  model->Sync();
}

// Shows the failure text on the main window's status line and flashes it.
void ReportExportFailure(base::AppState& app) {
  app.port.SetText(base::Controls::标签_提示, kExportFailedText);
  base::FlashPromptLabel(app.port);
}

}  // namespace

FriendMessageFilterWindow::FriendMessageFilterWindow(QWidget* owner, base::AppState& app,
                                                     QTreeView* live)
    : FramelessWindow(owner, QSize(640, 410)),
      app_(app),
      live_(live),
      hits_("超级列表框1", FriendHitColumns()) {
  setObjectName("FriendMessageFilterWindow");
  setWindowTitle(QStringLiteral("消息筛选"));
  setAttribute(Qt::WA_DeleteOnClose);
  AddTitleRow("标签3", QStringLiteral("消息筛选"), "超级按钮3");

  hit_view_ = ResultList(this, hits_, QRect(12, 34, 616, 290),
                         {{"标签1", "序号"},
                          {"标签2", "发送人"},
                          {"标签4", "接收人"},
                          {"标签5", "内容"},
                          {"标签6", "处理时间"}});
  hit_view_->setObjectName("超级列表框1");

  const int y = 336;
  AddCombo(this, {"搜序号", "搜发送人", "搜接收人", "搜内容", "搜时间"}, QRect(12, y, 90, 28));
  AddEdit(this, QRect(108, y, 178, 28));
  connect(AddButton(this, "超级按钮1", "取选中项", QRect(292, y, 80, 28)), &QPushButton::clicked,
          this, &FriendMessageFilterWindow::TakeSelected);
  connect(AddButton(this, "超级按钮2", "搜索", QRect(378, y, 80, 28)), &QPushButton::clicked, this,
          &FriendMessageFilterWindow::Search);
  const int y2 = 372;
  connect(AddButton(this, "超级按钮4", "删除选中", QRect(292, y2, 80, 28)), &QPushButton::clicked,
          this, &FriendMessageFilterWindow::DeleteSelected);
  connect(AddButton(this, "超级按钮5", "查看内容", QRect(378, y2, 80, 28)), &QPushButton::clicked,
          this, &FriendMessageFilterWindow::ViewSelected);
  connect(AddButton(this, "超级按钮6", "全部导出", QRect(464, y2, 80, 28)), &QPushButton::clicked,
          this, &FriendMessageFilterWindow::ExportAll);
  // Sets the three hit buttons to match whether hits_ already has rows.
  EnableHitButtons();
}

// The hits' view watches the hits: it goes before them, not with the window's other children.
FriendMessageFilterWindow::~FriendMessageFilterWindow() { delete hit_view_; }

// Delete, view and export are enabled only while hits_ has at least one row. This is called after
// every search and every delete.
void FriendMessageFilterWindow::EnableHitButtons() {
  const bool any = hits_.RowCount() > 0;
  for (const char* name : {"超级按钮4", "超级按钮5", "超级按钮6"})
    findChild<QPushButton*>(name)->setEnabled(any);
}

// The combo box index is an offset from friend_row::kNumber: index 0 (搜序号) reads the number
// column, and index 3 (搜内容) the column three places on. Search uses the same offset, so the cell
// taken and the column searched always agree.
void FriendMessageFilterWindow::TakeSelected() {
  TakeCell(this, live_,
           base::friend_row::kNumber + findChild<QComboBox*>("组合框1")->currentIndex());
}

// Searches the main window's friend chat-message table, not the model of the live view this window
// was opened over.
void FriendMessageFilterWindow::Search() {
  auto* button = findChild<QPushButton*>("超级按钮2");
  button->setEnabled(false);
  FilterListRows(base::friend_row::kNumber + findChild<QComboBox*>("组合框1")->currentIndex(),
                 findChild<QLineEdit*>("编辑框1")->text().toStdString(),
                 app_.tables.超级列表框_好友_聊天消息, hits_);
  button->setEnabled(true);
  EnableHitButtons();
}

void FriendMessageFilterWindow::DeleteSelected() {
  DeleteSelectedHit(hit_view_);
  EnableHitButtons();
}

void FriendMessageFilterWindow::ViewSelected() {
  // With nothing selected, the viewer starts at the first hit.
  if (SelectedTableRow(hit_view_) < 0) SelectTableRow(hit_view_, 0);
  // Owned by the main window: it may outlive this window, and then steps no more.
  auto* viewer = new MessageViewerWindow(parentWidget(), app_, hit_view_);
  viewer->show();
  viewer->ShowSelectedRow();
}

// Without a chosen path, it reports that on the status line. Empty export text returns silently.
// On success, the status line gets the row count, for example FriendExportDoneText(12) for 12
// hits.
void FriendMessageFilterWindow::ExportAll() {
  const QString chosen = choose_path_(this);
  if (chosen.isEmpty()) {
    app_.port.SetText(base::Controls::标签_提示, kExportNoPathText);
    base::FlashPromptLabel(app_.port);
    return;
  }
  const std::vector<base::Row> rows = hits_.GetAllRows();
  const std::string text = FriendExportText(rows);
  if (text.empty()) return;
  if (!WriteExportFile(LocalPath(chosen), text)) return ReportExportFailure(app_);
  app_.port.SetText(base::Controls::标签_提示, FriendExportDoneText(static_cast<int>(rows.size())));
}

// Built like the friend filter, but with four search choices starting at the sender, different
// control names, and no enabling of the hit buttons.
GroupMessageFilterWindow::GroupMessageFilterWindow(QWidget* owner, base::AppState& app,
                                                   QTreeView* live)
    : FramelessWindow(owner, QSize(600, 450)),
      app_(app),
      live_(live),
      hits_("超级列表框1", GroupHitColumns()) {
  setObjectName("GroupMessageFilterWindow");
  setWindowTitle(QStringLiteral("息筛选"));
  setAttribute(Qt::WA_DeleteOnClose);
  AddTitleRow("标签2", QStringLiteral("群消息筛选"), "超级按钮8");

  hit_view_ = ResultList(this, hits_, QRect(12, 34, 576, 330),
                         {{"标签39", "序号"},
                          {"标签38", "发送人"},
                          {"标签37", "接收群"},
                          {"标签36", "内容"},
                          {"标签35", "处理时间"}});
  hit_view_->setObjectName("超级列表框1");

  const int y = 376;
  AddCombo(this, {"搜发送人", "搜接收群", "搜内容", "搜时间"}, QRect(12, y, 90, 28));
  AddEdit(this, QRect(108, y, 200, 28));
  connect(AddButton(this, "超级按钮4", "读取选中", QRect(314, y, 80, 28)), &QPushButton::clicked,
          this, &GroupMessageFilterWindow::TakeSelected);
  connect(AddButton(this, "超级按钮3", "搜索", QRect(400, y, 80, 28)), &QPushButton::clicked, this,
          &GroupMessageFilterWindow::Search);
  const int y2 = 412;
  connect(AddButton(this, "超级按钮2", "删除选中", QRect(400, y2, 80, 28)), &QPushButton::clicked,
          this, &GroupMessageFilterWindow::DeleteSelected);
  connect(AddButton(this, "超级按钮1", "导出", QRect(486, y2, 80, 28)), &QPushButton::clicked, this,
          &GroupMessageFilterWindow::Export);

  // After "完成" the search button reads "搜索" again, 3 s later.
  auto* timer = new QTimer(this);
  timer->setObjectName("时钟1");
  timer->setSingleShot(true);
  timer->setInterval(3000);
  connect(timer, &QTimer::timeout, this,
          [this] { findChild<QPushButton*>("超级按钮3")->setText(QStringLiteral("搜索")); });
}

GroupMessageFilterWindow::~GroupMessageFilterWindow() { delete hit_view_; }

void GroupMessageFilterWindow::TakeSelected() {
  // The search columns start at the sender.
  TakeCell(this, live_,
           base::group_row::kSenderNick + findChild<QComboBox*>("组合框1")->currentIndex());
}

// Unlike the friend search, this does nothing unless WxSignedIn is exactly 1. Afterwards the first
// hit is selected.
void GroupMessageFilterWindow::Search() {
  if (app_.state.WxSignedIn != 1) return;
  auto* button = findChild<QPushButton*>("超级按钮3");
  button->setEnabled(false);
  SearchGroupMessages(
      base::group_row::kSenderNick + findChild<QComboBox*>("组合框1")->currentIndex(),
      findChild<QLineEdit*>("编辑框1")->text().toStdString(), app_.tables.超级列表框_群组_实时消息,
      hits_);
  SelectTableRow(hit_view_, 0);
  button->setEnabled(true);
}

void GroupMessageFilterWindow::DeleteSelected() { DeleteSelectedHit(hit_view_); }

// Only a failed write is reported. An empty path or empty export text returns with no message. On
// success, the search button reads 完成 until 时钟1 restores 搜索 3 s later.
void GroupMessageFilterWindow::Export() {
  auto* button = findChild<QPushButton*>("超级按钮3");
  const QString chosen = choose_path_(this);
  const std::string text = GroupExportText(hits_.GetAllRows());
  if (!chosen.isEmpty() && !text.empty()) {
    if (WriteExportFile(LocalPath(chosen), text)) {
      button->setText(QStringLiteral("完成"));
      findChild<QTimer*>("时钟1")->start();
    } else {
      ReportExportFailure(app_);
    }
  }
  button->setEnabled(true);
}

}  // namespace ui
