/*
 * Drives the bulk-send and member-task windows of a signed-in main window against a scripted fake
 * service, and checks button states, log lines and the requests the service recorded.
 * TaskWindowsUiTest builds the main window on the fixture's window port, signs in, prepares the
 * send template and puts two friends in the friend table. BulkSendUiTest adds two more friends,
 * opens its own BulkSendWindow and can script a reply for each receiver. Each test clicks start,
 * pumps window events until the log or the button shows the run ended, then counts the sends the
 * server recorded. Teardown releases hung replies, closes the send window, stops the worker
 * threads and only then destroys the main window.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>

#include "support/fake_wechat_send.h"
#include "support/web_test_fixture.h"
#include "ui/bulk_send_window.h"
#include "ui/main_window.h"
#include "ui/member_task_windows.h"
#include "ui/qt_window_port.h"
#include "ui_test_support.h"
#include "webclient/send_message.h"
#include "webclient/session_scope.h"
#include "webclient/sign_out.h"
#include "webclient/web_client.h"

namespace {

namespace fake = testing_support::fake_send;
using testing_support::RecordedRequest;
using testing_support::ScriptedReply;

// Listed as a base before WebTestFixture, so the port is built before the fixture that is given
// its address and destroyed after it.
struct PortHolder {
  ui::QtWindowPort qt_port;
};

class TaskWindowsUiTest : public ::testing::Test,
                          protected PortHolder,
                          protected testing_support::WebTestFixture {
 protected:
  // qt_port already exists here because bases are built in declaration order. The two friends, @a
  // and @b, carry their user name in both the second and the eighth cell, and the send tests
  // expect exactly these receivers in this order.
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
    // Worker threads are stopped, waiting up to five seconds, before the window they write into is
    // destroyed.
    app().threads.StopAll(std::chrono::seconds(5));
    window_.reset();
  }
  template <class T>
  static T* In(QWidget* window, const char* name) {
    // Looks up a child by its object name as it stands in the window; gives null when no child of
    // type T has that name.
    return window->findChild<T*>(QString::fromUtf8(name));
  }

  // Declared after the bases, so app() and rules from the fixture exist when it is built.
  webclient::WebClient client_{app(), rules};
  std::unique_ptr<ui::MainWindow> window_;
};

// One run with a zero interval to both friends: the button reads 停止 and the interval box is locked
// while the run lasts, and afterwards the closing count, the emptied text box and two send
// requests show that it finished.
TEST_F(TaskWindowsUiTest, FriendBulkSendRunsToTheEndAndEmptiesItsText) {
  // Scripts every path of the fake service with its default reply, which the log expectations
  // below read as two confirmed sends.
  fake::ScriptAll(server);
  auto* send = new ui::BulkSendWindow(*window_, ui::FriendBulkSend());
  send->show();
  In<QPlainTextEdit>(send, "编辑框_发送内容")->setPlainText("你好");
  In<QLineEdit>(send, "编辑框1")->setText("0");
  auto* start = In<QPushButton>(send, "超级按钮_开始发送");
  start->click();
  // The label has already changed when click() returns, before any event is pumped.
  EXPECT_EQ(start->text(), "停止");
  EXPECT_FALSE(In<QLineEdit>(send, "编辑框1")->isEnabled());
  const auto log = [&] { return In<QPlainTextEdit>(send, "编辑框_发送日志")->toPlainText(); };
  // The sends run off the window thread, so events are pumped until the closing count appears; if
  // the wait runs out, the whole log is printed.
  ASSERT_TRUE(ui_test::PumpUntil([&] { return log().contains("共计发送了：2 位好友"); }))
      << log().toStdString();
  // Seeing the closing line does not yet mean the button is back, hence a second wait for its
  // label and enabled state.
  ASSERT_TRUE(
      ui_test::PumpUntil([&] { return start->text() == "开始发送" && start->isEnabled(); }));
  EXPECT_TRUE(In<QLineEdit>(send, "编辑框1")->isEnabled());
  EXPECT_TRUE(In<QPlainTextEdit>(send, "编辑框_发送内容")->toPlainText().isEmpty());
  EXPECT_TRUE(log().contains("发送：@a成功！内容为：你好\n发送：@b成功！内容为：你好\n"));
  EXPECT_EQ(server.RequestsTo(fake::kSendMsgPath).size(), 2u);

  // After the run, setting 组合框_发送类型 to its second item sets 组合框_发送方式 to 固定 and disables it,
  // whatever had been chosen in it.
  In<QComboBox>(send, "组合框_发送方式")->setCurrentIndex(1);
  In<QComboBox>(send, "组合框_发送类型")->setCurrentIndex(1);
  EXPECT_EQ(In<QComboBox>(send, "组合框_发送方式")->currentText(), "固定");
  EXPECT_FALSE(In<QComboBox>(send, "组合框_发送方式")->isEnabled());
  send->CloseNow();
}

// The friend bulk send through its window, to four friends against the fake service.
class BulkSendUiTest : public TaskWindowsUiTest {
 protected:
  // Four friends, @a to @d, with every service path scripted, and a window opened for the first
  // case.
  BulkSendUiTest() {
    for (const char* user : {"@c", "@d"})
      app().tables.超级列表框_好友_列表_名单.AppendRow({"1", user, "", "", "", "", "", user, "1"});
    fake::ScriptAll(server);
    Open();
  }
  ~BulkSendUiTest() override {
    // Hung replies are released first, so a worker blocked on one can finish before the window
    // closes and the base destructor stops the threads.
    server.ReleaseHangs();
    if (send_) send_->CloseNow();
  }
  // A window of its own, which knows nothing of the pauses of the one before.
  void Open() {
    // Closing the old window first keeps a single BulkSendWindow alive at a time.
    if (send_) send_->CloseNow();
    send_ = new ui::BulkSendWindow(*window_, ui::FriendBulkSend());
    send_->show();
  }
  // Each receiver's reply to webwxsendmsg: confirmed unless `replies` names him.
  void ReplyBy(std::map<std::string, ScriptedReply> replies) {
    // Replaces the send handler. The map is copied into the lambda, which runs once per request. A
    // body that does not parse as a JSON object maps to the empty name, and any name missing from
    // the map is confirmed with SendMsgText(0).
    server.Handle(fake::kSendMsgPath, [replies](const RecordedRequest& request) {
      const auto body = nlohmann::json::parse(request.body, nullptr, false);
      const std::string to = body.is_object() ? body["Msg"].value("ToUserName", "") : "";
      const auto found = replies.find(to);
      return found != replies.end() ? found->second : ScriptedReply{.body = fake::SendMsgText(0)};
    });
  }
  QString Log() const { return In<QPlainTextEdit>(send_, "编辑框_发送日志")->toPlainText(); }
  QPushButton* Start() const { return In<QPushButton>(send_, "超级按钮_开始发送"); }
  QLineEdit* Interval() const { return In<QLineEdit>(send_, "编辑框1"); }
  // The window is back: the run has ended and the start button can be clicked again.
  bool Idle() const { return Start()->text() == "开始发送" && Start()->isEnabled(); }
  std::size_t Sends() const { return server.RequestsTo(fake::kSendMsgPath).size(); }
  // The contents of every text sent, in order.
  std::vector<std::string> SentTexts() const {
    std::vector<std::string> texts;
    for (const RecordedRequest& request : server.RequestsTo(fake::kSendMsgPath))
      texts.push_back(nlohmann::json::parse(request.body)["Msg"]["Content"]);
    return texts;
  }

  // QPointer becomes null when the window deletes itself, so Open and the destructor never close a
  // window that is already gone.
  QPointer<ui::BulkSendWindow> send_;
};

// The closing line counts the sends the service confirmed (those logged 成功！): refused ones
// are no sends, and a run ended by 停止 or by the sign-out says how many went out.
TEST_F(BulkSendUiTest, ClosingLineCountsTheSendsTheServiceConfirmed) {
  enum class End { kToTheEnd, kStopDuringTheFirst, kSignOutInThePause };
  struct Case {
    const char* what;
    std::map<std::string, ScriptedReply> replies;
    const char* interval;
    End end;
    std::size_t sends;
    const char* closing;
  };
  // A refusal through a nonzero Ret in an ordinary reply, a failure through an HTTP status, and a
  // confirmed reply held back until the hangs are released.
  const ScriptedReply refused{.body = fake::SendMsgText(1205)};
  const ScriptedReply failed{.status = 500, .body = "busy"};
  const ScriptedReply held{.body = fake::SendMsgText(0), .hang = true};
  // Example, second case: all four requests reach the service, but @b and @d are refused, so the
  // closing line counts 4 − 2 = 2.
  const Case cases[] = {
      {"all confirmed", {}, "0", End::kToTheEnd, 4, "共计发送了：4 位好友"},
      {"Ret 1205 and an HTTP 500 refuse two",
       {{"@b", refused}, {"@d", failed}},
       "0",
       End::kToTheEnd,
       4,
       "共计发送了：2 位好友"},
      {"stopped during the first send",
       {{"@a", held}},
       "0",
       End::kStopDuringTheFirst,
       1,
       "共计发送了：1 位好友"},
      {"signed out in the pause after the first send",
       {},
       "600000",
       End::kSignOutInThePause,
       1,
       "共计发送了：1 位好友"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case signs in and prepares the template again, because the last case signs out.
    // Clearing the requests makes Sends() count only this case.
    SignIn();
    webclient::PrepareSendMessageTemplate(client_);
    server.ClearRequests();
    ReplyBy(c.replies);
    // A new window per case, opened after ReplyBy, so the handler is in place before the first
    // send.
    Open();
    In<QPlainTextEdit>(send_, "编辑框_发送内容")->setPlainText("你好");
    Interval()->setText(c.interval);
    Start()->click();
    ASSERT_EQ(Start()->text(), "停止");
    switch (c.end) {
      case End::kToTheEnd:
        break;
      case End::kStopDuringTheFirst:
        // Waits until @a's held request has reached the service, stops, then releases the request:
        // the stopped run still ends with that one confirmed send.
        ASSERT_TRUE(server.WaitForRequests(1));
        Start()->click();
        server.ReleaseHangs();
        break;
      case End::kSignOutInThePause:
        // With a 600000 ms interval the run sits in its pause after @a, and signing out there ends
        // it after one send.
        ASSERT_TRUE(ui_test::PumpUntil([&] { return Log().contains("发送：@a成功！"); }));
        webclient::SignOutWeChat(client_);
        break;
    }
    ASSERT_TRUE(ui_test::PumpUntil([&] { return Idle(); })) << Log().toStdString();
    EXPECT_EQ(Sends(), c.sends);
    // The closing line is the last line of the log; in the sign-out case the line before it must
    // start with the session-ended text.
    const QStringList lines = Log().split('\n');
    EXPECT_TRUE(lines.back().startsWith("所有群发任务完成！")) << Log().toStdString();
    EXPECT_TRUE(lines.back().contains(QString::fromUtf8(c.closing))) << lines.back().toStdString();
    if (c.end == End::kSignOutInThePause)
      EXPECT_TRUE(lines.at(lines.size() - 2)
                      .startsWith(QString::fromUtf8(webclient::kSessionEndedText.data(),
                                                    webclient::kSessionEndedText.size())));
  }
}

// The interval is a plain number of milliseconds, blanks around it allowed; anything else is
// refused before the run, with the focus on the box, and sends nothing.
TEST_F(BulkSendUiTest, IntervalThatIsNoNumberIsRefusedBeforeTheRun) {
  struct Case {
    const char* interval;
    bool refused;
  };
  // Full-width digits, a unit suffix and an empty box are refused, while a leading blank is
  // accepted. The accepted case comes last, so the window is idle for every refused case.
  const Case cases[] = {{"１０００", true}, {"1000ms", true}, {"", true}, {" 1000", false}};
  In<QPlainTextEdit>(send_, "编辑框_发送内容")->setPlainText("你好");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.interval);
    // Focus starts on the start button, so the focus check below proves that the refusal moved it
    // to the interval box.
    Start()->setFocus();
    Interval()->setText(QString::fromUtf8(c.interval));
    Start()->click();
    // The accepted case starts a run that creates four tasks and is stopped at once.
    if (!c.refused) {
      EXPECT_EQ(Start()->text(), "停止");
      EXPECT_TRUE(Log().contains("共计创建了：4 条发送任务"));
      Start()->click();
      ASSERT_TRUE(ui_test::PumpUntil([&] { return Idle(); }));
      continue;
    }
    QMessageBox* warning = nullptr;
    // The warning is found by pumping events until it exists; deleting it closes it without any
    // click.
    ASSERT_TRUE(ui_test::PumpUntil([&] { return (warning = send_->findChild<QMessageBox*>()); }));
    EXPECT_EQ(warning->text(), QStringLiteral("发送间隔请填写数字（毫秒），如 1000"));
    delete warning;
    EXPECT_EQ(send_->focusWidget(), Interval());
    EXPECT_TRUE(Idle());
    EXPECT_TRUE(Interval()->isEnabled());
    EXPECT_FALSE(Log().contains("开始创建群发任务"));
  }
  // Only the accepted run, stopped right away, may have let its first send out; refused cases send
  // nothing.
  EXPECT_LE(Sends(), 1u);
}

// 停止 in a long pause gives the window back at once; the next run's first send still waits for
// the rest of the pause since the last send, so stopping and starting again sends no burst.
TEST_F(BulkSendUiTest, StopEndsTheLongPauseAndTheNextRunWaitsForItsRest) {
  In<QPlainTextEdit>(send_, "编辑框_发送内容")->setPlainText("你好");
  // Ten minutes, far longer than any wait in this test.
  Interval()->setText("600000");
  Start()->click();
  ASSERT_TRUE(ui_test::PumpUntil([&] { return Log().contains("发送：@a成功！"); }));
  // 停止 while the run sits in the pause after @a.
  Start()->click();
  // Far below the ten minutes of the pause.
  ASSERT_TRUE(ui_test::PumpUntil([&] { return Idle(); }));
  EXPECT_TRUE(Log().split('\n').back().contains("共计发送了：1 位好友")) << Log().toStdString();
  EXPECT_TRUE(Interval()->isEnabled());

  // The new run's first send must wait out the rest of the ten minutes, so no second request may
  // arrive within 1.5 seconds.
  Start()->click();
  EXPECT_EQ(Start()->text(), "停止");
  EXPECT_FALSE(server.WaitForRequests(2, std::chrono::milliseconds(1500)))
      << "the first send of the new run went out at once";
  Start()->click();
  ASSERT_TRUE(ui_test::PumpUntil([&] { return Idle(); }));
  // Stopped during that wait, the second run counts 0 sends, and the service still holds a single
  // request.
  EXPECT_TRUE(Log().split('\n').back().contains("共计发送了：0 位好友")) << Log().toStdString();
  EXPECT_EQ(Sends(), 1u);
}

// The text goes out as typed: no-break spaces stay, the editor's paragraph and line separators
// become line breaks.
TEST_F(BulkSendUiTest, TextIsSentAsTyped) {
  const QString typed = QStringLiteral("价格\u00A0\u00A0100元\u2028起\n欢迎");
  In<QPlainTextEdit>(send_, "编辑框_发送内容")->setPlainText(typed);
  Interval()->setText("0");
  Start()->click();
  ASSERT_TRUE(ui_test::PumpUntil([&] { return Idle(); }));
  const std::string sent = "价格\u00A0\u00A0100元\n起\n欢迎";
  // Every one of the four friends receives the same converted text.
  EXPECT_EQ(SentTexts(), std::vector<std::string>(4, sent));
}

// The invite window's update-chat-room request never returns. Clicking 超级按钮2 must end the worker
// right away, and the window must be gone within one second.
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
  // While its run lasts, the start button stays disabled.
  EXPECT_FALSE(start->isEnabled()) << "one run at a time";
  ASSERT_TRUE(server.WaitForRequests(1));

  In<QPushButton>(invite, "超级按钮2")->click();
  // Read right after the click, with no events pumped: the worker's name must already be missing
  // from the running threads.
  const auto names = app().threads.RunningNames();
  EXPECT_EQ(std::count(names.begin(), names.end(), "InviteFriendsToSelectedGroup"), 0)
      << "the worker is gone before the window";
  EXPECT_TRUE(ui_test::PumpUntil([&] { return invite.isNull(); }, 1000));
}

}  // namespace
