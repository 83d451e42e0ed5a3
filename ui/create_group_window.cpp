/*
 * Builds the "创建群聊" dialog and creates the group off the window thread. Create checks sign-in and
 * the name, then starts runner_ with one task whose action calls CreateNamedGroup with the checked
 * friends. The finished callback posts Created through outlet_. Created re-enables the button and,
 * on success, opens group management and closes the window.
 */
#include "ui/create_group_window.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "base/app_state.h"
#include "ui/core/group_creation.h"
#include "ui/core/task_rules.h"
#include "ui/main_window.h"
#include "ui/window_outlet.h"

namespace ui {

CreateGroupWindow::CreateGroupWindow(MainWindow& main)
    : FramelessWindow(&main, QSize(350, 180)),
      main_(main),
      outlet_(std::make_shared<WindowOutlet>(this)),
      runner_(main.app(), [](const std::string&) {}) {
  setObjectName("CreateGroupWindow");
  setWindowTitle(QStringLiteral("创建群聊"));
  setAttribute(Qt::WA_DeleteOnClose);
  AddTitleRow("标签3", QStringLiteral("创建群聊"), "超级按钮3");

  auto* label = new QLabel(QStringLiteral("群名字"), this);
  label->setObjectName("标签1");
  label->setGeometry(20, 50, 50, 30);
  auto* name = new QLineEdit(this);
  name->setObjectName("编辑框1");
  name->setGeometry(75, 50, 255, 30);

  auto* clear = new QPushButton(QStringLiteral("清空"), this);
  clear->setObjectName("超级按钮1");
  clear->setGeometry(75, 92, 110, 34);
  connect(clear, &QPushButton::clicked, name, &QLineEdit::clear);
  auto* create = new QPushButton(QStringLiteral("创建"), this);
  create->setObjectName("超级按钮2");
  create->setGeometry(220, 92, 110, 34);
  connect(create, &QPushButton::clicked, this, &CreateGroupWindow::Create);

  auto* tips = new QLabel(QStringLiteral("小贴士：请在好友列表中勾选要操作的好友"), this);
  tips->setObjectName("标签2");
  tips->setGeometry(20, 140, 320, 28);
}

// The finished callback reaches this window only through outlet_, so the outlet is closed here
// before the runner is aborted.
CreateGroupWindow::~CreateGroupWindow() {
  outlet_->Close();
  runner_.Abort();
}

void CreateGroupWindow::Create() {
  auto* tips = findChild<QLabel*>("标签2");
  if (main_.app().state.WxSignedIn != 1)
    return tips->setText(QStringLiteral("小贴士：我的好基友，忘记登录了吧"));
  const std::string name = findChild<QLineEdit*>("编辑框1")->text().toStdString();
  if (name.empty()) return tips->setText(QStringLiteral("小贴士：您还没有给群取个响亮的名字哦"));

  // The request runs off the window thread; its result comes back as the one task's line.
  auto group = std::make_shared<std::string>();
  TaskRun run;
  run.thread_name = "CreateGroupChatFromCheckedFriends";
  run.tasks = {Task{.name = name}};
  // Members are read on the window thread before the worker starts and copied into the action.
  const std::vector<std::string> members =
      CheckedFriendsForGroup(main_.app().tables.超级列表框_好友_列表_名单);
  run.action = [client = main_.client(), members, group](const Task& task) mutable {
    *group = CreateNamedGroup(client, task.name, members);
    return TaskOutcome{};
  };
  run.finished = [outlet = outlet_, group, this] {
    outlet->Post([this, group] { Created(*group); });
  };
  auto* button = findChild<QPushButton*>("超级按钮2");
  // When Start returns false the button stays enabled, so the user can try again.
  if (runner_.Start(std::move(run))) button->setEnabled(false);
}

void CreateGroupWindow::Created(const std::string& group) {
  findChild<QPushButton*>("超级按钮2")->setEnabled(true);
  if (group.empty()) return;  // the status line tells the failure; the window stays
  main_.超级按钮_主导航_群组管理_被单击();
  CloseNow();
}

void CreateGroupWindow::OnCloseButton() {
  runner_.Abort();
  CloseNow();
}

}  // namespace ui
