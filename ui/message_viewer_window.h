#pragma once

#include <QPointer>

#include "ui/frameless_window.h"
#include "ui/window_parts.h"

class QTreeView;

namespace base {
class AppState;
}

namespace ui {

// "查看内容": the whole text of the message selected in a message list, stepping through that
// list with "上一条" and "下一条" (stopping at either end). Opening it on a list does
// SetMessageViewSource; ShowSelectedRow is ShowMessageViewRow. The picture and video pages stay
// empty: the program shows no media.
class MessageViewerWindow : public FramelessWindow {
  Q_OBJECT

 public:
  // `source` is the list stepped through; it may close before the viewer.
  MessageViewerWindow(QWidget* owner, base::AppState& app, QTreeView* source);

  void SetSavePathChooser(SavePathChooser chooser) { choose_path_ = std::move(chooser); }
  // The text := column 3 of the source's selected row.
  void ShowSelectedRow();
  void Step(int step);
  // 超级按钮4 "另存": the text, with CR LF line ends, to the chosen name + ".txt".
  void SaveText();

 private:
  base::AppState& app_;
  QPointer<QTreeView> source_;
  SavePathChooser choose_path_ = AskTextSavePath;
};

}  // namespace ui
