#pragma once

#include <array>
#include <string>
#include <string_view>

#include "base/app_state.h"
#include "base/window_port.h"

namespace ui {

// Pages of the main window's page control, in order.
enum MainPage : int {
  kPageSignIn = 0,
  kPageFriends = 1,
  kPageGroups = 2,
  kPageTransfers = 3,
  kPageRecommended = 4,
  kPageStorage = 5,
};

// A navigation button, the page it shows, and where the keyboard focus goes afterwards so that
// the button's focused look is not shown (empty: the focus stays).
struct NavigationEntry {
  std::string_view button;
  int page;
  std::string_view focus;
};

inline constexpr std::array<NavigationEntry, 5> kNavigation{{
    {"超级按钮_主导航_帐户信息", kPageSignIn, ""},
    {"超级按钮_主导航_好友管理", kPageFriends, "编辑框_屏蔽导航焦点1"},
    {"超级按钮_主导航_群组管理", kPageGroups, "编辑框_群组日志"},
    {"超级按钮_主导航_财务管理", kPageTransfers, "编辑框_屏蔽导航焦点2"},
    {"超级按钮_主导航_精品推荐", kPageRecommended, ""},
}};

inline constexpr int kForumTimerPeriodMs = 300000;
inline constexpr int kAnnouncementPeriodMs = 30000;

// The announcement rotation runs only while the sign-in page is shown.
[[nodiscard]] constexpr int AnnouncementPeriodForPage(int page) {
  return page == kPageSignIn ? kAnnouncementPeriodMs : 0;
}

inline constexpr std::string_view kSaveGroupsHint = "请在手机微信上把要操作的群保存到通讯录";
// The status line of the groups page's member button for the selected group's name.
[[nodiscard]] std::string SelectedGroupHint(const std::string& group_name);

// Side-panel buttons: the chosen one pink, the others green.
inline constexpr base::ButtonColours kSideChosen{{255, 80, 128}, {255, 80, 128}, {255, 80, 128}};
inline constexpr base::ButtonColours kSideOther{{0, 224, 128}, {0, 224, 128}, {0, 224, 128}};

// The start-up work of the main window that needs no window: the record and rule folders, the
// transfer rules and prepaid-code classes on workers (not waited for), the friend-request rules
// at once, and the member database file made when missing.
void StartMainWindowWork(base::AppState& app);

}  // namespace ui
