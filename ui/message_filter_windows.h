#pragma once

#include <QPointer>

#include "base/table.h"
#include "ui/frameless_window.h"
#include "ui/window_parts.h"

class QTreeView;

namespace base {
class AppState;
}

namespace ui {

// "消息筛选": searches the friend real-time list (a part of a cell, with case), keeps whole
// copies of the hits, and deletes, views or exports them. The three hit buttons are enabled
// only while there are hits.
class FriendMessageFilterWindow : public FramelessWindow {
  Q_OBJECT

 public:
  // `live` is the main window's friend real-time list, read by "取选中项".
  FriendMessageFilterWindow(QWidget* owner, base::AppState& app, QTreeView* live);
  ~FriendMessageFilterWindow() override;

  void SetSavePathChooser(SavePathChooser chooser) { choose_path_ = std::move(chooser); }
  [[nodiscard]] base::Table& Hits() { return hits_; }
  void TakeSelected();    // 超级按钮1 "取选中项"
  void Search();          // 超级按钮2 "搜索"
  void DeleteSelected();  // 超级按钮4
  void ViewSelected();    // 超级按钮5: the viewer steps through the hits
  void ExportAll();       // 超级按钮6

 private:
  void EnableHitButtons();

  base::AppState& app_;
  QPointer<QTreeView> live_;
  base::Table hits_;
  QTreeView* hit_view_ = nullptr;
  SavePathChooser choose_path_ = AskTextSavePath;
};

// "群消息筛选" (caption "息筛选"): searches the group real-time list for whole-cell matches while
// signed in, and exports or deletes the hits.
class GroupMessageFilterWindow : public FramelessWindow {
  Q_OBJECT

 public:
  GroupMessageFilterWindow(QWidget* owner, base::AppState& app, QTreeView* live);
  ~GroupMessageFilterWindow() override;

  void SetSavePathChooser(SavePathChooser chooser) { choose_path_ = std::move(chooser); }
  [[nodiscard]] base::Table& Hits() { return hits_; }
  void TakeSelected();    // 超级按钮4 "读取选中"
  void Search();          // 超级按钮3 "搜索"
  void DeleteSelected();  // 超级按钮2
  void Export();          // 超级按钮1 "导出"

 private:
  base::AppState& app_;
  QPointer<QTreeView> live_;
  base::Table hits_;
  QTreeView* hit_view_ = nullptr;
  SavePathChooser choose_path_ = AskTextSavePath;
};

}  // namespace ui
