#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <algorithm>

#include "support/fake_wechat_send.h"
#include "support/web_test_fixture.h"
#include "ui/bulk_send_window.h"
#include "ui/main_window.h"
#include "ui/member_task_windows.h"
#include "ui/qt_window_port.h"
#include "ui_test_support.h"
#include "webclient/send_message.h"
#include "webclient/web_client.h"

namespace {

namespace fake = testing_support::fake_send;
using testing_support::ScriptedReply;

struct PortHolder {
  ui::QtWindowPort qt_port;
};

class TaskWindowsUiTest : public ::testing::Test,
                          protected PortHolder,
                          protected testing_support::WebTestFixture {
 protected:
  TaskWindowsUiTest() : WebTestFixture(&qt_port) {
    window_ = std::make_unique<ui::MainWindow>(app(), client_);
    qt_port.SetRoot(window_.get());
    window_->show();
    SignIn();
    webclient::PrepareSendMessageTemplate(client_);
    for (const char* user : {"@a", "@b"})
      app().tables.超级列表框_好友_列表_名单.AppendRow({"1", user, "", "", "", "", "", user, "1"});
  }
  ~TaskWindowsUiTest() override {
    app().threads.StopAll(std::chrono::seconds(5));
    window_.reset();
  }
  template <class T>
  static T* In(QWidget* window, const char* name) {
    return window->findChild<T*>(QString::fromUtf8(name));
  }

  webclient::WebClient client_{app(), rules};
  std::unique_ptr<ui::MainWindow> window_;
};

TEST_F(TaskWindowsUiTest, FriendBulkSendRunsToTheEndAndEmptiesItsText) {
  fake::ScriptAll(server);
  auto* send = new ui::BulkSendWindow(*window_, ui::FriendBulkSend());
  send->show();
  In<QPlainTextEdit>(send, "编辑框_发送内容")->setPlainText("你好");
  In<QLineEdit>(send, "编辑框1")->setText("0");
  auto* start = In<QPushButton>(send, "超级按钮_开始发送");
  start->click();
  EXPECT_EQ(start->text(), "停止");
  EXPECT_FALSE(In<QLineEdit>(send, "编辑框1")->isEnabled());
  const auto log = [&] { return In<QPlainTextEdit>(send, "编辑框_发送日志")->toPlainText(); };
  ASSERT_TRUE(ui_test::PumpUntil([&] { return log().contains("共计发送了：2 位好友"); }))
      << log().toStdString();
  ASSERT_TRUE(
      ui_test::PumpUntil([&] { return start->text() == "开始发送" && start->isEnabled(); }));
  EXPECT_TRUE(In<QLineEdit>(send, "编辑框1")->isEnabled());
  EXPECT_TRUE(In<QPlainTextEdit>(send, "编辑框_发送内容")->toPlainText().isEmpty());
  EXPECT_TRUE(log().contains("发送：@a成功！内容为：你好\n发送：@b成功！内容为：你好\n"));
  EXPECT_EQ(server.RequestsTo(fake::kSendMsgPath).size(), 2u);

  In<QComboBox>(send, "组合框_发送方式")->setCurrentIndex(1);
  In<QComboBox>(send, "组合框_发送类型")->setCurrentIndex(1);
  EXPECT_EQ(In<QComboBox>(send, "组合框_发送方式")->currentText(), "固定");
  EXPECT_FALSE(In<QComboBox>(send, "组合框_发送方式")->isEnabled());
  send->CloseNow();
}

TEST_F(TaskWindowsUiTest, CloseEndsAHangingRequestAtOnce) {
  ScriptedReply hang;
  hang.hang = true;
  server.Reply(fake::kUpdateChatRoomPath, hang);
  QPointer<ui::MemberTaskWindow> invite = new ui::MemberTaskWindow(*window_, ui::InviteToGroup());
  invite->show();
  EXPECT_EQ(invite->windowTitle(), QStringLiteral("邀请入群"));
  EXPECT_EQ(In<QLabel>(invite, "标签1")->text(), QStringLiteral("添加成员"));
  In<QComboBox>(invite, "组合框1")->setCurrentIndex(2);
  auto* start = In<QPushButton>(invite, "超级按钮3");
  start->click();
  EXPECT_FALSE(start->isEnabled()) << "one run at a time";
  ASSERT_TRUE(server.WaitForRequests(1));

  In<QPushButton>(invite, "超级按钮2")->click();
  const auto names = app().threads.RunningNames();
  EXPECT_EQ(std::count(names.begin(), names.end(), "InviteFriendsToSelectedGroup"), 0)
      << "the worker is gone before the window";
  EXPECT_TRUE(ui_test::PumpUntil([&] { return invite.isNull(); }, 1000));
}

}  // namespace
