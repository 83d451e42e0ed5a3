#pragma once

#include <QString>

class QLabel;
class QMessageBox;

namespace ui {

// Names, greetings, signatures, group names and forum text come from strangers. Qt guesses
// whether a label's or a box's text is markup, and markup may name a local file that the window
// thread then opens and draws (an <img> of a named pipe freezes the window, one of /dev/zero
// eats the memory). Widgets that show such text take it as the characters it holds.
void ShowAsPlainText(QLabel* label);
void ShowAsPlainText(QMessageBox* box);

// A tool tip always guesses, and has no format of its own to set: a text that could pass for
// markup is escaped and wrapped so that it is shown as written, line breaks kept; any other text
// is left as it is.
[[nodiscard]] QString PlainToolTip(const QString& text);

}  // namespace ui
