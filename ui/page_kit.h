#pragma once

#include <QRect>
#include <initializer_list>

#include "base/app_state.h"

class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTreeView;
class QWidget;

namespace ui {

class MainWindow;

// What the page builders of the main window share: controls made the same way everywhere, each
// named by its control name.
struct PageKit {
  MainWindow& window;
  base::AppState& app;

  // A page button; a disabled one waits for the window that it opens to be wired.
  QPushButton* Button(QWidget* parent, const char* name, const char* caption, QRect place,
                      bool enabled = true) const;
  // A button of a side panel, in the panel's unchosen colour.
  QPushButton* SideButton(QWidget* parent, const char* name, const char* caption, int slot) const;
  // An edit box out of sight that takes the focus from the navigation button.
  void FocusSink(QWidget* parent, const char* name) const;
  // The view of the table of the same name, below its row of column captions; a right click
  // pops the menu of that title up, when one is given.
  QTreeView* List(QWidget* parent, const char* name, QRect place,
                  std::initializer_list<const char*> captions, const char* menu = nullptr) const;
  QPlainTextEdit* LogBox(QWidget* parent, const char* name, QRect place,
                         const char* initial = "") const;
  // An inner page control without a tab strip, with pages of these titles.
  QTabWidget* InnerTabs(QWidget* parent, const char* name, QRect place,
                        std::initializer_list<const char*> titles) const;
  // A row of buttons under a list, in order from the left, sharing the row's width. They start
  // disabled: MainWindow::WireButton enables each as its handler is connected.
  struct RowButton {
    const char* name;
    const char* caption;
  };
  void ButtonRow(QWidget* parent, int y, int row_width,
                 std::initializer_list<RowButton> buttons) const;
  // A log page: the box, its "清空" button and, when given, the notice beside the button.
  void LogPage(QWidget* page, const char* log, const char* initial, const char* clear_button,
               const char* notice) const;
  // A timer owned by the window, stopped.
  void Timer(QWidget* parent, const char* name) const;
};

// Geometry shared by the pages: the page area is 800 x 496; side panels 100 wide.
inline constexpr int kPageWidth = 800;
inline constexpr int kPageHeight = 496;
inline constexpr int kSideWidth = 100;
inline constexpr QRect kInnerTabPlace{kSideWidth + 4, 0, kPageWidth - kSideWidth - 6,
                                      kPageHeight - 2};

// The page builders, one file each.
void BuildSignInPage(const PageKit& kit, QWidget* page);
void BuildFriendsPage(const PageKit& kit, QWidget* page);
void BuildGroupsPage(const PageKit& kit, QWidget* page);
void BuildTransfersPage(const PageKit& kit, QWidget* page);
void BuildRecommendedPage(const PageKit& kit, QWidget* page);
// The pages titled 设置 hold tables only, and the tables live in the program state, so those
// pages stay empty but for their timers.

// The friend and transfer logs' notice.
inline constexpr const char* kLogNotice =
    "日志清空后无法恢复，关闭软件后会自动清空所有日志，建议定期清理，以免影响运行速度。";
// Below a list: where its button row goes.
inline constexpr int kListHeight = 444;
inline constexpr int kButtonRowY = 456;

}  // namespace ui
