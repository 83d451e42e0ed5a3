#pragma once

#include <QRect>
#include <QString>
#include <filesystem>
#include <functional>
#include <initializer_list>

#include "base/table.h"

class QPushButton;
class QTreeView;
class QWidget;

namespace ui {

// Asks where a text export goes; an empty text when the user cancels. Windows take one so that
// tests can answer without a modal dialog.
using SavePathChooser = std::function<QString(QWidget* parent)>;
// The save-file dialog with the filter "文本文件（*.txt）|*.txt".
[[nodiscard]] QString AskTextSavePath(QWidget* parent);
// The file-system path of a name the dialog gave.
[[nodiscard]] std::filesystem::path LocalPath(const QString& name);

// A push button named `name` with its caption, at its place on the parent.
QPushButton* PlacedButton(QWidget* parent, const char* name, const char* caption, QRect place);

// A heading label over a result list's column: its control name and its text.
struct Heading {
  const char* name;
  const char* text;
};
// A result list of a window: the view of `table`, with the heading labels over its shown
// columns, as wide as they are. The labels are the list's only heading row.
QTreeView* ResultList(QWidget* parent, base::Table& table, QRect place,
                      std::initializer_list<Heading> headings);

// Makes the row at table index `row` of the view's TableModel the current one and scrolls it
// into view; false when the view shows no such row.
bool SelectTableRow(QTreeView* view, int row);

// Says the text, as plain text, in a message box over `parent` (titled as the window) that does
// not block it.
void ShowNotice(QWidget* parent, const QString& text);

// Says, in a message box over `parent` that does not block it, that a rule file was not written
// ("规则文件保存失败！"): the rules are then only in the window, and gone after the next start
// unless the user saves again.
void ShowRuleFileSaveFailure(QWidget* parent);

}  // namespace ui
