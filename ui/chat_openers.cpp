#include "ui/chat_openers.h"

#include <QTreeView>

#include "base/app_state.h"
#include "rules/chat_openers.h"
#include "ui/chat_window.h"
#include "ui/main_window.h"

namespace ui {
namespace {

void OpenChat(MainWindow& main, const rules::ChatOpener& opener) {
  if (!rules::TakeChatPartner(main.app(), opener, main.SelectedRow(opener.list))) return;
  ChatWindow::Open(main)->SetChatTitle(opener.mode);
  main.app().port.SetText(base::Controls::标签_提示, std::string(rules::kChatOpenedText));
}

void OnDoubleClick(MainWindow& main, const rules::ChatOpener& opener) {
  QObject::connect(main.List(opener.list), &QTreeView::doubleClicked, &main,
                   [&main, opener] { OpenChat(main, opener); });
}

}  // namespace

void WireChatOpeners(MainWindow& main) {
  const auto open = [&main](rules::ChatOpener opener) {
    return [&main, opener] { OpenChat(main, opener); };
  };
  main.WireMenuItem("好友列表", "与好友聊天", open(rules::kFriendListChat));
  OnDoubleClick(main, rules::kFriendListChat);
  main.WireButton("超级按钮_好友_列表_发起聊天", open(rules::kFriendListChatButton));
  main.WireMenuItem("群组列表", "与群组聊天", open(rules::kGroupListChat));
  OnDoubleClick(main, rules::kGroupListChat);
  main.WireMenuItem("好友聊天", "与该好友聊天", open(rules::kFriendMessageChat));
  OnDoubleClick(main, rules::kFriendMessageChat);
  OnDoubleClick(main, rules::kFriendRequestChat);
  main.WireMenuItem("转帐列表", "与收款人聊天",
                    open(rules::OpenChatWithTransferPartner(base::transfer_row::kPayee)));
  main.WireMenuItem("转帐列表", "与转帐人聊天",
                    open(rules::OpenChatWithTransferPartner(base::transfer_row::kPayer)));
  OnDoubleClick(main, rules::OpenChatWithTransferPartner(base::transfer_row::kPayer));
}

}  // namespace ui
