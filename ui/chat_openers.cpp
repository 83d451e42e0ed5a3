/*
 * Connects each of the main window's chat triggers to one shared path. Each menu item, button or
 * list double click carries a ChatOpener that names its list and columns. OpenChat first takes the
 * selected row's partner into the chat state, and only then shows the chat window. When
 * TakeChatPartner refuses, no window opens and its reason stays on the status line.
 */
#include "ui/chat_openers.h"

#include <QTreeView>

#include "base/app_state.h"
#include "ui/chat_window.h"
#include "ui/core/chat_opening.h"
#include "ui/main_window.h"

namespace ui {
namespace {

void OpenChat(MainWindow& main, const ui::ChatOpener& opener) {
  // The window is raised, titled after the opener's mode and the status text replaced only once a
  // partner has been taken.
  if (!ui::TakeChatPartner(main.app(), *main.chat(), opener, main.SelectedRow(opener.list))) return;
  ChatWindow::Open(main)->SetChatTitle(opener.mode);
  main.app().port.SetText(base::Controls::标签_提示, std::string(ui::kChatOpenedText));
}

void OnDoubleClick(MainWindow& main, const ui::ChatOpener& opener) {
  // The clicked index is ignored: OpenChat reads the list's selected row, and the opener is
  // captured by value so the lambda outlives this call.
  QObject::connect(main.List(opener.list), &QTreeView::doubleClicked, &main,
                   [&main, opener] { OpenChat(main, opener); });
}

}  // namespace

void WireChatOpeners(MainWindow& main) {
  const auto open = [&main](ui::ChatOpener opener) {
    return [&main, opener] { OpenChat(main, opener); };
  };
  main.WireMenuItem("好友列表", "与好友聊天", open(ui::kFriendListChat));
  OnDoubleClick(main, ui::kFriendListChat);
  main.WireButton("超级按钮_好友_列表_发起聊天", open(ui::kFriendListChatButton));
  main.WireMenuItem("群组列表", "与群组聊天", open(ui::kGroupListChat));
  OnDoubleClick(main, ui::kGroupListChat);
  main.WireMenuItem("好友聊天", "与该好友聊天", open(ui::kFriendMessageChat));
  OnDoubleClick(main, ui::kFriendMessageChat);
  OnDoubleClick(main, ui::kFriendRequestChat);
  main.WireMenuItem("转帐列表", "与收款人聊天",
                    open(ui::OpenChatWithTransferPartner(base::transfer_row::kPayee)));
  main.WireMenuItem("转帐列表", "与转帐人聊天",
                    open(ui::OpenChatWithTransferPartner(base::transfer_row::kPayer)));
  OnDoubleClick(main, ui::OpenChatWithTransferPartner(base::transfer_row::kPayer));
}

}  // namespace ui
