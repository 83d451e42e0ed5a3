/*
 * Shows the text of the row selected in another window's message list and moves that selection up
 * or down. The source list is held as a guarded pointer, and each read goes through SourceTable,
 * which gives null once the list or its table model is gone. ShowSelectedRow copies the text cell
 * of the selected row into the edit box. Step moves the selection with StepRow and then calls
 * ShowSelectedRow. SaveText writes whatever the edit box holds, so it saves the last row shown.
 */
#include "ui/message_viewer_window.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeView>

#include "base/app_state.h"
#include "base/time_util.h"
#include "ui/core/message_exports.h"
#include "ui/table_model.h"

namespace ui {
namespace {

// Null when the view has been destroyed (the guarded pointer reads as null) or when its model is
// not a TableModel; each caller treats null as having no rows.
base::Table* SourceTable(QTreeView* view) {
  auto* model = view != nullptr ? qobject_cast<TableModel*>(view->model()) : nullptr;
  return model != nullptr ? &model->table() : nullptr;
}

QPushButton* AddButton(QWidget* parent, const char* name, const char* caption, QRect place) {
  auto* button = new QPushButton(QString::fromUtf8(caption), parent);
  button->setObjectName(QString::fromUtf8(name));
  button->setGeometry(place);
  return button;
}

}  // namespace

// WA_DeleteOnClose makes the window delete itself when closed, so whoever opens it need not keep a
// pointer to it.
MessageViewerWindow::MessageViewerWindow(QWidget* owner, base::AppState& app, QTreeView* source)
    : FramelessWindow(owner, QSize(450, 350)), app_(app), source_(source) {
  setObjectName("MessageViewerWindow");
  setWindowTitle(QStringLiteral("查看内容"));
  setAttribute(Qt::WA_DeleteOnClose);
  AddTitleRow("标签3", QStringLiteral("查看内容"), "超级按钮3");

  auto* tabs = new QTabWidget(this);
  tabs->setObjectName("选择夹1");
  tabs->setGeometry(10, 32, 430, 260);
  // ShowSelectedRow and SaveText look this box up by the object name "编辑框1", so the name here and
  // the lookups must stay the same.
  auto* text = new QPlainTextEdit;
  text->setObjectName("编辑框1");
  tabs->addTab(text, QStringLiteral("文字"));
  auto* picture = new QLabel;
  picture->setObjectName("图片框1");
  tabs->addTab(picture, QStringLiteral("图片"));
  auto* browser = new QWidget;
  browser->setObjectName("超文本浏览框1");
  tabs->addTab(browser, QStringLiteral("视频"));

  connect(AddButton(this, "超级按钮4", "另存", QRect(20, 304, 110, 34)), &QPushButton::clicked,
          this, &MessageViewerWindow::SaveText);
  connect(AddButton(this, "超级按钮2", "上一条", QRect(190, 304, 110, 34)), &QPushButton::clicked,
          this, [this] { Step(-1); });
  connect(AddButton(this, "超级按钮1", "下一条", QRect(320, 304, 110, 34)), &QPushButton::clicked,
          this, [this] { Step(1); });
}

void MessageViewerWindow::ShowSelectedRow() {
  // Without a source table the box is cleared rather than left holding the previous message.
  base::Table* table = SourceTable(source_);
  const int row = SelectedTableRow(source_);
  findChild<QPlainTextEdit*>("编辑框1")->setPlainText(
      table != nullptr ? QString::fromStdString(table->GetCell(row, base::friend_row::kText))
                       : QString());
}

void MessageViewerWindow::Step(int step) {
  base::Table* table = SourceTable(source_);
  if (table == nullptr) return;
  // A negative row from StepRow leaves both the selection and the text unchanged, and the text is
  // refreshed only when SelectTableRow reports that it selected the new row.
  const int row = StepRow(SelectedTableRow(source_), step, table->RowCount());
  if (row >= 0 && SelectTableRow(source_, row)) ShowSelectedRow();
}

void MessageViewerWindow::SaveText() {
  const QString chosen = choose_path_(this);
  if (chosen.isEmpty()) return;
  QString text = findChild<QPlainTextEdit*>("编辑框1")->toPlainText();
  // LF becomes CR LF before the emptiness check, so an empty box writes no file. A failed write
  // puts kExportFailedText on the prompt label and flashes it.
  text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
  if (text.isEmpty()) return;
  if (!WriteExportFile(ViewerSavePath(LocalPath(chosen)), text.toStdString())) {
    app_.port.SetText(base::Controls::标签_提示, kExportFailedText);
    base::FlashPromptLabel(app_.port);
  }
}

}  // namespace ui
