/*
 * Turns three colours into a Qt style sheet covering the normal, hover and focus backgrounds of a
 * button, with no border.
 */
#include "ui/button_look.h"

#include <QWidget>

namespace ui {
namespace {

// Formats a colour as rgb(r,g,b). For example, red 10, green 20, blue 30 becomes rgb(10,20,30).
QString Css(base::Rgb c) {
  return QStringLiteral("rgb(%1,%2,%3)").arg(c.red).arg(c.green).arg(c.blue);
}

}  // namespace

void ApplyButtonColours(QWidget* button, base::ButtonColours colours) {
  button->setStyleSheet(QStringLiteral("QAbstractButton{background-color:%1;border:none}"
                                       "QAbstractButton:hover{background-color:%2}"
                                       "QAbstractButton:focus{background-color:%3}")
                            .arg(Css(colours.normal), Css(colours.hot), Css(colours.focused)));
}

}  // namespace ui
