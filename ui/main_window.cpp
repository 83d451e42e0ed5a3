/*
 * Builds the program's main window. It has a top bar, a tab widget of six pages with hidden tab
 * strips, and a bottom strip. All controls are created in the constructor, and handlers then find
 * them by object name through Button, List, Menu, MenuItem and Control. The navigation, side and
 * lamp buttons switch the outer page and the inner page and recolour the chosen button. Timed-send
 * ticks and the group member load run on workers taken from app_.threads. Construction order
 * matters: the menus and the forum timers must exist before ForumFeatures, and InitMainWindow runs
 * last.
 */
#include "ui/main_window.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include "base/app_state.h"
#include "rules/message_lamps.h"
#include "rules/timed_sends.h"
#include "ui/button_look.h"
#include "ui/chat_openers.h"
#include "ui/core/emoji_page.h"
#include "ui/core/main_window_logic.h"
#include "ui/drawn_pictures.h"
#include "ui/forum_features.h"
#include "ui/page_handlers.h"
#include "ui/page_kit.h"
#include "ui/rule_dialog_buttons.h"
#include "ui/table_model.h"
#include "ui/task_window_openers.h"
#include "webclient/group_list.h"
#include "webclient/member_records.h"
#include "webclient/web_client.h"

namespace ui {
namespace {

// The sign-in button's look before the first sign-in: blue, pink under the mouse.
constexpr base::ButtonColours kSignInButtonColours{{0, 136, 255}, {255, 80, 128}, {0, 136, 255}};
// The constructor paints each of these grey in all three button states before any message can
// light one.
constexpr base::Control kLamps[] = {
    base::Controls::超级按钮_灯_状态, base::Controls::超级按钮_灯_好友消息,
    base::Controls::超级按钮_灯_群组消息, base::Controls::超级按钮_灯_转帐消息};
// HighlightSide repaints every button of a panel as unchosen before marking the chosen one, so
// each panel's buttons must all be listed here.
constexpr std::initializer_list<const char*> kFriendPanel{
    "超级按钮_好友_好友列表", "超级按钮_好友_聊天消息", "超级按钮_好友_验证消息",
    "超级按钮_好友_操作日志"};
constexpr std::initializer_list<const char*> kGroupPanel{"超级按钮_群_群成员", "超级按钮_群_群聊天",
                                                         "超级按钮_群_操作日志"};
constexpr std::initializer_list<const char*> kTransferPanel{
    "超级按钮_转帐_转帐消息", "超级按钮_转帐_转帐明细", "超级按钮_转帐_操作日志"};

// Converts using the view's explicit length, so a string_view without a closing zero byte still
// converts whole.
QString Q(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A period of 0 or less leaves the timer created but stopped. 时钟_公告 is started later by
// InitMainWindow and OnMainPageChanged.
QTimer* Timer(QObject* owner, const char* name, int period) {
  auto* timer = new QTimer(owner);
  timer->setObjectName(QString::fromUtf8(name));
  if (period > 0) timer->start(period);
  return timer;
}

}  // namespace

MainWindow::MainWindow(base::AppState& app, webclient::WebClient& client, MainWindowOptions options)
    : FramelessWindow(nullptr, QSize(800, 600)),
      app_(app),
      client_(client),
      options_(std::move(options)) {
  setObjectName("MainWindow");
  setWindowTitle(QStringLiteral("青岚群助"));
  // The window hides into the tray and dialogs come and go: the program ends only through its
  // exit confirmation.
  QApplication::setQuitOnLastWindowClosed(false);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(BuildTopBar());
  pages_ = new QTabWidget(this);
  pages_->setObjectName("高级选择夹_主界面");
  pages_->setDocumentMode(true);
  layout->addWidget(pages_, 1);
  layout->addWidget(BuildBottomStrip());

  // The menus must exist before ForumFeatures wires its menu items by text. A missing item only
  // makes WireMenuItem return false, which ForumFeatures does not check.
  BuildMenus();
  BuildPages();
  WireLamps();
  WireSideButtons();
  WireRuleDialogButtons(*this);
  new PageHandlers(*this);
  WireTaskWindows(*this);
  WireChatOpeners(*this);
  WireTimedSendTimers();
  connect(pages_, &QTabWidget::currentChanged, this, &MainWindow::OnMainPageChanged);

  // Both forum timers must exist before ForumFeatures, because its constructor looks them up by
  // name and connects to them.
  Timer(this, "时钟1", ui::kForumTimerPeriodMs);
  Timer(this, "时钟_公告", 0);
  forum_ = new ForumFeatures(*this);

  for (base::Control lamp : kLamps)
    app_.port.SetButtonColours(lamp, {rules::kLampGrey, rules::kLampGrey, rules::kLampGrey});
  app_.port.SetButtonColours(base::Controls::超级按钮_登录, kSignInButtonColours);
  HighlightNavButton(Button("超级按钮_主导航_帐户信息"));
  // Runs last, once forum_ and every control exist.
  InitMainWindow();
}

MainWindow::~MainWindow() { EndWorkOnce(); }

// Called once, from the constructor. The numbers in its comments give the start's order of steps,
// and steps 3, 5 and 8 run inside StartMainWindowWork.
void MainWindow::InitMainWindow() {
  // 1: pages change only through the navigation, never through a tab strip.
  pages_->tabBar()->hide();
  // The inner tab widgets hide their strips too; their pages are switched only by the side
  // buttons, through ShowInnerPage.
  for (auto* tabs : findChildren<QTabWidget*>()) tabs->tabBar()->hide();
  // 2: the first announcement and the statistics line, as far as the start's fetch has come.
  forum_->ShowNewsAtStart();
  // 3, 5 and 8: folders, rule loads and the member database.
  ui::StartMainWindowWork(app_);
  // 4: the emoji picker's page, written once and then left to the user.
  (void)WriteEmojiPageIfMissing(app_.paths, app_.settings.forum_root);
  // 6: the recommended posts, then the version check.
  forum_->LoadRecommendedPosts();
  // 7: the announcement rotation of the first page.
  if (auto* timer = Control<QTimer>(QStringLiteral("时钟_公告")))
    timer->start(ui::kAnnouncementPeriodMs);
}

// Connects each of the two timed-send timers, found by the names the rules define, to its
// RuleEngine tick. A timer that is not found is skipped. Each timeout asks app_.threads for a new
// worker named after its timer.
void MainWindow::WireTimedSendTimers() {
  using Tick = void (webclient::RuleEngine::*)();
  // The names come from c_str() and are kept by the timeout lambda, so the rules' name strings
  // must stay unchanged for the window's life.
  for (auto [name, tick] :
       {std::pair<const char*, Tick>{rules::kGroupTimedSendTimer.c_str(),
                                     &webclient::RuleEngine::RunGroupTimedSendTick},
        std::pair<const char*, Tick>{rules::kFriendTimedSendTimer.c_str(),
                                     &webclient::RuleEngine::RunFriendTimedSendTick}}) {
    auto* timer = Control<QTimer>(QString::fromUtf8(name));
    if (timer == nullptr) continue;
    connect(timer, &QTimer::timeout, this, [this, name, tick] {
      // The client is copied into the worker; what it refers to outlives every worker. A tick
      // that cannot start now is taken by the next timeout.
      (void)app_.threads
          .Start(name,
                 [client = client_, tick](std::stop_token) mutable { (client.rules.*tick)(); })
          .Release();
    });
  }
}

// Creates the six pages in this fixed order; the kPage constants pick pages by index and so must
// follow it. Five Build calls then fill pages, and the last tab is not passed to any of them here.
void MainWindow::BuildPages() {
  const PageKit kit{*this, app_};
  for (const char* title : {"帐号登录", "好友管理", "群组管理", "转帐管理", "使用帮助", "设置"}) {
    auto* page = new QWidget(pages_);
    page->setObjectName(QStringLiteral("高级选择夹_主界面_") + QString::fromUtf8(title));
    pages_->addTab(page, QString::fromUtf8(title));
  }
  BuildSignInPage(kit, pages_->widget(ui::kPageSignIn));
  BuildFriendsPage(kit, pages_->widget(ui::kPageFriends));
  BuildGroupsPage(kit, pages_->widget(ui::kPageGroups));
  BuildTransfersPage(kit, pages_->widget(ui::kPageTransfers));
  BuildRecommendedPage(kit, pages_->widget(ui::kPageRecommended));
  connect(Button("超级按钮_登录"), &QPushButton::clicked, this, &MainWindow::OnSignInClicked);

  // The log boxes' own buttons.
  for (auto [button, log] : {std::pair{"超级按钮_好友_清空日志", "编辑框_好友日志"},
                             std::pair{"超级按钮_好友_清空日志1", "编辑框_群组日志"},
                             std::pair{"超级按钮_好友_清空日志2", "编辑框_转帐日志"}})
    WireButton(button, [edit = Control<QPlainTextEdit>(QString::fromUtf8(log))] { edit->clear(); });
  // The request page's buttons do what their twins on the message pages do, on their own list.
  WireButton("超级按钮_好友_清空聊天记录1",
             [this] { app_.tables.超级列表框_好友_监控_验证消息.DeleteAllRows(); });
  // Uses the view's current index, which is the row as the view shows it, and DeleteShownRow takes
  // it in that form. With no current row nothing happens.
  WireButton("超级按钮_好友_删除选中1", [this] {
    auto* view = List("超级列表框_好友_监控_验证消息");
    auto* model = qobject_cast<TableModel*>(view->model());
    if (model != nullptr && view->currentIndex().isValid())
      (void)model->DeleteShownRow(view->currentIndex().row());
  });
  // "转帐明细" and "处理日志" show the transfer log.
  for (const char* button : {"超级按钮_财务_自动回复2", "超级按钮_好友_列表_定时发送3"})
    WireButton(button, [this] { ShowInnerPage("高级选择夹_财务管理", 2); });
}

// Each lookup searches all descendants by object name on every call and returns null when no child
// has that name.
QPushButton* MainWindow::Button(const char* name) const {
  return findChild<QPushButton*>(QString::fromUtf8(name));
}

QTreeView* MainWindow::List(const char* name) const {
  return findChild<QTreeView*>(QString::fromUtf8(name));
}

// Menus carry the object name 菜单_ followed by their title.
QMenu* MainWindow::Menu(const QString& title) const {
  return findChild<QMenu*>(QStringLiteral("菜单_") + title);
}

// Items are matched by their shown text; the first matching action in menu order wins. Returns
// null when either the menu or the item is missing.
QAction* MainWindow::MenuItem(const char* menu, const char* item) const {
  QMenu* m = Menu(QString::fromUtf8(menu));
  if (m == nullptr) return nullptr;
  for (QAction* action : m->actions())
    if (action->text() == QString::fromUtf8(item)) return action;
  return nullptr;
}

// Enables the button too, so a button built disabled becomes usable only once it is wired. Returns
// false when no button has the name.
bool MainWindow::WireButton(const char* name, std::function<void()> handler) {
  QPushButton* button = Button(name);
  if (button == nullptr) return false;
  button->setEnabled(true);
  connect(button, &QPushButton::clicked, this, std::move(handler));
  return true;
}

bool MainWindow::WireMenuItem(const char* menu, const char* item, std::function<void()> handler) {
  QAction* action = MenuItem(menu, item);
  if (action == nullptr) return false;
  action->setEnabled(true);
  connect(action, &QAction::triggered, this, std::move(handler));
  return true;
}

int MainWindow::SelectedRow(const char* list) const { return SelectedTableRow(List(list)); }

// Focuses every control that kNavigation lists for this page, so when several entries match, the
// last control found keeps the focus.
void MainWindow::ShowPage(int page, const char* nav_button) {
  pages_->setCurrentIndex(page);
  HighlightNavButton(Button(nav_button));
  for (const ui::NavigationEntry& entry : ui::kNavigation) {
    if (entry.page != page || entry.focus.empty()) continue;
    if (auto* target = Control(Q(entry.focus))) target->setFocus();
  }
}

void MainWindow::超级按钮_主导航_帐户信息_被单击() {
  ShowPage(ui::kPageSignIn, "超级按钮_主导航_帐户信息");
}
void MainWindow::超级按钮_主导航_好友管理_被单击() {
  ShowPage(ui::kPageFriends, "超级按钮_主导航_好友管理");
}
void MainWindow::超级按钮_主导航_群组管理_被单击() {
  ShowPage(ui::kPageGroups, "超级按钮_主导航_群组管理");
  // Loads only while the member list is empty. The group used is row 0 of the group list, not the
  // selected row.
  if (app_.tables.超级列表框_群成员.RowCount() == 0) {
    // The record file may be long: read on a worker, the rows arrive through the table.
    const std::string group = app_.tables.超级列表框_群列表.GetCell(0, base::group_list::kUserName);
    // Without a thread the list stays empty, and the next visit of the page tries again.
    (void)app_.threads
        .Start("GroupMemberRecord",
               [client = client_, group](std::stop_token) mutable {
                 webclient::LoadGroupMemberRecord(client, group);
               })
        .Release();
  }
  // The hint is written on every visit, right after the load is requested.
  app_.port.SetText(base::Controls::标签_提示, std::string(ui::kSaveGroupsHint));
}
void MainWindow::超级按钮_主导航_财务管理_被单击() {
  ShowPage(ui::kPageTransfers, "超级按钮_主导航_财务管理");
}
void MainWindow::超级按钮_主导航_精品推荐_被单击() {
  ShowPage(ui::kPageRecommended, "超级按钮_主导航_精品推荐");
}

void MainWindow::ShowInnerPage(const char* tabs, int page) {
  if (auto* t = Control<QTabWidget>(QString::fromUtf8(tabs))) t->setCurrentIndex(page);
}

void MainWindow::超级按钮_好友_好友列表_被单击() {
  ShowInnerPage("高级选择夹_好友管理", 0);
  HighlightFriendTabButton(Button("超级按钮_好友_好友列表"));
}
void MainWindow::超级按钮_好友_聊天消息_被单击() {
  ShowInnerPage("高级选择夹_好友管理", 1);
  HighlightFriendTabButton(Button("超级按钮_好友_聊天消息"));
  // The lamp's background greys here as well, so opening the chat page by its side button clears
  // it just as the lamp button does.
  rules::GreyLampBackground(app_.port, base::Controls::超级按钮_灯_好友消息);
}
void MainWindow::超级按钮_好友_验证消息_被单击() {
  ShowInnerPage("高级选择夹_好友管理", 2);
  HighlightFriendTabButton(Button("超级按钮_好友_验证消息"));
}
void MainWindow::超级按钮_好友_操作日志_被单击() {
  ShowInnerPage("高级选择夹_好友管理", 3);
  HighlightFriendTabButton(Button("超级按钮_好友_操作日志"));
}
void MainWindow::超级按钮_群_群成员_被单击() {
  ShowInnerPage("高级选择夹_群组管理", 0);
  HighlightGroupTabButton(Button("超级按钮_群_群成员"));
  // With nothing selected the row passed is -1, and GetCell decides what the hint then shows.
  const int selected = SelectedRow("超级列表框_群列表");
  app_.port.SetText(base::Controls::标签_提示, ui::SelectedGroupHint(app_.tables.超级列表框_群列表.GetCell(
                                     selected, base::group_list::kName)));
}
void MainWindow::超级按钮_群_群聊天_被单击() {
  ShowInnerPage("高级选择夹_群组管理", 1);
  HighlightGroupTabButton(Button("超级按钮_群_群聊天"));
  rules::GreyLampBackground(app_.port, base::Controls::超级按钮_灯_群组消息);
}
void MainWindow::超级按钮_群_操作日志_被单击() {
  ShowInnerPage("高级选择夹_群组管理", 2);
  HighlightGroupTabButton(Button("超级按钮_群_操作日志"));
}
// The transfer panel has no wrapper like the friend and group panels, so it calls HighlightSide
// directly.
void MainWindow::超级按钮_转帐_转帐消息_被单击() {
  ShowInnerPage("高级选择夹_财务管理", 0);
  HighlightSide(kTransferPanel, Button("超级按钮_转帐_转帐消息"));
}
void MainWindow::超级按钮_转帐_转帐明细_被单击() {
  ShowInnerPage("高级选择夹_财务管理", 1);
  HighlightSide(kTransferPanel, Button("超级按钮_转帐_转帐明细"));
}
void MainWindow::超级按钮_转帐_操作日志_被单击() {
  ShowInnerPage("高级选择夹_财务管理", 2);
  HighlightSide(kTransferPanel, Button("超级按钮_转帐_操作日志"));
}

// Connects each side and navigation button to its handler, then marks the first button of each
// inner panel as chosen, to match each panel starting on inner page 0.
void MainWindow::WireSideButtons() {
  const std::pair<const char*, void (MainWindow::*)()> handlers[] = {
      {"超级按钮_主导航_帐户信息", &MainWindow::超级按钮_主导航_帐户信息_被单击},
      {"超级按钮_主导航_好友管理", &MainWindow::超级按钮_主导航_好友管理_被单击},
      {"超级按钮_主导航_群组管理", &MainWindow::超级按钮_主导航_群组管理_被单击},
      {"超级按钮_主导航_财务管理", &MainWindow::超级按钮_主导航_财务管理_被单击},
      {"超级按钮_主导航_精品推荐", &MainWindow::超级按钮_主导航_精品推荐_被单击},
      {"超级按钮_好友_好友列表", &MainWindow::超级按钮_好友_好友列表_被单击},
      {"超级按钮_好友_聊天消息", &MainWindow::超级按钮_好友_聊天消息_被单击},
      {"超级按钮_好友_验证消息", &MainWindow::超级按钮_好友_验证消息_被单击},
      {"超级按钮_好友_操作日志", &MainWindow::超级按钮_好友_操作日志_被单击},
      {"超级按钮_群_群成员", &MainWindow::超级按钮_群_群成员_被单击},
      {"超级按钮_群_群聊天", &MainWindow::超级按钮_群_群聊天_被单击},
      {"超级按钮_群_操作日志", &MainWindow::超级按钮_群_操作日志_被单击},
      {"超级按钮_转帐_转帐消息", &MainWindow::超级按钮_转帐_转帐消息_被单击},
      {"超级按钮_转帐_转帐明细", &MainWindow::超级按钮_转帐_转帐明细_被单击},
      {"超级按钮_转帐_操作日志", &MainWindow::超级按钮_转帐_操作日志_被单击},
  };
  for (auto [name, handler] : handlers) connect(Button(name), &QPushButton::clicked, this, handler);
  HighlightFriendTabButton(Button("超级按钮_好友_好友列表"));
  HighlightGroupTabButton(Button("超级按钮_群_群成员"));
  HighlightSide(kTransferPanel, Button("超级按钮_转帐_转帐消息"));
}

// Each message lamp opens its outer page and inner page through the same handlers the buttons use,
// then passes 0 to its lamp setter. The status lamp only writes its text to the hint line.
void MainWindow::WireLamps() {
  connect(Button("超级按钮_灯_状态"), &QPushButton::clicked, this, [this] {
    app_.port.SetText(base::Controls::标签_提示, rules::StatusLampText(app_.port));
  });
  connect(Button("超级按钮_灯_好友消息"), &QPushButton::clicked, this, [this] {
    超级按钮_主导航_好友管理_被单击();
    超级按钮_好友_聊天消息_被单击();
    rules::SetFriendMessageLamp(app_.port, 0);
  });
  connect(Button("超级按钮_灯_群组消息"), &QPushButton::clicked, this, [this] {
    // Going through the navigation handler first means a click here also starts the member load
    // when the list is empty and writes the groups hint.
    超级按钮_主导航_群组管理_被单击();
    超级按钮_群_群聊天_被单击();
    rules::SetGroupMessageLamp(app_.port, 0);
  });
  connect(Button("超级按钮_灯_转帐消息"), &QPushButton::clicked, this, [this] {
    超级按钮_主导航_财务管理_被单击();
    超级按钮_转帐_转帐消息_被单击();
    rules::SetTransferMessageLamp(app_.port, 0);
  });
}

// Works in two passes. First every button listed in kNavigation gets its plain picture, indexed by
// its position in that list. Then the chosen button gets the highlighted picture for its own
// position: a button in position 2 gets NavigationPicture(2, true). A chosen button that is not
// listed stays plain.
void MainWindow::HighlightNavButton(QPushButton* chosen) {
  int index = 0;
  for (const ui::NavigationEntry& entry : ui::kNavigation) {
    // The name is copied into a std::string to get a zero-terminated string for Button.
    if (auto* button = Button(std::string(entry.button).c_str()))
      button->setIcon(NavigationPicture(index, false));
    ++index;
  }
  if (chosen == nullptr) return;
  index = 0;
  for (const ui::NavigationEntry& entry : ui::kNavigation) {
    if (chosen->objectName() == Q(entry.button)) chosen->setIcon(NavigationPicture(index, true));
    ++index;
  }
}

// Buttons not found by name are skipped, and a null chosen button leaves the whole panel unchosen.
void MainWindow::HighlightSide(std::initializer_list<const char*> panel, QPushButton* chosen) {
  for (const char* name : panel)
    if (auto* button = Button(name)) ApplyButtonColours(button, ui::kSideOther);
  if (chosen != nullptr) ApplyButtonColours(chosen, ui::kSideChosen);
}

void MainWindow::HighlightFriendTabButton(QPushButton* chosen) {
  HighlightSide(kFriendPanel, chosen);
}
void MainWindow::HighlightGroupTabButton(QPushButton* chosen) {
  HighlightSide(kGroupPanel, chosen);
}

// Pages whose period from AnnouncementPeriodForPage is 0 or less stop the rotation, so no
// announcement advances while one of them is shown.
void MainWindow::OnMainPageChanged(int page) {
  auto* timer = Control<QTimer>(QStringLiteral("时钟_公告"));
  const int period = ui::AnnouncementPeriodForPage(page);
  if (period > 0) {
    timer->start(period);  // a full period from the return to the page
  } else {
    timer->stop();
  }
}

}  // namespace ui
