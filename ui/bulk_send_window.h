#pragma once

#include "ui/task_window.h"

namespace ui {

// What makes the friend and the group bulk send differ.
struct BulkSendDescription {
  const char* object_name;
  QString title;
  QStringList recipients;  // all, checked
  const char* list;        // the main list whose rows receive
  int name_column;
  int user_column;
  const char* nobody_text;
  bool empty_text_at_end;
  const char* thread_name;
  bool friends_only;  // "all" reaches the friends only, no saved group nor official account
};

[[nodiscard]] const BulkSendDescription& FriendBulkSend();
[[nodiscard]] const BulkSendDescription& GroupBulkSend();

// Sends one text or picture to many chats, one after another with the chosen pause.
class BulkSendWindow : public TaskWindow {
  Q_OBJECT

 public:
  BulkSendWindow(MainWindow& main, const BulkSendDescription& description);

  // 超级按钮_开始发送: starts a run, or stops the one under way.
  void StartOrStop();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void OnSendTypeChosen(int index);
  void Finish();

  const BulkSendDescription& description_;
};

}  // namespace ui
