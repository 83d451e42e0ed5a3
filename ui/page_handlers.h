#pragma once

#include <QObject>
#include <QPointer>
#include <string>

#include "base/thread_host.h"

class QTreeView;

namespace ui {

class MainWindow;
class FriendSearchWindow;
class FriendMessageFilterWindow;
class GroupMessageFilterWindow;

// The handlers of the friend, group and transfer pages' lists, their popup menus and buttons:
// hints on the status line, list operations, and the windows they open. Web requests and record
// loads run on workers, so the window never waits for the network or the disk.
class PageHandlers : public QObject {
  Q_OBJECT

 public:
  explicit PageHandlers(MainWindow& window);

  // The remark and rename requests; their results reach the row that holds the user name when
  // they return, wherever reloads have moved it meanwhile.
  void SendRemark(const std::string& user_name, const std::string& nick, const std::string& remark);
  void SendGroupRename(const std::string& group_user_name, const std::string& old_name,
                       const std::string& new_name);

 private:
  void WireFriendPage();
  void WireGroupPage();
  void WireTransferPage();
  void WirePrepaidCodes();
  // Opens the selected class's stock editor, or raises the one already open for it.
  void OpenStockEditor();
  // Writes the class table to its rule file; says so when the file could not be written.
  void SaveClassRules();
  void WireMessageLists();
  // Runs the handler on each left click on the list.
  void OnClick(const char* list, std::function<void()> handler);
  // The cell of the list's selected row; empty with no selection.
  [[nodiscard]] std::string SelectedCell(const char* list, int column) const;
  void DeleteSelectedRow(const char* list);
  void Status(const std::string& text);
  void StatusWithFlash(const std::string& text);
  // Starts a worker the page does not wait for; one that cannot start says `refused` on the
  // status line instead, and the page goes on as before the click.
  void StartUntied(std::string name, base::ThreadHost::Work work, const std::string& refused);

  void ChangeRemark();
  void RemoveSelectedFriend();
  void ShowAllFriends();
  void RenameGroup();
  void RefreshGroups();
  void ShowSelectedGroupMembers();
  void ShowAllGroupMembers();
  void ClearMemberPoints();
  void ViewSelectedMessage();

  MainWindow& window_;
  QPointer<FriendSearchWindow> search_window_;
  QPointer<FriendMessageFilterWindow> friend_filter_;
  QPointer<GroupMessageFilterWindow> group_filter_;
};

}  // namespace ui
