/*
 * Connects named main-window buttons to the task windows, with at most one window of each kind.
 * All the button lambdas share one OpenWindows record. Its QPointers become null when a window
 * deletes itself on close, so the next click builds a new one. Open reuses a live window and
 * brings it to the front.
 */
#include "ui/task_window_openers.h"

#include <QPointer>
#include <memory>
#include <utility>

#include "ui/bulk_send_window.h"
#include "ui/create_group_window.h"
#include "ui/main_window.h"
#include "ui/member_task_windows.h"

namespace ui {
namespace {

// Shows the window of that kind that is open, or a new one: one window, one run, per kind.
template <class Window, class... Args>
void Open(QPointer<Window>& open, MainWindow& main, Args&&... args) {
  // A live window is shown as it is, and the arguments are ignored. Only a window that has been
  // closed (and therefore deleted) is rebuilt with fresh arguments.
  if (open.isNull()) open = new Window(main, std::forward<Args>(args)...);
  open->show();
  open->raise();
  open->activateWindow();
}

struct OpenWindows {
  QPointer<BulkSendWindow> friend_send, group_send;
  QPointer<MemberTaskWindow> invite, remove, befriend;
  QPointer<CreateGroupWindow> create;
};

}  // namespace

void WireTaskWindows(MainWindow& main) {
  // Shared so that every wired lambda sees the same pointers, and the record lives as long as any
  // button keeps its lambda.
  auto open = std::make_shared<OpenWindows>();
  MainWindow* window = &main;
  main.WireButton("超级按钮_好友_列表_删公众号3",
                  [open, window] { Open(open->friend_send, *window, FriendBulkSend()); });
  main.WireButton("超级按钮_群列表_批量群发",
                  [open, window] { Open(open->group_send, *window, GroupBulkSend()); });
  main.WireButton("超级按钮_群列表_创建群聊", [open, window] { Open(open->create, *window); });
  main.WireButton("超级按钮_好友_列表_定时发送1", [open, window] {
    Open(open->invite, *window, InviteToGroup());
    // The friends to invite are picked in the friend list.
    window->超级按钮_主导航_好友管理_被单击();
    window->超级按钮_好友_好友列表_被单击();
  });
  main.WireButton("超级按钮_群成员_移出成员",
                  [open, window] { Open(open->remove, *window, RemoveMembers()); });
  main.WireButton("超级按钮_群成员_加为好友", [open, window] {
    // Built here instead of through Open so that application modality is set once, before the
    // first show. This window is activated but not raised.
    if (open->befriend.isNull()) {
      open->befriend = new MemberTaskWindow(*window, AddMembersAsFriends());
      open->befriend->setWindowModality(Qt::ApplicationModal);
    }
    open->befriend->show();
    open->befriend->activateWindow();
  });
}

}  // namespace ui
