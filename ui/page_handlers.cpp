/*
 * Connects the friend, group, transfer and message lists of the main window to their handlers,
 * working as a QObject child of that window. Every handler reads the current selection by list
 * name through SelectedCell and reports back on the prompt label through app.port. Work that goes
 * to the server or to record files starts on a worker, either through StartUntied or through a
 * webclient thread function. A worker captures the client and the strings it needs by value, then
 * writes its results to the app tables and the prompt label itself. The search and filter windows
 * are held in guarded pointers, so each one is shown again instead of being created twice.
 */
#include "ui/page_handlers.h"

#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <optional>

#include "base/time_util.h"
#include "rules/friend_requests.h"
#include "ui/card_rule_window.h"
#include "ui/card_stock_window.h"
#include "ui/core/list_operations.h"
#include "ui/core/page_hints.h"
#include "ui/core/prepaid_classes.h"
#include "ui/core/stock_editor_binding.h"
#include "ui/friend_search_window.h"
#include "ui/main_window.h"
#include "ui/message_filter_windows.h"
#include "ui/message_viewer_window.h"
#include "ui/table_model.h"
#include "ui/window_parts.h"
#include "webclient/contact_operations.h"
#include "webclient/contact_refresh.h"
#include "webclient/friend_list.h"
#include "webclient/group_list.h"
#include "webclient/member_records.h"

namespace ui {
namespace {

constexpr const char* kFriends = "超级列表框_好友_列表_名单";
constexpr const char* kRequests = "超级列表框_好友_监控_验证消息";
constexpr const char* kGroups = "超级列表框_群列表";
constexpr const char* kMembers = "超级列表框_群成员";
constexpr const char* kTransfers = "超级列表框_转帐_实时消息";
constexpr const char* kCards = "超级列表框_转帐_卡密_规则列表";
constexpr const char* kFriendLive = "超级列表框_好友_聊天消息";
constexpr const char* kGroupLive = "超级列表框_群组_实时消息";

QString Q(const std::string& text) { return QString::fromStdString(text); }

// Shows the one window of its kind, making it first when none is open.
template <class W, class Make>
void ShowOnly(QPointer<W>& window, Make make) {
  // A window that was only hidden keeps its pointer and comes back with its earlier state. A new
  // one is made only after the old one has been destroyed and the guarded pointer has gone null.
  if (window == nullptr) window = make();
  window->show();
  window->raise();
  window->activateWindow();
}

}  // namespace

PageHandlers::PageHandlers(MainWindow& window) : QObject(&window), window_(window) {
  setObjectName("PageHandlers");
  WireFriendPage();
  WireGroupPage();
  WireTransferPage();
  WireMessageLists();
}

void PageHandlers::OnClick(const char* list, std::function<void()> handler) {
  // The clicked index is ignored: each handler reads the current selection again through
  // SelectedCell.
  connect(window_.List(list), &QTreeView::clicked, this,
          [handler = std::move(handler)] { handler(); });
}

std::string PageHandlers::SelectedCell(const char* list, int column) const {
  // Find is dereferenced without a check, so every name passed here must have a table in
  // app.tables.
  return window_.app().tables.Find(list)->GetCell(window_.SelectedRow(list), column);
}

void PageHandlers::DeleteSelectedRow(const char* list) {
  const int row = window_.SelectedRow(list);
  // A negative row, meaning no selection, deletes nothing.
  if (row >= 0) window_.app().tables.Find(list)->DeleteRow(row);
}

void PageHandlers::Status(const std::string& text) {
  window_.app().port.SetText(base::Controls::标签_提示, text);
}

void PageHandlers::StatusWithFlash(const std::string& text) {
  Status(text);
  base::FlashPromptLabel(window_.app().port);
}

void PageHandlers::StartUntied(std::string name, base::ThreadHost::Work work,
                               const std::string& refused) {
  // A zero from Release is taken to mean the worker did not start. Only in that case does the
  // refused text appear, flashed.
  if (window_.app().threads.Start(std::move(name), std::move(work)).Release() == 0)
    StatusWithFlash(refused);
}

void PageHandlers::WireFriendPage() {
  base::Tables& tables = window_.app().tables;
  OnClick(kFriends, [this] {
    const std::string nick = SelectedCell(kFriends, base::friend_list::kName);
    // An empty nickname means no usable row is selected, so the prompt keeps its previous text.
    if (!nick.empty())
      Status(FriendHint(nick, SelectedCell(kFriends, base::friend_list::kSignature)));
  });
  window_.WireMenuItem("好友列表", "修改好友备注", [this] { ChangeRemark(); });
  window_.WireMenuItem("好友列表", "移除选中好友", [this] { RemoveSelectedFriend(); });
  window_.WireMenuItem("好友列表", "移除公众号", [this, &tables] {
    // The same call handles both menu items: mode 1 is used for "移除公众号" and mode 2 for "查看公众号".
    FilterOfficialAccounts(tables.超级列表框_好友_列表_名单, 1);
    Status("公众号操作完成");
  });
  window_.WireMenuItem("好友列表", "查看公众号", [this, &tables] {
    FilterOfficialAccounts(tables.超级列表框_好友_列表_名单, 2);
    Status("公众号操作完成");
  });
  window_.WireMenuItem("好友列表", "显示全部好友", [this] { ShowAllFriends(); });
  window_.WireButton("超级按钮_好友_刷新好友", [this] {
    // The loader returns 0 when its worker could not start. The list then stays as it was, and the
    // refusal is flashed.
    if (webclient::LoadFriendListThread(window_.client()) == 0) StatusWithFlash(kWorkerRefusedText);
  });
  window_.WireButton("超级按钮_好友_搜索", [this] {
    ShowOnly(search_window_, [this] { return new FriendSearchWindow(&window_, window_.app()); });
  });
  // Both buttons set every row to a single state: 1 for "全选" and 0 for "反选".
  window_.WireButton("超级按钮_好友_全选",
                     [&tables] { SetAllCheckStates(tables.超级列表框_好友_列表_名单, 1); });
  window_.WireButton("超级按钮_好友_反选",
                     [&tables] { SetAllCheckStates(tables.超级列表框_好友_列表_名单, 0); });

  OnClick(kRequests, [this] {
    const std::string requester = SelectedCell(kRequests, base::request_row::kNickName);
    if (!requester.empty())
      Status(FriendRequestHint(requester, SelectedCell(kRequests, base::request_row::kGreeting)));
  });
  window_.WireMenuItem("好友验证", "通过选中好友验证", [this, &tables] {
    // By the row's id: the worker finds the request wherever the list has moved it.
    const std::optional<base::Row> selected =
        tables.超级列表框_好友_监控_验证消息.GetRow(window_.SelectedRow(kRequests));
    rules::AcceptSelectedFriendRequest(window_.client(), selected ? selected->id : 0);
  });
  window_.WireMenuItem("好友验证", "删除选中验证消息", [this] { DeleteSelectedRow(kRequests); });
}

void PageHandlers::ChangeRemark() {
  const std::string user_name = SelectedCell(kFriends, base::friend_list::kUserName);
  // An empty user name stands for no selection; the dialog is not opened.
  if (user_name.empty()) return StatusWithFlash("亲，您根本就没有选中要修改好友，实在无能为力！");
  const std::string nick = SelectedCell(kFriends, base::friend_list::kName);
  bool confirmed = false;
  const QString remark = QInputDialog::getText(
      &window_, Q("修改：" + nick + " 备注名"),
      QStringLiteral("改修的备注名与服务器同步，非本地修改"), QLineEdit::Normal,
      Q(SelectedCell(kFriends, base::friend_list::kRemark)), &confirmed);
  // The dialog opens preset to the current remark. Cancelling sends nothing.
  if (!confirmed) return Status("已取消修改操作");
  SendRemark(user_name, nick, remark.toStdString());
}

void PageHandlers::SendRemark(const std::string& user_name, const std::string& nick,
                              const std::string& remark) {
  StartUntied(
      "SetContactRemark",
      [client = window_.client(), user_name, nick, remark](std::stop_token) mutable {
        base::AppState& app = client.app;
        // Only a result of exactly 1 counts as success. Any other value leaves the list alone and
        // flashes the failure text.
        if (webclient::SetContactRemark(client, user_name, remark) == 1) {
          // Only the shown list: the full copy keeps the remark the server gave at the load.
          SetFriendRemark(app.tables.超级列表框_好友_列表_名单, user_name, remark);
          app.port.SetText(base::Controls::标签_提示, RemarkChangedText(nick, remark));
        } else {
          app.port.SetText(base::Controls::标签_提示, "修改失败，请刷新好友后再试");
          base::FlashPromptLabel(app.port);
        }
      },
      "修改失败，请刷新好友后再试");
}

void PageHandlers::RemoveSelectedFriend() {
  // The selected row's nickname is used as the test for a selection. The prompt confirms only
  // after the row has been deleted.
  if (SelectedCell(kFriends, base::friend_list::kName).empty())
    return Status("移出失败，没有选中好友");
  DeleteSelectedRow(kFriends);
  Status("选中好友已移出");
}

void PageHandlers::ShowAllFriends() {
  base::Tables& tables = window_.app().tables;
  // Refills the shown list from the background list "超级列表框_好友_列表_后台" with column 0 and an empty
  // filter text, then reports the shown list's row count.
  FilterListRows(0, "", tables.超级列表框_好友_列表_后台, tables.超级列表框_好友_列表_名单);
  Status(FriendCountText(tables.超级列表框_好友_列表_名单.RowCount()));
}

void PageHandlers::WireGroupPage() {
  base::Tables& tables = window_.app().tables;
  OnClick(kGroups, [this] {
    const std::string name = SelectedCell(kGroups, base::group_list::kName);
    if (!name.empty()) Status(GroupRowHint(name));
  });
  window_.WireButton("超级按钮_群列表_刷新群", [this] { RefreshGroups(); });
  window_.WireButton("超级按钮_群列表_全选",
                     [&tables] { SetAllCheckStates(tables.超级列表框_群列表, 1); });
  window_.WireButton("超级按钮_群列表_反选",
                     [&tables] { SetAllCheckStates(tables.超级列表框_群列表, 0); });
  window_.WireMenuItem("群组列表", "查看群成员", [this] { ShowSelectedGroupMembers(); });
  window_.WireMenuItem("群组列表", "查看所有群成员", [this] { ShowAllGroupMembers(); });
  window_.WireMenuItem("群组列表", "修改群名字", [this] { RenameGroup(); });
  window_.WireMenuItem("群组列表", "清空所有成员积分", [this] { ClearMemberPoints(); });

  OnClick(kMembers, [this] {
    const std::string nick = SelectedCell(kMembers, base::member_list::kName);
    if (!nick.empty())
      Status(MemberHint(nick, SelectedCell(kMembers, base::member_list::kUin),
                        SelectedCell(kMembers, base::member_list::kSignature)));
  });
}

void PageHandlers::RefreshGroups() {
  // All of it on the worker: the records are files, and without a worker the groups stay.
  if (webclient::RefreshGroupListThread(window_.client()) == 0) StatusWithFlash(kWorkerRefusedText);
}

void PageHandlers::ShowSelectedGroupMembers() {
  const std::string group = SelectedCell(kGroups, base::group_list::kUserName);
  // Without a selected group nothing starts and the prompt is not changed.
  if (group.empty()) return;
  StartUntied(
      "GroupMemberRecord",
      [client = window_.client(), group](std::stop_token) mutable {
        webclient::LoadGroupMemberRecord(client, group);
        client.app.port.SetText(base::Controls::标签_提示, "选中群成员已读取完成！");
      },
      kWorkerRefusedText);
}

void PageHandlers::ShowAllGroupMembers() {
  std::vector<std::string> groups;
  // The snapshot is taken on the window's thread before the worker starts. A row too short to hold
  // the user name adds an empty string, so the vector still has one entry per row.
  for (const base::Row& row : window_.app().tables.超级列表框_群列表.GetAllRows())
    groups.push_back(row.cells.size() > base::group_list::kUserName
                         ? row.cells[base::group_list::kUserName]
                         : std::string());
  StartUntied(
      "AllGroupMembers",
      [client = window_.client(), groups](std::stop_token) mutable {
        webclient::LoadGroupMemberRecords(client, groups);
        client.app.port.SetText(base::Controls::标签_提示, "所有群成员读取完成！");
        // Duplicates are removed only after every group's records have loaded, so members that
        // appear in several groups end up once.
        RemoveDuplicateMembers(client.app.tables.超级列表框_群成员);
      },
      kWorkerRefusedText);
}

void PageHandlers::RenameGroup() {
  const std::string group = SelectedCell(kGroups, base::group_list::kUserName);
  // The old name both fills the dialog and goes to the worker, so the result text can name the
  // group as it was.
  if (group.empty()) return StatusWithFlash("没有要修改的群...");
  const std::string old_name = SelectedCell(kGroups, base::group_list::kName);
  bool confirmed = false;
  const QString name =
      QInputDialog::getText(&window_, QStringLiteral("修改群名"), QStringLiteral("输入新群名字"),
                            QLineEdit::Normal, Q(old_name), &confirmed);
  if (!confirmed) return Status("已取消修改群名...");
  SendGroupRename(group, old_name, name.toStdString());
}

void PageHandlers::SendGroupRename(const std::string& group_user_name, const std::string& old_name,
                                   const std::string& new_name) {
  StartUntied(
      "ModifyChatRoomTopic",
      [client = window_.client(), group_user_name, old_name, new_name](std::stop_token) mutable {
        // A confirmed rename writes the new name into the group list itself.
        const std::string result =
            webclient::ModifyChatRoomTopic(client, new_name, group_user_name);
        client.app.port.SetText(base::Controls::标签_提示, GroupRenameText(old_name, result));
      },
      kWorkerRefusedText);
}

void PageHandlers::ClearMemberPoints() {
  const std::string name = SelectedCell(kGroups, base::group_list::kName);
  if (name.empty()) return Status("没有选中要操作的群");
  // The points file is found by the group's display name inside the program directory. The prompt
  // shows that name followed by the outcome.
  Status(name + (DeleteMemberPointsFile(window_.app().paths.program_dir, name)
                     ? " 所有成员积分已清除"
                     : " 清除失败"));
}

void PageHandlers::WireTransferPage() {
  OnClick(kTransfers, [this] { Status("双击鼠标左键可与转帐人聊天或单击鼠标右键进行相关操作"); });
  window_.WireMenuItem("转帐列表", "删除选中消息", [this] { DeleteSelectedRow(kTransfers); });
  OnClick(kCards, [this] {
    // The hint depends only on whether any card class exists, not on which row was clicked.
    Status(window_.app().tables.超级列表框_转帐_卡密_规则列表.RowCount() > 0
               ? "双击可添加或删除卡密！"
               : "请先创建卡类，然后再行进添加或删除卡密");
  });
  WirePrepaidCodes();
}

void PageHandlers::WirePrepaidCodes() {
  base::AppState& app = window_.app();
  // A double-click, the menu item and the button all open the same editor through OpenStockEditor.
  connect(window_.List(kCards), &QTreeView::doubleClicked, this, [this] { OpenStockEditor(); });
  window_.WireMenuItem("卡密管理", "添加删除卡密", [this] { OpenStockEditor(); });
  window_.WireButton("超级按钮_转帐_卡密管理", [this] { OpenStockEditor(); });
  window_.WireMenuItem("卡密管理", "删除选中卡类", [this] {
    // The class is deleted from the table first and the rule file is saved right after, so the
    // deletion survives a restart.
    DeleteSelectedRow(kCards);
    SaveClassRules();
  });
  // The rule file keeps the classes until the next save.
  window_.WireButton("超级按钮_转帐_卡密_清空",
                     [&app] { app.tables.超级列表框_转帐_卡密_规则列表.DeleteAllRows(); });
  window_.WireButton("超级按钮_转帐_清空转帐记录", [this, &app] {
    app.tables.超级列表框_转帐_实时消息.DeleteAllRows();
    SaveClassRules();
  });
  window_.WireButton("超级按钮_转帐_创建卡类", [this, &app] {
    (new CardRuleWindow(&window_, app, window_.List(kCards)))->show();
  });
}

void PageHandlers::SaveClassRules() {
  if (!ui::SaveTransferSellTicketRules(window_.app())) ShowRuleFileSaveFailure(&window_);
}

void PageHandlers::OpenStockEditor() {
  const base::Table& cards = window_.app().tables.超级列表框_转帐_卡密_规则列表;
  const std::optional<ui::StockEditorBinding> binding =
      ui::BindStockEditor(cards, SelectedTableRowId(window_.List(kCards)));
  if (!binding) {
    Status("请先创建卡密");
    return;
  }
  // A second editor of one class would save over the first one's additions: raise the open one.
  std::vector<CardStockWindow*> editors;
  std::vector<ui::StockEditorBinding> bindings;
  for (CardStockWindow* editor :
       window_.findChildren<CardStockWindow*>(Qt::FindDirectChildrenOnly)) {
    if (!editor->isVisible()) continue;  // closed, waiting to be deleted
    editors.push_back(editor);
    bindings.push_back(editor->Binding());
  }
  // bindings and editors are filled in the same order, so the index returned here also picks the
  // matching editor. A negative result means no visible editor belongs to this class.
  const int open = ui::FindStockEditorOf(cards, bindings, *binding);
  CardStockWindow* editor = nullptr;
  if (open >= 0) {
    editor = editors[static_cast<std::size_t>(open)];
    // The user comes here when the log says a code went unconfirmed: the editor shows it.
    editor->ReadUnconfirmedCodes();
  } else {
    // A new editor is given the list's model so that it works on the same rows the list shows.
    editor = new CardStockWindow(&window_, window_.app(), *binding, window_.List(kCards)->model());
  }
  editor->show();
  editor->raise();
  editor->activateWindow();
}

void PageHandlers::WireMessageLists() {
  // One click handler serves both live lists. The static_assert keeps the group_row column
  // constants valid for the friend list as well.
  for (const char* list : {kFriendLive, kGroupLive})
    OnClick(list, [this, list] {
      // Both message lists keep the sender's name and the text in the same columns.
      static_assert(int{base::friend_row::kSenderName} == int{base::group_row::kSenderNick} &&
                    int{base::friend_row::kText} == int{base::group_row::kText});
      const std::string sender = SelectedCell(list, base::group_row::kSenderNick);
      if (!sender.empty()) Status(sender + " 说：" + SelectedCell(list, base::group_row::kText));
    });
  window_.WireMenuItem("好友聊天", "查看选中消息内容", [this] { ViewSelectedMessage(); });
  window_.WireMenuItem("好友聊天", "删除选中聊天消息", [this] { DeleteSelectedRow(kFriendLive); });
  window_.WireButton("超级按钮_好友_清空聊天记录",
                     [this] { window_.app().tables.超级列表框_好友_聊天消息.DeleteAllRows(); });
  window_.WireButton("超级按钮_好友_消息筛选", [this] {
    ShowOnly(friend_filter_, [this] {
      return new FriendMessageFilterWindow(&window_, window_.app(), window_.List(kFriendLive));
    });
  });
  window_.WireButton("超级按钮_群消息_消息筛选", [this] {
    ShowOnly(group_filter_, [this] {
      return new GroupMessageFilterWindow(&window_, window_.app(), window_.List(kGroupLive));
    });
  });
}

void PageHandlers::ViewSelectedMessage() {
  // An empty sender cell means no message is selected, so no viewer opens.
  if (SelectedCell(kFriendLive, base::friend_row::kSenderName).empty())
    return StatusWithFlash("没有选中内容");
  // Each call makes a new viewer that deletes itself on close. The window is shown before the text
  // is filled, and the text comes from the friend list's current selection.
  auto* viewer = new MessageViewerWindow(&window_, window_.app(), window_.List(kFriendLive));
  viewer->TitleLabel()->setText(QStringLiteral("查看好友聊天内容"));
  viewer->show();
  viewer->ShowSelectedRow();
}

}  // namespace ui
