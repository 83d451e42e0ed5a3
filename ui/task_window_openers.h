#pragma once

namespace ui {

class MainWindow;

// Wires the page buttons that open the bulk-send, group-operation and create-group windows.
void WireTaskWindows(MainWindow& main);

}  // namespace ui
