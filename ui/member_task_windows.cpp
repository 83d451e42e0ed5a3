/*
 * Builds the three group-member task windows (invite friends to a group, remove members, add
 * members as friends) from one window class and a table of descriptions. Each description gives
 * the layout, texts, worker thread name and a build function. On 开始, Start checks the sign-in,
 * asks the build function for a TaskRun made from the main window's lists and the chosen pick, and
 * hands it to the runner. The start button stays disabled until the run's finished callback
 * enables it again.
 */
#include "ui/member_task_windows.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "base/app_state.h"
#include "base/time_util.h"
#include "ui/core/task_rules.h"
#include "ui/main_window.h"
#include "ui/text_box.h"

namespace ui {
namespace {

// Maps the combo box index to a pick: 0 is the selected row, 1 the checked rows, 2 all rows. Any
// other index, including -1 from an empty combo box, gives kNone. The order must match the picks
// list of every description.
RowPick PickOf(int index) {
  switch (index) {
    case 0:
      return RowPick::kSelected;
    case 1:
      return RowPick::kChecked;
    case 2:
      return RowPick::kAll;
    default:
      return RowPick::kNone;
  }
}

// The closing log line of every run, stamped with the time at which it is built.
std::string Done() { return "操作完成！系统当前时间：" + base::CurrentLogTime() + "\r\n"; }

// The tasks come from the friend list and the pick; the count in the first head line is just the
// number of tasks BuildInviteTasks returned. For example, 40 tasks gives "共有：40 位好友".
TaskRun Invite(MemberTaskWindow& window, int pick) {
  MainWindow& main = window.Main();
  base::Tables& tables = main.app().tables;
  TaskRun run;
  run.tasks = BuildInviteTasks(tables.超级列表框_好友_列表_名单, PickOf(pick),
                               main.SelectedRow("超级列表框_好友_列表_名单"));
  run.head_lines = {
      "好友检测Ok！共有：" + std::to_string(run.tasks.size()) + " 位好友符合规则...\r\n",
      "初使化完成！开始工作...系统当前时间：" + base::CurrentLogTime() + "\r\n"};
  // The target group is read once, when the run is built, so changing the group selection during a
  // run does not change where the invites go.
  const int group_row = main.SelectedRow("超级列表框_群列表");
  const std::string group =
      tables.超级列表框_群列表.GetCell(group_row, base::group_list::kUserName);
  const std::string group_name =
      tables.超级列表框_群列表.GetCell(group_row, base::group_list::kName);
  // The action runs once per task. Because it captures the group's user name and display name by
  // value, later changes to the group list do not reach a run that is under way.
  run.action = [client = main.client(), group, group_name](const Task& task) mutable {
    return TaskOutcome{.line = RunInviteTask(client, task, group, group_name)};
  };
  // The tail line ignores the count it is given; every run ends with the same Done line.
  run.tail_line = [](std::size_t) { return Done(); };
  return run;
}

// When nothing is picked, this returns with no head lines and no action. Start then logs
// RemoveMembers' no_task_text instead of starting the run.
TaskRun Remove(MemberTaskWindow& window, int pick) {
  MainWindow& main = window.Main();
  TaskRun run;
  run.tasks = BuildRemoveTasks(main.app().tables.超级列表框_群成员, PickOf(pick),
                               main.SelectedRow("超级列表框_群成员"));
  if (run.tasks.empty()) return run;
  run.head_lines = {"初使化完成！共移除：" + std::to_string(run.tasks.size()) +
                    " 位成员系统当前时间：" + base::CurrentLogTime() + "\r\n"};
  run.action = [client = main.client()](const Task& task) mutable {
    return TaskOutcome{.line = RunRemoveTask(client, task)};
  };
  run.tail_line = [](std::size_t) { return Done(); };
  return run;
}

// The signed-in account's user name goes into the task builder together with the member list and
// the pick.
TaskRun AddAsFriends(MemberTaskWindow& window, int pick) {
  MainWindow& main = window.Main();
  TaskRun run;
  run.tasks = BuildFriendRequestTasks(main.app().tables.超级列表框_群成员, PickOf(pick),
                                      main.SelectedRow("超级列表框_群成员"),
                                      main.app().state.session.Get().MyUserName);
  run.head_lines = {
      "启动工作线程成功！系统当前时间：" + base::CurrentLogTime() + "\r\n",
      "初使化成员完成！需添加：" + std::to_string(run.tasks.size()) + " 位好友...\r\n"};
  // The verification text is read once, at Start, so edits made to 编辑框2 during a run do not change
  // the requests. Only AddMembersAsFriends sets verification_box, so 编辑框2 exists only in that
  // window.
  const std::string verification = TextOfBox(window.findChild<QWidget*>("编辑框2")).toStdString();
  run.action = [client = main.client(), verification](const Task& task) mutable {
    return TaskOutcome{.line = RunFriendRequestTask(client, task, verification)};
  };
  run.tail_line = [](std::size_t) { return Done(); };
  return run;
}

}  // namespace

// A static local: each description is built on the first call and lives for the whole program,
// which MemberTaskWindow needs because it keeps only a reference. Values follow the field order of
// MemberTaskDescription: this one has a pick label, shows the member view on close, and runs even
// with no tasks.
const MemberTaskDescription& InviteToGroup() {
  static const MemberTaskDescription description{"InviteToGroupWindow",
                                                 QSize(570, 400),
                                                 QStringLiteral("邀请入群"),
                                                 QStringLiteral("添加成员"),
                                                 {"选中好友", "勾选好友", "全部好友"},
                                                 "超级按钮3",
                                                 "我的好基友，您还没登录哦....\r\n",
                                                 "InviteFriendsToSelectedGroup",
                                                 "邀请对象",
                                                 false,
                                                 true,
                                                 nullptr,
                                                 Invite};
  return description;
}

// No pick label, no verification box and no member view on close. An empty pick logs the failure
// text instead of starting a run.
const MemberTaskDescription& RemoveMembers() {
  static const MemberTaskDescription description{"RemoveMembersWindow",
                                                 QSize(400, 300),
                                                 QStringLiteral("移出群成员"),
                                                 QStringLiteral("移出群成员"),
                                                 {"移出选中成员", "移出勾选成员", "移出所有成员"},
                                                 "超级按钮_开始",
                                                 "我的好基友，您还没有登录哦..",
                                                 "RemoveGroupMembers",
                                                 nullptr,
                                                 false,
                                                 false,
                                                 "操作失败！没有勾选好友！\r\n",
                                                 Remove};
  return description;
}

// The only description with a verification box. It has no no_task_text, so an empty pick still
// goes to the runner.
const MemberTaskDescription& AddMembersAsFriends() {
  static const MemberTaskDescription description{"AddMembersAsFriendsWindow",
                                                 QSize(500, 350),
                                                 QStringLiteral("群成员加好友"),
                                                 QStringLiteral("群成员加好友"),
                                                 {"添加选中成员", "添加勾选成员", "添加全部成员"},
                                                 "超级按钮1",
                                                 "我的好基友，您还没有登录哦\r\n",
                                                 "AddGroupMembersAsFriends",
                                                 nullptr,
                                                 true,
                                                 false,
                                                 nullptr,
                                                 AddAsFriends};
  return description;
}

// The layout is derived from the window size. For the 500 x 350 add-as-friend window, log_bottom
// is 350 - 96 = 254, so the log is 480 x 220 at (10, 34), the verification box sits at y 262 and
// the combo box at y 306. For the 400 x 300 removal window, log_bottom is 244, the log is 210 high
// and the combo box sits at y 256.
MemberTaskWindow::MemberTaskWindow(MainWindow& main, const MemberTaskDescription& description)
    : TaskWindow(main, description.size, description.object_name, description.caption),
      description_(description) {
  AddTitleRow("标签1", description.title, "超级按钮2");
  const int width = description.size.width();
  const int height = description.size.height();
  const bool verification = description.verification_box;
  const int log_bottom = height - (verification ? 96 : 56);
  AddLog("编辑框1", QStringLiteral("操作日志\n"), QRect(10, 34, width - 20, log_bottom - 34));
  int x = 10;
  // With a pick label, the combo box moves from x 10 to x 84 to leave room for the 70-pixel label.
  // Only InviteToGroup has one.
  if (description.pick_label != nullptr) {
    auto* label = new QLabel(QString::fromUtf8(description.pick_label), this);
    label->setObjectName("标签2");
    label->setGeometry(10, height - 44, 70, 32);
    x = 84;
  }
  AddCombo("组合框1", description.picks, QRect(x, height - 44, 160, 32));
  if (verification) {
    auto* text = new QLineEdit(QStringLiteral("这里是验证内容"), this);
    text->setObjectName("编辑框2");
    text->setGeometry(10, log_bottom + 8, width - 20, 30);
  }
  QPushButton* start = AddButton(description.start_name, QStringLiteral("开始"),
                                 QRect(width - 120, height - 46, 110, 36));
  connect(start, &QPushButton::clicked, this, &MemberTaskWindow::Start);
}

// Does nothing but log when WxSignedIn is not exactly 1. The pick is the combo box index at the
// moment of the click.
void MemberTaskWindow::Start() {
  if (main_.app().state.WxSignedIn != 1) return Log(description_.not_signed_in);
  auto* button = findChild<QPushButton*>(description_.start_name);
  TaskRun run = description_.build(*this, findChild<QComboBox*>("组合框1")->currentIndex());
  if (run.tasks.empty() && description_.no_task_text != nullptr)
    return Log(description_.no_task_text);
  run.thread_name = description_.thread_name;
  // The start button is re-enabled only by the run's finished callback.
  run.finished = WhenFinished([button] { button->setEnabled(true); });
  // One run at a time in every window: a second click while one runs would double the requests.
  if (Runner().Start(std::move(run))) button->setEnabled(false);
}

// On "×", only the invite window first brings the group page and its member view forward; all
// three then close as a task window does.
void MemberTaskWindow::OnCloseButton() {
  if (description_.shows_members_on_close) {
    main_.超级按钮_主导航_群组管理_被单击();
    main_.超级按钮_群_群成员_被单击();
  }
  TaskWindow::OnCloseButton();
}

}  // namespace ui
