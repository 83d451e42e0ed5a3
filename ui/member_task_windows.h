#pragma once

#include "ui/task_window.h"

namespace ui {

class MemberTaskWindow;

// What makes the invite, removal and add-as-friend windows differ.
struct MemberTaskDescription {
  const char* object_name;
  QSize size;
  QString title;
  QStringList picks;  // selected, checked, all
  const char* start_name;
  const char* not_signed_in;
  const char* thread_name;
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
