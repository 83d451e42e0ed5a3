#include "ui/text_box.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>

#include "ui/plain_text.h"

namespace ui {

QString TextOfBox(const QWidget* box) {
  if (const auto* line = qobject_cast<const QLineEdit*>(box)) return line->text();
  if (const auto* text = qobject_cast<const QPlainTextEdit*>(box)) {
    // toPlainText() would also turn every no-break space into a plain one: what the user typed
    // is sent, stored and matched as typed. Only the editor's own separators become line breaks:
    // the one between paragraphs (Enter) and the line separator (Shift+Enter).
    QString typed = text->document()->toRawText();
    typed.replace(QChar::ParagraphSeparator, u'\n').replace(QChar::LineSeparator, u'\n');
    return typed;
  }
  return {};
}

void SetTextOfBox(QWidget* box, const QString& text) {
  if (auto* line = qobject_cast<QLineEdit*>(box)) line->setText(text);
  if (auto* edit = qobject_cast<QPlainTextEdit*>(box)) edit->setPlainText(text);
  if (auto* label = qobject_cast<QLabel*>(box)) {
    ShowAsPlainText(label);  // a cell of a list: what a member or a friend wrote
    label->setText(text);
  }
}

void AppendToBox(QWidget* box, const QString& text) {
  if (auto* line = qobject_cast<QLineEdit*>(box)) line->setText(line->text() + text);
  if (auto* edit = qobject_cast<QPlainTextEdit*>(box)) {
    // A cursor of its own, so that the user's caret and selection stay where they are.
    QTextCursor end(edit->document());
    end.movePosition(QTextCursor::End);
    end.insertText(text);
  }
}

void SetBoxEditable(QWidget* box, bool editable) {
  if (auto* line = qobject_cast<QLineEdit*>(box)) line->setReadOnly(!editable);
  if (auto* edit = qobject_cast<QPlainTextEdit*>(box)) edit->setReadOnly(!editable);
  QPalette palette = box->palette();
  palette.setColor(QPalette::Base,
                   editable ? QColor(Qt::white) : box->palette().color(QPalette::Window));
  box->setPalette(palette);
}

}  // namespace ui
