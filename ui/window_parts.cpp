/*
 * Helpers that windows use to place controls and report problems. They cover the text-export save
 * dialog, turning its answer into a file-system path, and result lists built as a QTreeView over a
 * TableModel with label headings laid above. They also select a table row by its id and show
 * warnings in message boxes that do not block and delete themselves.
 */
#include "ui/window_parts.h"

#include <QPushButton>

#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QTreeView>

#include "ui/plain_text.h"
#include "ui/table_model.h"

namespace ui {
namespace {

constexpr int kHeadingHeight = 22;

}  // namespace

QString AskTextSavePath(QWidget* parent) {
  return QFileDialog::getSaveFileName(parent, QString(), QString(),
                                      QStringLiteral("文本文件（*.txt）(*.txt)"));
}

std::filesystem::path LocalPath(const QString& name) {
  // QFile::encodeName gives the name in the local 8-bit file-name encoding, which the path then
  // takes as its narrow string.
  return std::filesystem::path(QFile::encodeName(name).toStdString());
}

QTreeView* ResultList(QWidget* parent, base::Table& table, QRect place,
                      std::initializer_list<Heading> headings) {
  int x = place.x();
  auto heading = headings.begin();
  // Headings pair up in order with the nonzero-width columns only. Extra headings are dropped, and
  // columns past the last heading get no label. Each label is as wide as its column, so widths 80
  // and 120 put labels at place.x() and place.x()+80.
  for (const base::Column& column : table.Columns()) {
    if (column.width == 0 || heading == headings.end()) continue;
    auto* label = new QLabel(QString::fromUtf8(heading->text), parent);
    label->setObjectName(QString::fromUtf8(heading->name));
    ++heading;
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("background:rgb(222,236,250);color:rgb(40,60,90)"));
    label->setGeometry(x, place.y(), column.width, kHeadingHeight);
    x += column.width;
  }
  auto* view = new QTreeView(parent);
  auto* model = new TableModel(table, view);
  model->SetCheckable(false);  // results are read, deleted and exported, never ticked
  ConfigureTableView(view, model);
  view->header()->hide();
  view->setAlternatingRowColors(true);
  // The view begins below the heading row and keeps the rest of the place; its own header was
  // hidden because the labels stand in for it.
  view->setGeometry(place.adjusted(0, kHeadingHeight, 0, 0));
  return view;
}

bool SelectTableRow(QTreeView* view, int row) {
  auto* model = view != nullptr ? qobject_cast<TableModel*>(view->model()) : nullptr;
  if (model == nullptr) return false;
  // Sync first so the ids include the table's latest changes; a row just added would otherwise not
  // be found. The table row is then matched to its shown position by id, with a linear scan.
  model->Sync();
  const std::optional<base::Row> wanted = model->table().GetRow(row);
  if (!wanted) return false;
  for (int shown = 0; shown < model->rowCount(); ++shown) {
    if (model->IdAt(shown) != wanted->id) continue;
    const QModelIndex index = model->index(shown, 0);
    view->setCurrentIndex(index);
    view->scrollTo(index);
    return true;
  }
  return false;
}

QPushButton* PlacedButton(QWidget* parent, const char* name, const char* caption, QRect place) {
  auto* button = new QPushButton(QString::fromUtf8(caption), parent);
  button->setObjectName(QString::fromUtf8(name));
  button->setGeometry(place);
  return button;
}

void ShowWarningOver(QWidget* parent, const QString& title, const QString& text) {
  auto* box = new QMessageBox(QMessageBox::Warning, title, text, QMessageBox::Ok, parent);
  ShowAsPlainText(box);
  box->setAttribute(Qt::WA_DeleteOnClose);
  // open() shows the box modal to the parent without waiting for an answer, and WA_DeleteOnClose
  // frees it once it is dismissed.
  box->open();
}

void ShowRuleFileSaveFailure(QWidget* parent) {
  ShowWarning(parent, QStringLiteral("规则文件保存失败！"));
}

void ShowWarning(QWidget* parent, const QString& text) {
  // The box takes its title from the parent's window title, so parent must not be null.
  ShowWarningOver(parent, parent->windowTitle(), text);
}

}  // namespace ui
