#pragma once

namespace ui {

class MainWindow;

// Wires the main window's menu items, button and list double clicks that open the chat window.
void WireChatOpeners(MainWindow& main);

}  // namespace ui
