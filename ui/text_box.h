#pragma once

#include <QString>

class QWidget;

namespace ui {

// The text of an edit box of any kind (one line or several) as typed, no-break spaces and all;
// the breaks between lines of a box of several lines are LF. Empty for anything else.
[[nodiscard]] QString TextOfBox(const QWidget* box);
// Replaces the box's text.
void SetTextOfBox(QWidget* box, const QString& text);
// Appends at the very end of the box's text, with nothing in between, wherever the caret is.
void AppendToBox(QWidget* box, const QString& text);
// Read-only with the system's background, or editable with a white one.
void SetBoxEditable(QWidget* box, bool editable);

}  // namespace ui
