#pragma once

#include "ui/task_window.h"

namespace ui {

class MemberTaskWindow;

// What makes the invite, removal and add-as-friend windows differ.
struct MemberTaskDescription {
  const char* object_name;
  QSize size;
  QString caption;    // the window's caption
  QString title;      // its title label
  QStringList picks;  // selected, checked, all
  const char* start_name;
  const char* not_signed_in;
  const char* thread_name;
  const char* pick_label;       // 标签2 before the combo box; nullptr: none
  bool verification_box;        // 编辑框2 with the text sent with each request
  bool shows_members_on_close;  // "×" brings the group page's member view forward
  const char* no_task_text;     // logged instead of a run without tasks; nullptr: runs anyway
  // The run for the chosen pick, built on the window thread from the main lists.
  std::function<TaskRun(MemberTaskWindow&, int pick)> build;
};

[[nodiscard]] const MemberTaskDescription& InviteToGroup();
[[nodiscard]] const MemberTaskDescription& RemoveMembers();
[[nodiscard]] const MemberTaskDescription& AddMembersAsFriends();

// A window that runs one group operation for the friends or members the user picks.
class MemberTaskWindow : public TaskWindow {
  Q_OBJECT

 public:
  MemberTaskWindow(MainWindow& main, const MemberTaskDescription& description);

  // The start button.
  void Start();
  [[nodiscard]] MainWindow& Main() { return main_; }

 protected:
  void OnCloseButton() override;

 private:
  const MemberTaskDescription& description_;
};

}  // namespace ui
