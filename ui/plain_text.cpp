/*
 * Makes labels and message boxes take text as plain characters, and escapes any tool tip Qt might
 * read as markup, keeping its line breaks.
 */
#include "ui/plain_text.h"

#include <QLabel>
#include <QMessageBox>
#include <QTextDocument>

namespace ui {

void ShowAsPlainText(QLabel* label) { label->setTextFormat(Qt::PlainText); }

void ShowAsPlainText(QMessageBox* box) { box->setTextFormat(Qt::PlainText); }

QString PlainToolTip(const QString& text) {
  if (!Qt::mightBeRichText(text)) return text;
  return QStringLiteral("<p style='white-space:pre-wrap'>") + text.toHtmlEscaped() +
         QStringLiteral("</p>");
}

}  // namespace ui
