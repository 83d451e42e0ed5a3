#pragma once

#include "base/window_port.h"

class QWidget;

namespace ui {

// Gives a button the three background colours: normal, under the mouse, with the keyboard focus.
void ApplyButtonColours(QWidget* button, base::ButtonColours colours);

}  // namespace ui
