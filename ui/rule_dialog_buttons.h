#pragma once

namespace ui {

class MainWindow;

// Wires the main window's buttons that open rule dialogs.
void WireRuleDialogButtons(MainWindow& window);

}  // namespace ui
