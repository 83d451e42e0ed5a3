#pragma once

#include <QPointer>
#include <chrono>
#include <functional>
#include <memory>
#include <string_view>

#include "ui/core/chat_state.h"
#include "ui/frameless_window.h"

class QAction;
class QMenu;
class QSystemTrayIcon;
class QTabWidget;
class QTreeView;

namespace base {
class AppState;
}
namespace webclient {
struct WebClient;
}

namespace ui {

class ExitConfirmWindow;
class ForumFeatures;
class QrLoginWindow;

struct MainWindowOptions {
  // Whether a system tray is there to hide into; empty: ask the desktop.
  std::function<bool()> tray_available;
  // Ends the event loop once the work has ended; empty: QCoreApplication::quit.
  std::function<void()> quit;
  // How long the end of the program waits for the sign-out, then for the workers.
  std::chrono::milliseconds exit_deadline{5000};
  // The built-in archive of the updater that 检测更新 unpacks; it lives as long as the program.
  std::string_view updater_archive;
};

// The program's shell: a borderless 800 x 600 window with its own top bar, the page control
// that the navigation buttons switch, and the bottom strip with the lamps and the status line.
// Every control carries its control name as objectName; other windows find and wire them
// through the lookups below.
class MainWindow : public FramelessWindow {
  Q_OBJECT

 public:
  MainWindow(base::AppState& app, webclient::WebClient& client, MainWindowOptions options = {});
  // Signs out and stops every worker, unless the exit confirmation did so already.
  ~MainWindow() override;

  [[nodiscard]] base::AppState& app() const { return app_; }
  [[nodiscard]] webclient::WebClient& client() const { return client_; }
  [[nodiscard]] const MainWindowOptions& options() const { return options_; }
  // Whom the chat window talks to: the openers write it, the chat window and its sends read it.
  [[nodiscard]] const std::shared_ptr<ChatState>& chat() const { return chat_; }

  // Lookups by control name; nullptr when there is none.
  template <class T = QWidget>
  [[nodiscard]] T* Control(const QString& name) const {
    return findChild<T*>(name);
  }
  [[nodiscard]] QPushButton* Button(const char* name) const;
  [[nodiscard]] QTreeView* List(const char* name) const;
  // The popup menus by title (设置, 好友列表, ...) and their items by text.
  [[nodiscard]] QMenu* Menu(const QString& title) const;
  [[nodiscard]] QAction* MenuItem(const char* menu, const char* item) const;
  // Enables a page button or menu item that waited for its window and runs the handler on each
  // click; false when there is no such control.
  bool WireButton(const char* name, std::function<void()> handler);
  bool WireMenuItem(const char* menu, const char* item, std::function<void()> handler);

  // The table index of the row selected in the list of that name (SelectedTableRow).
  [[nodiscard]] int SelectedRow(const char* list) const;

  // Navigation, also run by other windows to bring a page forward.
  void 超级按钮_主导航_帐户信息_被单击();
  void 超级按钮_主导航_好友管理_被单击();
  void 超级按钮_主导航_群组管理_被单击();
  void 超级按钮_主导航_财务管理_被单击();
  void 超级按钮_主导航_精品推荐_被单击();
  void 超级按钮_好友_好友列表_被单击();
  void 超级按钮_好友_聊天消息_被单击();
  void 超级按钮_好友_验证消息_被单击();
  void 超级按钮_好友_操作日志_被单击();
  void 超级按钮_群_群成员_被单击();
  void 超级按钮_群_群聊天_被单击();
  void 超级按钮_群_操作日志_被单击();
  void 超级按钮_转帐_转帐消息_被单击();
  void 超级按钮_转帐_转帐明细_被单击();
  void 超级按钮_转帐_操作日志_被单击();

  // Exactly one navigation button shows its highlighted picture afterwards.
  void HighlightNavButton(QPushButton* chosen);
  // The chosen side button pink, the other buttons of its panel green.
  void HighlightFriendTabButton(QPushButton* chosen);
  void HighlightGroupTabButton(QPushButton* chosen);

  // The menu item 退出软件: the modal confirmation.
  void ShowExitConfirmation();
  // "嗯": signs out, stops every worker within the deadline, then ends the event loop.
  void EndProgram();

 protected:
  // "×": hides the window into the tray; with no tray the window is minimised.
  void OnCloseButton() override;

 private:
  void InitMainWindow();
  QWidget* BuildTopBar();
  QWidget* BuildBottomStrip();
  void BuildMenus();
  void BuildPages();
  void WireLamps();
  void WireSideButtons();
  // 时钟_群定时 and 时钟_好友定时 run their tick on a worker, off the window thread.
  void WireTimedSendTimers();
  void ShowPage(int page, const char* nav_button);
  void ShowInnerPage(const char* tabs, int page);
  void HighlightSide(std::initializer_list<const char*> panel, QPushButton* chosen);
  void OnMainPageChanged(int page);
  void OnTrayActivated(int reason);
  void RestoreFromTray();
  void PopUpSettingsMenu();
  // 超级按钮_登录: by the session's phase, opens the one QR window, signs out, or does nothing
  // while a session starts or ends.
  void OnSignInClicked();
  void EndWorkOnce();

  base::AppState& app_;
  webclient::WebClient& client_;
  MainWindowOptions options_;
  // Shared with the sends still under way, which may end after this window.
  const std::shared_ptr<ChatState> chat_ = std::make_shared<ChatState>();
  QTabWidget* pages_ = nullptr;
  QSystemTrayIcon* tray_ = nullptr;
  QPointer<QrLoginWindow> qr_window_;
  QPointer<ExitConfirmWindow> exit_window_;
  ForumFeatures* forum_ = nullptr;  // a child: the forum's news, posts, links and windows
  bool work_ended_ = false;
};

}  // namespace ui
