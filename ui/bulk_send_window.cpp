/*
 * Runs a bulk send from one window shared by friends and groups. The BulkSendDescription supplies
 * everything that differs between them. StartOrStop reads the widgets, builds tasks from the
 * described main-window list and hands them to Runner; Finish, called when the run ends, restores
 * the controls. Widgets are found again by object name, so the names in the constructor and in the
 * methods must match.
 */
#include "ui/bulk_send_window.h"

#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>

#include "base/app_state.h"
#include "base/time_util.h"
#include "ui/core/task_rules.h"
#include "ui/emoji_picker_window.h"
#include "ui/main_window.h"
#include "ui/text_box.h"
#include "ui/window_parts.h"

namespace ui {
namespace {

// This text doubles as the state test: a start button showing anything else means a run is under
// way.
constexpr char kStart[] = "开始发送";

std::string Text(QWidget* box) { return TextOfBox(box).toStdString(); }

}  // namespace

// Function-local statics live for the whole program, so the reference kept in description_ never
// dangles. Fields follow the struct order: friends use name column 1 and user column 7, clear the
// text at the end, and reach friends only.
const BulkSendDescription& FriendBulkSend() {
  static const BulkSendDescription description{"FriendBulkSendWindow",
                                               QStringLiteral("好友-批量群发"),
                                               {"发送所有好友", "发送勾选好友"},
                                               "超级列表框_好友_列表_名单",
                                               1,
                                               7,
                                               "没有符合规则的好友，请保持筛选列表不能为空...\r\n",
                                               true,
                                               "RunFriendBulkSend",
                                               true};
  return description;
}

const BulkSendDescription& GroupBulkSend() {
  static const BulkSendDescription description{"GroupBulkSendWindow",
                                               QStringLiteral("群组-批量群发"),
                                               {"发送所有群", "发送勾选群"},
                                               "超级列表框_群列表",
                                               1,
                                               3,
                                               "没有符合规则的群，请保持筛选列表不能为空...\r\n",
                                               false,
                                               "RunGroupBulkSend",
                                               false};
  return description;
}

BulkSendWindow::BulkSendWindow(MainWindow& main, const BulkSendDescription& description)
    : TaskWindow(main, QSize(590, 500), description.object_name, description.title),
      description_(description) {
  AddTitleRow("标签1", description.title, "超级按钮2");
  AddLog("编辑框_发送日志", QStringLiteral("批量发送日志\n"), QRect(10, 34, 570, 200));
  AddCombo("组合框1", description.recipients, QRect(10, 244, 180, 28));
  QComboBox* type = AddCombo("组合框_发送类型", {"文本内容", "图片内容"}, QRect(200, 244, 120, 28));
  AddCombo("组合框_发送方式", {"固定", "随机"}, QRect(330, 244, 100, 28));
  connect(type, &QComboBox::currentIndexChanged, this, &BulkSendWindow::OnSendTypeChosen);

  auto* file = new QLineEdit(this);
  file->setObjectName("编辑框_文件地址");
  file->setGeometry(10, 282, 480, 28);
  QPushButton* browse = AddButton("超级按钮_浏览", QStringLiteral("浏览"), QRect(500, 282, 80, 28));
  connect(browse, &QPushButton::clicked, this, [this, file] {
    const QString name = QFileDialog::getOpenFileName(this);
    if (!name.isEmpty()) file->setText(name);
  });

  auto* text = new QPlainTextEdit(this);
  text->setObjectName("编辑框_发送内容");
  text->setGeometry(10, 320, 570, 120);
  // The filter sits on the viewport because that widget, not the edit itself, receives the mouse
  // presses.
  text->viewport()->installEventFilter(this);

  auto* label = new QLabel(QStringLiteral("发送间隔"), this);
  label->setObjectName("标签2");
  label->setGeometry(10, 455, 60, 30);
  auto* interval = new QLineEdit(QStringLiteral("100"), this);
  interval->setObjectName("编辑框1");
  interval->setGeometry(72, 455, 70, 30);
  auto* unit = new QLabel(QStringLiteral("毫秒/条"), this);
  unit->setObjectName("标签3");
  unit->setGeometry(148, 455, 60, 30);

  QPushButton* emoji =
      AddButton("超级按钮_插入表情", QStringLiteral("插入表情"), QRect(350, 452, 110, 36));
  connect(emoji, &QPushButton::clicked, this, [this] { EmojiPickerWindow::Open(main_.app()); });
  QPushButton* start = AddButton("超级按钮_开始发送", kStart, QRect(470, 452, 110, 36));
  connect(start, &QPushButton::clicked, this, &BulkSendWindow::StartOrStop);
}

// A left click in the content box closes any open emoji picker. The event is still passed on, so
// the click also places the cursor.
bool BulkSendWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
    EmojiPickerWindow::CloseOpen();
  return TaskWindow::eventFilter(watched, event);
}

// Choosing picture (index 1) forces 固定 and locks the mode. Switching back to text unlocks it and
// keeps 固定 until it is changed.
void BulkSendWindow::OnSendTypeChosen(int index) {
  auto* mode = findChild<QComboBox*>("组合框_发送方式");
  const bool picture = index == 1;
  if (picture) mode->setCurrentIndex(0);
  mode->setEnabled(!picture);
}

void BulkSendWindow::StartOrStop() {
  auto* button = findChild<QPushButton*>("超级按钮_开始发送");
  auto* interval = findChild<QLineEdit*>("编辑框1");
  // Stop path: the button is disabled until Finish enables it again, so no second run can start
  // while the worker is still busy.
  if (button->text() != kStart) {
    button->setText(kStart);
    Runner().Stop();
    Log("发送完成，手工停止！" + base::CurrentLogTime() + "\r\n");
    // Enabled again by the end of the run, once the worker has let go: at once in a pause,
    // after the send under way otherwise.
    button->setEnabled(false);
    return;
  }
  // An interval that is no number would be no pause: every friend back to back.
  const std::optional<std::int64_t> pause_ms = IntervalMilliseconds(Text(interval));
  if (!pause_ms) {
    interval->setFocus();
    ShowWarning(this, QString::fromUtf8(kIntervalNotANumber));
    return;
  }
  Log("开始创建群发任务，请稍候..." + base::CurrentLogTime() + "\r\n");
  // Index 0 means all rows and 1 means checked rows. Any other index, such as -1 from an empty
  // combo box, picks no rows, so no tasks are built.
  const int recipients = findChild<QComboBox*>("组合框1")->currentIndex();
  BulkSendChoice choice{.pick = recipients == 0   ? RowPick::kAll
                                : recipients == 1 ? RowPick::kChecked
                                                  : RowPick::kNone,
                        .friends_only = description_.friends_only,
                        .picture = findChild<QComboBox*>("组合框_发送类型")->currentIndex() == 1,
                        .random = findChild<QComboBox*>("组合框_发送方式")->currentIndex() == 1,
                        .text = Text(findChild<QWidget*>("编辑框_发送内容")),
                        .picture_path = Text(findChild<QWidget*>("编辑框_文件地址"))};
  TaskRun run;
  run.thread_name = description_.thread_name;
  run.tasks = BuildBulkSendTasks(*main_.app().tables.Find(description_.list),
                                 description_.name_column, description_.user_column, choice);
  // With no tasks nothing has been disabled yet and the button still shows 开始发送. Only the interval
  // box is enabled again.
  if (run.tasks.empty()) {
    Log(description_.nobody_text);
    interval->setEnabled(true);
    return;
  }
  Log("共计创建了：" + std::to_string(run.tasks.size()) + " 条发送任务..." +
      base::CurrentLogTime() + "\r\n");
  // The action owns the client value it captured at start. mutable lets RunBulkSendTask use it as
  // non-const on each task.
  run.action = [client = main_.client()](const Task& task) mutable {
    return RunBulkSendTask(client, task);
  };
  run.pause_ms = *pause_ms;
  run.tail_line = &BulkSendTailLine;
  run.tail_after_session_end = true;
  run.finished = WhenFinished([this] { Finish(); });
  // If the runner refuses the run, the button and interval are left as they were, ready for
  // another try.
  if (!Runner().Start(std::move(run))) return;
  button->setText(QStringLiteral("停止"));
  interval->setEnabled(false);
}

// Called for both a natural end and a manual stop, it re-enables the button that the stop path
// disabled. Friends also get their content box emptied.
void BulkSendWindow::Finish() {
  if (description_.empty_text_at_end) SetTextOfBox(findChild<QWidget*>("编辑框_发送内容"), {});
  auto* button = findChild<QPushButton*>("超级按钮_开始发送");
  button->setText(kStart);
  button->setEnabled(true);
  findChild<QLineEdit*>("编辑框1")->setEnabled(true);
}

}  // namespace ui
