/*
 * Tests for ui::QtWindowPort, which takes writes addressed by base::Controls names and applies
 * them to the same-named children of the root it is given. The fixture builds a root holding a
 * label, a log, a button and a timer. Each test then checks one behaviour: writes from a worker
 * thread reach those widgets, text is shown as plain text, a name with no widget is handled, the
 * flash ends white, and bursts keep the last value while keeping every log line.
 */
#include "ui/qt_window_port.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <thread>

#include "outside_text_check.h"
#include "support/temp_folder.h"
#include "ui_test_support.h"

namespace {

// Each child's object name matches the base::Controls entry the tests pass to the port, and
// SetRoot is called only after all four children exist under root_.
class QtWindowPortTest : public ::testing::Test {
 protected:
  QtWindowPortTest() {
    label_ = new QLabel(&root_);
    label_->setObjectName("标签_提示");
    log_ = new QPlainTextEdit(&root_);
    log_->setObjectName("编辑框_群组日志");
    button_ = new QPushButton(&root_);
    button_->setObjectName("超级按钮_登录");
    timer_ = new QTimer(&root_);
    timer_->setObjectName("时钟_群定时");
    port_.SetRoot(&root_);
  }
  // Reads the WindowText palette role, the colour that SetTextColour and Flash are checked
  // against.
  QColor TextColour() const { return label_->palette().color(QPalette::WindowText); }

  QWidget root_;
  QLabel* label_;
  QPlainTextEdit* log_;
  QPushButton* button_;
  QTimer* timer_;
  ui::QtWindowPort port_;
};

// All writes run on a worker thread and are checked only after join, once the test is back on the
// window thread.
TEST_F(QtWindowPortTest, CallsFromAWorkerReachTheNamedControls) {
  std::thread([&] {
    EXPECT_FALSE(port_.IsWindowThread());
    port_.SetText(base::Controls::标签_提示, "数据库连接失败！");
    port_.AppendLine(base::Controls::编辑框_群组日志, "第一行");
    port_.AppendLine(base::Controls::编辑框_群组日志, "第二行");
    port_.SetText(base::Controls::超级按钮_登录, "退出微信");
    port_.SetHint(base::Controls::超级按钮_登录, "提示");
    port_.SetEnabled(base::Controls::超级按钮_登录, false);
    port_.SetTimerPeriod(base::Controls::时钟_群定时, 20000);
    port_.SetButtonColours(base::Controls::超级按钮_登录, {{0, 224, 128}, {1, 2, 3}, {4, 5, 6}});
  }).join();
  EXPECT_TRUE(port_.IsWindowThread());
  // This is read back before any events are pumped, so the port itself returns the colours last
  // set, without waiting for the widgets.
  EXPECT_EQ(port_.GetButtonColours(base::Controls::超级按钮_登录).normal, (base::Rgb{0, 224, 128}));
  // Pumping until the timer is active gives the queued writes time to reach the widgets before the
  // checks below.
  ui_test::PumpUntil([&] { return timer_->isActive(); });
  EXPECT_EQ(label_->text(), QStringLiteral("数据库连接失败！"));
  EXPECT_EQ(log_->toPlainText(), QStringLiteral("第一行\n第二行"));
  EXPECT_EQ(button_->text(), QStringLiteral("退出微信"));
  EXPECT_EQ(button_->toolTip(), QStringLiteral("提示"));
  EXPECT_FALSE(button_->isEnabled());
  EXPECT_EQ(timer_->interval(), 20000);
  // A period of 0 stops the timer, so pumping waits until it is inactive.
  port_.SetTimerPeriod(base::Controls::时钟_群定时, 0);
  ui_test::PumpUntil([&] { return !timer_->isActive(); });
  EXPECT_FALSE(timer_->isActive());
}

// Workers write names and forum text into labels, hints and the message box: each shows them as
// written, and the file an image element in them names is never opened.
TEST_F(QtWindowPortTest, TextsFromWorkersAreShownAsWrittenAndOpenNoFile) {
  testing_support::TempFolder folder;
  ui_test::FileOpenWatch picture(folder.path() / "picture.png");
  ASSERT_TRUE(picture.Watching());
  const QString name = picture.Markup();
  std::thread([&] {
    port_.SetText(base::Controls::标签_提示, name.toStdString());
    port_.SetHint(base::Controls::超级按钮_登录, name.toStdString());
    port_.ShowMessageBox("友情提示", name.toStdString());
  }).join();
  QMessageBox* box = nullptr;
  ASSERT_TRUE(
      ui_test::PumpUntil([&] { return (box = root_.findChild<QMessageBox*>()) != nullptr; }));
  // Waits until the port holds no queued writes, so the label and hint are set before they are
  // compared.
  ui_test::PumpUntil([&] { return port_.PendingWrites() == 0; });

  EXPECT_EQ(label_->text(), name);
  EXPECT_EQ(label_->textFormat(), Qt::PlainText);
  EXPECT_EQ(ui_test::ShownToolTip(button_->toolTip()), name);
  EXPECT_EQ(box->text(), name);
  EXPECT_EQ(box->textFormat(), Qt::PlainText);
  (void)label_->grab();
  (void)box->grab();
  // The grabs above render the label and the box, so an image element read as markup would have
  // loaded the watched file by this point.
  EXPECT_FALSE(picture.Opened());
  delete box;
}

// Messages the port logs while a test runs; they still reach the error output, where a death
// test looks for the reason of the death.
QStringList logged;
void KeepMessage(QtMsgType, const QMessageLogContext&, const QString& message) {
  logged << message;
  std::fprintf(stderr, "%s\n", qUtf8Printable(message));
}

// A name the window lacks is a fault of the program, so a debug build stops at it; a release
// build says so in the log and carries out the other writes.
TEST_F(QtWindowPortTest, AControlTheWindowLacksStopsADebugBuildAndIsLoggedInARelease) {
  // The threadsafe style re-runs the test binary for the death statement, which gtest advises when
  // other threads, such as Qt's, exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  logged.clear();
  // The handler is swapped in only around the death statement and then restored, so logged holds
  // that statement's messages alone.
  const QtMessageHandler before = qInstallMessageHandler(KeepMessage);
  // The banner is not below this root.
  EXPECT_DEBUG_DEATH(
      {
        port_.SetText(base::Controls::标签_帐户提示, "横幅");
        port_.SetText(base::Controls::标签_提示, "状态");
        ui_test::PumpUntil([&] { return port_.PendingWrites() == 0; });
      },
      "标签_帐户提示");
  qInstallMessageHandler(before);
#ifdef NDEBUG
  // In a release build the statement runs in-process, so the second write lands and exactly one
  // message names the missing control.
  EXPECT_EQ(label_->text(), QStringLiteral("状态"));
  ASSERT_EQ(logged.size(), 1) << logged.join('\n').toStdString();
  EXPECT_TRUE(logged.front().contains(QStringLiteral("标签_帐户提示")));
#endif
}

TEST_F(QtWindowPortTest, FlashAlternatesAndEndsWhite) {
  // Starting from black lets the orange phase and the final white be told apart.
  port_.SetTextColour(base::Controls::标签_提示, {0, 0, 0});
  ui_test::PumpUntil([&] { return TextColour() == QColor(0, 0, 0); });
  port_.Flash(base::Controls::标签_提示);
  bool saw_orange = false;
  // The always-false predicate just samples the colour on each pass for the full 800 ms, by which
  // time the flash must be over.
  ui_test::PumpUntil(
      [&] {
        saw_orange = saw_orange || TextColour() == QColor(255, 128, 0);
        return false;
      },
      800);
  EXPECT_TRUE(saw_orange);
  EXPECT_EQ(TextColour(), QColor(255, 255, 255));
}

TEST_F(QtWindowPortTest, AWorkerBurstKeepsTheLastValueAndEveryLogLine) {
  constexpr int kWrites = 20000;
  std::thread([&] {
    for (int i = 0; i < kWrites; ++i) {
      port_.SetText(base::Controls::标签_提示, "第" + std::to_string(i) + "条");
      port_.SetButtonColours(base::Controls::超级按钮_登录,
                             {{static_cast<std::uint8_t>(i % 200), 0, 0}, {}, {}});
      port_.SetHint(base::Controls::超级按钮_登录, std::to_string(i));
      port_.AppendLine(base::Controls::编辑框_群组日志, std::to_string(i));
    }
  }).join();
  // However long the burst, what waits is one entry per control.
  EXPECT_LE(port_.PendingWrites(), 3u);

  // After the queue drains, processEvents runs any events still posted, so the last tooltip and
  // style reach the button.
  ASSERT_TRUE(ui_test::PumpUntil([&] { return port_.PendingWrites() == 0; }));
  QCoreApplication::processEvents();
  const int last = kWrites - 1;
  EXPECT_EQ(label_->text(), QString::fromStdString("第" + std::to_string(last) + "条"));
  EXPECT_EQ(button_->toolTip(), QString::number(last));
  // The last write's red value is 19999 % 200 = 199, so the style must contain "rgb(199,0,0)".
  EXPECT_TRUE(button_->styleSheet().contains(QStringLiteral("rgb(%1,0,0)").arg(last % 200)));
  const QStringList lines = log_->toPlainText().split('\n');
  // The log keeps all 20000 lines in order, unlike the label, hint and colours, of which only the
  // last value survives.
  ASSERT_EQ(lines.size(), kWrites);
  for (int i = 0; i < kWrites; ++i) ASSERT_EQ(lines[i], QString::number(i));
}

TEST_F(QtWindowPortTest, ANewTextReplacesTheLinesAppendedBeforeIt) {
  port_.AppendLine(base::Controls::编辑框_群组日志, "旧行");
  // Even while these writes are all still queued, this text drops the line appended before it, so
  // the log ends as "操作日志\n新行".
  port_.SetText(base::Controls::编辑框_群组日志, "操作日志");
  port_.AppendLine(base::Controls::编辑框_群组日志, "新行");
  ui_test::PumpUntil([&] { return port_.PendingWrites() == 0; });
  EXPECT_EQ(log_->toPlainText(), QStringLiteral("操作日志\n新行"));
}

}  // namespace
