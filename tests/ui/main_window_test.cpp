/*
 * Checks the main window built over a fake web fixture and a Qt window port. Open creates the
 * window with a tray check and a quit callback that only counts. It makes the window the port's
 * root and shows it, and helpers find controls by object name. Tests change program state through
 * app(): port texts and colours, tables and timers. They click buttons, menus and the tray icon
 * and pump the event loop until widgets catch up. Covered are page navigation, lamps, lists and
 * selection, status and label display, rule dialogs, logs, hiding to the tray, exit confirmation,
 * and sign-in through to sign-out.
 */
#include "ui/main_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QTreeView>
#include <algorithm>
#include <filesystem>
#include <memory>

#include "outside_text_check.h"
#include "rules/message_lamps.h"
#include "support/fake_wechat_session.h"
#include "support/fake_wechat_sign_in.h"
#include "support/web_test_fixture.h"
#include "ui/core/forum_news.h"
#include "ui/core/main_window_logic.h"
#include "ui/core/page_hints.h"
#include "ui/drawn_pictures.h"
#include "ui/elided_label.h"
#include "ui/exit_confirm_window.h"
#include "ui/page_kit.h"
#include "ui/qt_window_port.h"
#include "ui/rule_dialog.h"
#include "ui/table_model.h"
#include "ui_test_support.h"
#include "webclient/member_records.h"
#include "webclient/web_client.h"

namespace {

using testing_support::FakeGroup;
using testing_support::FakeWeChatSession;
using testing_support::FakeWeChatSignIn;

// The colour these checks treat as off: a clicked message lamp returns to it, and a status lamp in
// it reads as stopped.
constexpr base::Rgb kGrey{192, 192, 192};
constexpr base::Rgb kPink{255, 80, 128};

// The window port must outlive the program state that refers to it.
struct PortHolder {
  ui::QtWindowPort qt_port;
};

// Counts the requests to end the event loop that reach the application.
class QuitWatch : public QObject {
 public:
  // The filter goes on the application for the watch's lifetime and is removed in the destructor,
  // so the application never holds a pointer to a dead watcher.
  QuitWatch() { qApp->installEventFilter(this); }
  ~QuitWatch() override { qApp->removeEventFilter(this); }
  int quits = 0;

 protected:
  bool eventFilter(QObject* target, QEvent* event) override {
    // Only Quit events aimed at the application are counted. Returning false lets every event,
    // Quit included, go on as usual.
    if (target == qApp && event->type() == QEvent::Quit) ++quits;
    return false;
  }
};

// Bases are built in the order listed, so PortHolder's qt_port exists before WebTestFixture
// receives its address, and it is destroyed after that fixture.
class MainWindowTest : public ::testing::Test,
                       protected PortHolder,
                       protected testing_support::WebTestFixture {
 protected:
  MainWindowTest() : WebTestFixture(&qt_port) {}

  // The quit option only counts calls, so a request to end the program can be checked without
  // ending the test run. A second Open replaces and destroys any earlier window.
  ui::MainWindow& Open(bool tray = true) {
    ui::MainWindowOptions options;
    options.tray_available = [tray] { return tray; };
    options.quit = [this] { ++quits_; };
    window_ = std::make_unique<ui::MainWindow>(app(), client_, std::move(options));
    // The port's root is set before the window is shown, so text and colour writes through
    // app().port reach this window's controls.
    qt_port.SetRoot(window_.get());
    window_->show();
    return *window_;
  }
  QPushButton* Button(const char* name) const { return window_->Button(name); }
  template <class T>
  T* Control(const char* name) const {
    return window_->Control<T>(QString::fromUtf8(name));
  }
  int Page() const { return Control<QTabWidget>("高级选择夹_主界面")->currentIndex(); }
  int InnerPage(const char* tabs) const { return Control<QTabWidget>(tabs)->currentIndex(); }
  QString Status() const { return Control<QLabel>("标签_提示")->text(); }
  // Returns false if the status never matches before PumpUntil gives up, which lets callers attach
  // the actual text to the failure.
  bool StatusBecomes(const QString& text) {
    return ui_test::PumpUntil([&] { return Status() == text; });
  }
  QTimer* AnnouncementTimer() const { return Control<QTimer>("时钟_公告"); }
  QString SideLook(const char* button) const { return Button(button)->styleSheet(); }

  // Declared before window_, so it is destroyed after the window that holds a reference to it.
  webclient::WebClient client_{app(), rules};
  std::unique_ptr<ui::MainWindow> window_;
  int quits_ = 0;
};

TEST_F(MainWindowTest, NavigationShowsThePageHighlightsOneButtonAndRunsAnnouncementsOnPageZero) {
  Open();
  struct Case {
    const char* button;
    int page;
  };
  // Visits every page and returns to page 0 and then page 2 again, so both stopping and restarting
  // the announcement timer are exercised.
  const Case cases[] = {
      {"超级按钮_主导航_好友管理", 1}, {"超级按钮_主导航_群组管理", 2},
      {"超级按钮_主导航_财务管理", 3}, {"超级按钮_主导航_精品推荐", 4},
      {"超级按钮_主导航_帐户信息", 0}, {"超级按钮_主导航_群组管理", 2},
  };
  const char* nav[] = {"超级按钮_主导航_帐户信息", "超级按钮_主导航_好友管理",
                       "超级按钮_主导航_群组管理", "超级按钮_主导航_财务管理",
                       "超级按钮_主导航_精品推荐"};
  EXPECT_TRUE(AnnouncementTimer()->isActive());
  EXPECT_EQ(AnnouncementTimer()->interval(), 30000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    if (c.page == 0) QTest::qWait(300);  // time away from the first page
    Button(c.button)->click();
    EXPECT_EQ(Page(), c.page);
    int highlighted = 0;
    for (int i = 0; i < 5; ++i) {
      // Each button's icon is rendered at 80×80 and compared with both pictures. Exactly one may
      // match the highlighted one, and it must be the clicked button.
      const QImage shown = Button(nav[i])->icon().pixmap(80, 80).toImage();
      if (shown == ui::NavigationPicture(i, true).toImage()) {
        ++highlighted;
        EXPECT_STREQ(nav[i], c.button);
      } else {
        EXPECT_EQ(shown, ui::NavigationPicture(i, false).toImage());
      }
    }
    EXPECT_EQ(highlighted, 1);
    // Away from the first page the rotation stops; back on it, it starts over (a stopped timer
    // that starts again waits a whole period). The time left is not compared: Qt may move a
    // timer this long by up to 5%.
    EXPECT_EQ(AnnouncementTimer()->isActive(), c.page == 0);
    EXPECT_EQ(AnnouncementTimer()->interval(), 30000);
  }
  // The other timers are unaffected by navigation: "时钟1" keeps running at 300000 ms, and both
  // timed-send timers stay stopped until something starts them.
  EXPECT_TRUE(Control<QTimer>("时钟1")->isActive());
  EXPECT_EQ(Control<QTimer>("时钟1")->interval(), 300000);
  EXPECT_FALSE(Control<QTimer>("时钟_群定时")->isActive());
  EXPECT_FALSE(Control<QTimer>("时钟_好友定时")->isActive());
}

TEST_F(MainWindowTest, StatusLampTellsStoppedFromWorkingInEveryBlinkColour) {
  Open();
  // Grey reads as stopped, while both blink colours read as working. The list ends in grey to
  // check the text switches back.
  const std::pair<base::Rgb, const char*> cases[] = {
      {kGrey, "软件已停止工作，请重新登录"},
      {{0, 224, 128}, "软件各项功能工作正常，祝您工作愉快！"},
      {{85, 242, 0}, "软件各项功能工作正常，祝您工作愉快！"},
      {kGrey, "软件已停止工作，请重新登录"},
  };
  for (auto [colour, text] : cases) {
    // All three button colours are set alike, so the lamp looks the same in every button state.
    app().port.SetButtonColours(base::Controls::超级按钮_灯_状态, {colour, colour, colour});
    Button("超级按钮_灯_状态")->click();
    EXPECT_TRUE(StatusBecomes(QString::fromUtf8(text))) << Status().toStdString();
  }
}

TEST_F(MainWindowTest, AMessageLampOpensItsPageAndGoesOff) {
  Open();
  struct Case {
    void (*set)(base::WindowPort&, int);
    base::Control lamp;
    int page;
    const char* tabs;
    int inner_page;
    const char* off_hint;
  };
  const Case cases[] = {
      {rules::SetFriendMessageLamp, base::Controls::超级按钮_灯_好友消息, 1, "高级选择夹_好友管理",
       1, "无好友消息"},
      {rules::SetGroupMessageLamp, base::Controls::超级按钮_灯_群组消息, 2, "高级选择夹_群组管理",
       1, "无群消息"},
      {rules::SetTransferMessageLamp, base::Controls::超级按钮_灯_转帐消息, 3,
       "高级选择夹_财务管理", 0, "无转帐消息"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lamp.c_str());
    c.set(app().port, 1);
    // Going to page 0 first makes the page change caused by the lamp click visible.
    Button("超级按钮_主导航_帐户信息")->click();
    // Waits until the tool tip no longer shows the off hint, which means the lamp has been lit. No
    // assertion is made here; the click below is what is checked.
    ui_test::PumpUntil(
        [&] { return Button(c.lamp.c_str())->toolTip() != QString::fromUtf8(c.off_hint); });

    Button(c.lamp.c_str())->click();

    EXPECT_EQ(Page(), c.page);
    EXPECT_EQ(InnerPage(c.tabs), c.inner_page);
    // Clicking turns all three colours grey, and the tool tip then returns to the lamp's off hint.
    EXPECT_EQ(app().port.GetButtonColours(c.lamp), (base::ButtonColours{kGrey, kGrey, kGrey}));
    EXPECT_TRUE(ui_test::PumpUntil(
        [&] { return Button(c.lamp.c_str())->toolTip() == QString::fromUtf8(c.off_hint); }));
  }
}

TEST_F(MainWindowTest, GroupsPageLoadsMembersOfTheFirstGroupOnlyWhenThereAreNone) {
  struct Case {
    const char* name;
    bool group_listed;
    int members_after;
  };
  // In turn on one window; the record holds two members of @@g1, the first group once listed.
  const Case cases[] = {
      {"no group: an empty name loads nothing", false, 0},
      {"the first group's record", true, 2},
      {"members shown stay as they are", true, 2},
  };
  Open();
  // Two members stored for @@g1, so the first listed group has a record to load.
  ASSERT_TRUE(webclient::ReplaceMemberRecord(
      app().paths, "@@g1",
      {{.UserName = "@m1", .NickName = "甲"}, {.UserName = "@m2", .NickName = "乙"}}));
  auto* members = window_->List("超级列表框_群成员")->model();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The group row is added once and stays, so the third case starts with its members already
    // shown.
    if (c.group_listed && app().tables.超级列表框_群列表.RowCount() == 0)
      app().tables.超级列表框_群列表.AppendRow({"1", "青岚群", "2", "@@g1"});
    // The status is cleared so that StatusBecomes waits for the hint written by this visit, not
    // for the one left from the previous case.
    app().port.SetText(base::Controls::标签_提示, "");
    // Leaving page 2 first makes the next click enter the groups page anew.
    Button("超级按钮_主导航_帐户信息")->click();

    Button("超级按钮_主导航_群组管理")->click();

    EXPECT_EQ(Page(), 2);
    EXPECT_TRUE(StatusBecomes(QStringLiteral("请在手机微信上把要操作的群保存到通讯录")));
    // Waits for every worker to end as well as for the count. In the third case the two shown
    // members stay two, not reloaded or doubled.
    EXPECT_TRUE(ui_test::PumpUntil([&] {
      return app().threads.RunningCount() == 0 && members->rowCount() == c.members_after;
    }));
  }
}

// Each list shows check boxes only where ticking a row means something, under one row of column
// captions; the post list shows its links too.
TEST_F(MainWindowTest, ListsShowCheckBoxesOnlyWhereTicksCountAndCaptionEveryShownColumn) {
  Open();
  struct Case {
    const char* list;
    bool checkable;
    QStringList captions;
  };
  const Case cases[] = {
      {"超级列表框_好友_列表_名单",
       true,
       {"序号", "网名", "备注名", "帐号", "性别", "所在地", "签名"}},
      {"超级列表框_群列表", true, {}},
      {"超级列表框_群成员", true, {}},
      {"超级列表框_转帐_卡密_规则列表", true, {}},
      {"超级列表框_好友_聊天消息", false, {"序号", "发送人", "接收人", "内容", "处理时间"}},
      {"超级列表框_群组_实时消息", false, {"序号", "发送人", "接收群", "内容", "处理时间"}},
      {"超级列表框_好友_监控_验证消息", false, {}},
      {"超级列表框_转帐_实时消息", false, {}},
      {"超级列表框_精品推荐", false, {"序号", "标题", "链接"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    base::Table& table = *app().tables.Find(c.list);
    // One row is enough to have an index(0, 0) whose flags and check state can be read.
    table.ReplaceAllRows({{"1", "行"}});
    QTreeView* view = window_->List(c.list);
    auto* model = qobject_cast<ui::TableModel*>(view->model());
    // Sync copies the table into the model now instead of waiting for the event loop.
    model->Sync();
    const QModelIndex first = model->index(0, 0);
    // Checkable lists offer both the user-checkable flag and a check state; the other lists offer
    // neither.
    EXPECT_EQ(model->flags(first).testFlag(Qt::ItemIsUserCheckable), c.checkable);
    EXPECT_EQ(model->data(first, Qt::CheckStateRole).isValid(), c.checkable);
    EXPECT_TRUE(view->isHeaderHidden()) << "the caption row is the list's one heading";
    if (c.captions.isEmpty()) continue;
    QStringList shown;
    // The caption row is a separate widget named after the list plus "_列名".
    auto* row = window_->findChild<QWidget*>(QString::fromUtf8(c.list) + QStringLiteral("_列名"));
    ASSERT_NE(row, nullptr);
    for (QLabel* label : row->findChildren<QLabel*>())
      if (label->width() > 0) shown << label->text();
    EXPECT_EQ(shown, c.captions);
  }
}

// A status text longer than the line is cut with "…" and kept whole as the label's text.
TEST_F(MainWindowTest, LongStatusTextsAreCutWithAnEllipsis) {
  Open();
  // 300 wide characters are far more than fit across the 800-pixel window.
  const QString long_text = QString(300, QChar(0x5B57));
  app().port.SetText(base::Controls::标签_提示, long_text.toStdString());
  ASSERT_TRUE(StatusBecomes(long_text));
  auto* status = Control<ui::ElidedLabel>("标签_提示");
  ASSERT_NE(status, nullptr);
  const QString shown = status->ShownText();
  EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
  // The cut text must fit the label's contents rect, which is why ending in "…" alone is not
  // enough.
  EXPECT_LE(status->fontMetrics().horizontalAdvance(shown), status->contentsRect().width());
  EXPECT_EQ(window_->width(), 800) << "a long text never widens the window";
  app().port.SetText(base::Controls::标签_提示, "短");
  ASSERT_TRUE(StatusBecomes(QStringLiteral("短")));
  EXPECT_EQ(status->ShownText(), QStringLiteral("短"));
}

// Names, greetings, group names and forum text reach the banner, the status line (and its tool
// tip, once the line cuts them) and the announcement label as they were written: an image
// element in them is shown as characters, and the file it names is never opened.
TEST_F(MainWindowTest, OutsideTextIsShownAsWrittenAndOpensNoFile) {
  Open();
  // Markup() is an image element naming the watched file. If any label rendered it as rich text,
  // the file would be opened and Opened() would become true.
  ui_test::FileOpenWatch picture(dir() / "picture.png");
  ASSERT_TRUE(picture.Watching());
  const std::string name = picture.Markup().toStdString();
  // Long enough that the status line cuts it and offers the whole text as its tool tip.
  const std::string long_name = name + " " + QString(150, QChar(0x957F)).toStdString();
  ui::ForumValues forum;
  forum.ForumNewestMember = long_name;
  struct Case {
    const char* what;
    base::Control control;
    std::string text;
  };
  const Case cases[] = {
      {"a friend's red packet", base::Controls::标签_帐户提示, "天啊！" + name + " 给您发红包啦"},
      {"the user's own nick", base::Controls::标签_帐户提示, "欢迎您：" + name + " 么么哒！"},
      {"a friend's signature", base::Controls::标签_提示, ui::FriendHint("小明", long_name)},
      {"a request's greeting", base::Controls::标签_提示, ui::FriendRequestHint("小明", long_name)},
      {"a group name", base::Controls::标签_提示, ui::GroupRowHint(long_name)},
      {"the forum's newest member", base::Controls::标签_提示, ui::FormatForumStatistics(forum)},
      {"a forum title", base::Controls::标签70, name},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString text = QString::fromStdString(c.text);
    auto* label = Control<QLabel>(c.control.c_str());
    app().port.SetText(c.control, c.text);
    ASSERT_TRUE(ui_test::PumpUntil([&] { return label->text() == text; }));
    // Plain-text format keeps the label from reading the markup as an image.
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    (void)window_->grab();
    if (c.control == base::Controls::标签_提示) {
      // A tool-tip event is sent straight to the label at (5, 5), and the text then shown must be
      // the whole text.
      QHelpEvent hover(QEvent::ToolTip, QPoint(5, 5), label->mapToGlobal(QPoint(5, 5)));
      QApplication::sendEvent(label, &hover);
      EXPECT_EQ(ui_test::ShownToolTip(QToolTip::text()), text);
      QToolTip::hideText();
    }
    EXPECT_FALSE(picture.Opened());
  }
}

TEST_F(MainWindowTest, SideButtonsShowTheirPagesColourTheirPanelAndWriteTheirHints) {
  Open();
  // Captured at the start, when the friend-list button is the chosen one, to serve as the chosen
  // and unchosen looks.
  const QString chosen = window_->Button("超级按钮_好友_好友列表")->styleSheet();
  const QString other = window_->Button("超级按钮_好友_聊天消息")->styleSheet();
  ASSERT_NE(chosen, other);

  Button("超级按钮_好友_验证消息")->click();
  EXPECT_EQ(InnerPage("高级选择夹_好友管理"), 2);
  EXPECT_EQ(SideLook("超级按钮_好友_验证消息"), chosen);
  EXPECT_EQ(SideLook("超级按钮_好友_好友列表"), other);

  Button("超级按钮_转帐_操作日志")->click();
  EXPECT_EQ(InnerPage("高级选择夹_财务管理"), 2);
  EXPECT_EQ(SideLook("超级按钮_转帐_操作日志"), chosen);
  EXPECT_EQ(SideLook("超级按钮_转帐_转帐消息"), other);
  // "转帐明细" shows the log page and leaves the panel as it is.
  Button("超级按钮_转帐_转帐消息")->click();
  Button("超级按钮_财务_自动回复2")->click();
  EXPECT_EQ(InnerPage("高级选择夹_财务管理"), 2);
  EXPECT_EQ(SideLook("超级按钮_转帐_转帐消息"), chosen);
  EXPECT_EQ(SideLook("超级按钮_转帐_操作日志"), other);

  // "成员管理" names the selected group, or none.
  auto& groups = app().tables.超级列表框_群列表;
  groups.AppendRow({"1", "甲群", "3", "@@a"});
  groups.AppendRow({"2", "乙群", "4", "@@b"});
  QTreeView* view = window_->List("超级列表框_群列表");
  ASSERT_TRUE(ui_test::PumpUntil([&] { return view->model()->rowCount() == 2; }));
  Button("超级按钮_群_群成员")->click();
  // With no row selected, the group name is left empty between the two spaces.
  EXPECT_TRUE(StatusBecomes(QStringLiteral("当前选中群为： 点击下方对应按扭显示成员列表...")));
  view->setCurrentIndex(view->model()->index(1, 1));
  Button("超级按钮_群_群成员")->click();
  EXPECT_TRUE(StatusBecomes(QStringLiteral("当前选中群为：乙群 点击下方对应按扭显示成员列表...")));
}

TEST_F(MainWindowTest, SelectedRowIsFoundByItsIdWhileWorkersMoveRows) {
  Open();
  auto& requests = app().tables.超级列表框_好友_监控_验证消息;
  // The first cell is left empty, and each row is told apart by the name in column 1.
  for (const char* who : {"甲", "乙", "丙"}) requests.AppendRow({"", who});
  QTreeView* view = window_->List("超级列表框_好友_监控_验证消息");
  ASSERT_TRUE(ui_test::PumpUntil([&] { return view->model()->rowCount() == 3; }));
  EXPECT_EQ(window_->SelectedRow("超级列表框_好友_监控_验证消息"), -1);
  view->setCurrentIndex(view->model()->index(1, 1));  // 乙

  // A worker puts a row at the top before the view has caught up.
  requests.InsertRow(0);
  EXPECT_EQ(window_->SelectedRow("超级列表框_好友_监控_验证消息"), 2);

  // "删除选中" removes 乙 from the table, wherever it is now.
  Button("超级按钮_好友_删除选中1")->click();
  ASSERT_TRUE(ui_test::PumpUntil([&] { return view->model()->rowCount() == 3; }));
  EXPECT_EQ(requests.FindRow("乙", 0, 1), -1);
  EXPECT_EQ(requests.RowCount(), 3);

  // Gone meanwhile: no row.
  view->setCurrentIndex(view->model()->index(2, 1));
  // The selected row is deleted from the table behind the view, so there is no selection left to
  // report.
  requests.DeleteRow(2);
  EXPECT_EQ(window_->SelectedRow("超级列表框_好友_监控_验证消息"), -1);

  Button("超级按钮_好友_清空聊天记录1")->click();
  EXPECT_EQ(requests.RowCount(), 0);
}

TEST_F(MainWindowTest, ControlsOfWindowsNotWiredWaitDisabledUntilWired) {
  Open();
  // Every page button and menu item has its window now, so none is left waiting.
  QStringList waiting;
  for (const QPushButton* button : window_->findChildren<QPushButton*>())
    if (!button->isEnabled()) waiting << button->objectName();
  for (const QMenu* menu : window_->findChildren<QMenu*>())
    for (const QAction* action : menu->actions())
      if (!action->isSeparator() && !action->isEnabled())
        waiting << menu->title() + "/" + action->text();
  EXPECT_TRUE(waiting.isEmpty()) << waiting.join(", ").toStdString();
  // One made as the pages and menus make theirs stands in for each.
  QPushButton* search = ui::PageKit{*window_, app()}.Button(window_.get(), "待接按钮", "待接",
                                                            QRect(0, 0, 40, 20), false);
  window_->Menu(QStringLiteral("转帐列表"))->addAction(QStringLiteral("待接项"))->setEnabled(false);
  QAction* card_item = window_->MenuItem("转帐列表", "待接项");
  ASSERT_NE(search, nullptr);
  ASSERT_NE(card_item, nullptr);
  EXPECT_FALSE(search->isEnabled());
  EXPECT_FALSE(card_item->isEnabled());
  EXPECT_TRUE(window_->MenuItem("设置", "退出软件")->isEnabled());

  int clicks = 0;
  // Wiring succeeds only for names that exist, and unknown names give false.
  EXPECT_TRUE(window_->WireButton("待接按钮", [&] { ++clicks; }));
  EXPECT_TRUE(window_->WireMenuItem("转帐列表", "待接项", [&] { clicks += 10; }));
  EXPECT_FALSE(window_->WireButton("没有这个按钮", [] {}));
  EXPECT_FALSE(window_->WireMenuItem("设置", "没有这项", [] {}));
  // Disabled buttons and actions ignore click and trigger, so a total of 11 (1 + 10) shows that
  // wiring enabled both.
  search->click();
  card_item->trigger();
  EXPECT_EQ(clicks, 11);
}

TEST_F(MainWindowTest, TimedSendTimersRunTheirTicks) {
  Open();
  const auto ran = [&](const char* tick) {
    const auto names = rules.Names();
    return std::find(names.begin(), names.end(), tick) != names.end();
  };
  EXPECT_FALSE(ran("RunGroupTimedSendTick"));
  // 1 ms intervals let both ticks fire during the pump, and rules.Names() records each tick the
  // rules ran.
  Control<QTimer>("时钟_群定时")->start(1);
  Control<QTimer>("时钟_好友定时")->start(1);
  EXPECT_TRUE(ui_test::PumpUntil(
      [&] { return ran("RunGroupTimedSendTick") && ran("RunFriendTimedSendTick"); }));
  // The timers are stopped so no tick runs after the check.
  Control<QTimer>("时钟_群定时")->stop();
  Control<QTimer>("时钟_好友定时")->stop();
}

TEST_F(MainWindowTest, RuleButtonsOpenOneDialogEachThatTargetsTheWindowsSelection) {
  Open();
  EXPECT_TRUE(std::filesystem::exists(app().paths.rule_dir / "qqbq.html"));
  // Group rows with a fifth cell, and the second row is selected below so rules pick up "乙群".
  app().tables.超级列表框_群列表.AppendRow({"1", "甲群", "3", "@@g1", "101"});
  app().tables.超级列表框_群列表.AppendRow({"2", "乙群", "5", "@@g2", "102"});
  QTreeView* groups = window_->List("超级列表框_群列表");
  ASSERT_TRUE(ui_test::PumpUntil([&] { return groups->model()->rowCount() == 2; }));
  groups->setCurrentIndex(groups->model()->index(1, 1));

  const std::pair<const char*, rules::RuleFamilyId> buttons[] = {
      {"超级按钮_群列表_自动回复", rules::RuleFamilyId::kGroupAnswer},
      {"超级按钮_好友_自动回复", rules::RuleFamilyId::kFriendAnswer},
      {"超级按钮_好友_验证_智能处理", rules::RuleFamilyId::kVerification},
      {"超级按钮_群列表_定时发送", rules::RuleFamilyId::kGroupTime},
      {"超级按钮_好友_列表_定时发送", rules::RuleFamilyId::kFriendTime},
      {"超级按钮_群列表_炸群保护", rules::RuleFamilyId::kGroupHarass},
      {"超级按钮_群列表_禁字过虑", rules::RuleFamilyId::kGroupAdvertisement},
      {"超级按钮_群列表_群名锁定", rules::RuleFamilyId::kGroupLock},
      {"超级按钮_群列表_成员锁定", rules::RuleFamilyId::kMemberLock},
      {"超级按钮_财务_自动回复", rules::RuleFamilyId::kTransferAnswer},
      {"超级按钮_财务_邀请加群", rules::RuleFamilyId::kTransferAddGroup},
      {"超级按钮_好友_固定接口", rules::RuleFamilyId::kFixedApi},
      {"超级按钮_好友_固定接口1", rules::RuleFamilyId::kFixedApi}};
  // A second click must return the open dialog, not build another. The two fixed-API buttons share
  // a single dialog.
  for (const auto& [button, family] : buttons) {
    ASSERT_TRUE(Button(button)->isEnabled()) << button;
    Button(button)->click();
    ui::RuleDialog* dialog = ui::RuleDialog::FindOpen(family);
    ASSERT_NE(dialog, nullptr) << button;
    Button(button)->click();
    EXPECT_EQ(ui::RuleDialog::FindOpen(family), dialog);
  }

  ui::RuleDialog* dialog = ui::RuleDialog::FindOpen(rules::RuleFamilyId::kGroupAnswer);
  // The dialog is edited only once filling has finished, so the typed values are not overwritten.
  ASSERT_TRUE(ui_test::PumpUntil([&] { return !dialog->IsFilling(); }));
  auto* target = dialog->findChild<QComboBox*>(QStringLiteral("组合框1"));
  target->setCurrentIndex(1);  // 选中群
  dialog->findChild<QLineEdit*>(QStringLiteral("编辑框_收到关键字"))->setText("你好");
  dialog->findChild<QPushButton*>(QStringLiteral("超级按钮3"))->click();
  // The new rule takes the window's selected group: its name in column 1 and its id in column 7.
  ASSERT_EQ(dialog->List().RowCount(), 1);
  EXPECT_EQ(dialog->List().GetCell(0, 1), "乙群");
  EXPECT_EQ(dialog->List().GetCell(0, 7), "@@g2");
  // Pointers are collected first and then deleted through QPointer. A dialog already gone by then
  // turns null, and deleting null does nothing.
  QList<QPointer<ui::RuleDialog>> dialogs;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (auto* open = qobject_cast<ui::RuleDialog*>(window)) dialogs.append(open);
  }
  for (const QPointer<ui::RuleDialog>& open : dialogs) delete open.data();
}

TEST_F(MainWindowTest, ChatCommandTypeBringsItsTargetPageForward) {
  Open();
  Button("超级按钮_好友_固定接口1")->click();
  ui::RuleDialog* dialog = ui::RuleDialog::FindOpen(rules::RuleFamilyId::kFixedApi);
  ASSERT_NE(dialog, nullptr);
  auto* type = dialog->findChild<QComboBox*>(QStringLiteral("组合框1"));
  type->setCurrentIndex(1);
  // setCurrentIndex does not emit activated, which Qt sends only for user choices, so it is
  // emitted by hand.
  emit type->activated(1);  // 群组
  EXPECT_EQ(Page(), ui::kPageGroups);
  // The inner page is moved to 3 so that choosing 好友 must bring it back to 0.
  Control<QTabWidget>("高级选择夹_好友管理")->setCurrentIndex(3);
  type->setCurrentIndex(0);
  emit type->activated(0);  // 好友: the friend list of the friend page
  EXPECT_EQ(Page(), ui::kPageFriends);
  EXPECT_EQ(InnerPage("高级选择夹_好友管理"), 0);
  delete dialog;
}

TEST_F(MainWindowTest, LogButtonsEmptyTheirOwnBox) {
  Open();
  const std::pair<const char*, base::Control> cases[] = {
      {"超级按钮_好友_清空日志", base::Controls::编辑框_好友日志},
      {"超级按钮_好友_清空日志1", base::Controls::编辑框_群组日志},
      {"超级按钮_好友_清空日志2", base::Controls::编辑框_转帐日志},
  };
  for (auto [button, log] : cases) app().port.AppendLine(log, "一行");
  // Waiting for the last box is enough, since the three lines are appended in order.
  ASSERT_TRUE(ui_test::PumpUntil(
      [&] { return Control<QPlainTextEdit>("编辑框_转帐日志")->toPlainText() == "一行"; }));
  for (auto [button, log] : cases) {
    Button(button)->click();
    EXPECT_TRUE(Control<QPlainTextEdit>(log.c_str())->toPlainText().isEmpty()) << log;
    // Cases are sorted by button name, so the boxes whose buttons sort later are the ones not yet
    // cleared; each must still hold its line.
    for (auto [other_button, other_log] : cases)
      if (other_log != log && std::string(other_button) > button)
        EXPECT_FALSE(Control<QPlainTextEdit>(other_log.c_str())->toPlainText().isEmpty())
            << other_log;
  }
}

TEST_F(MainWindowTest, CloseHidesIntoTheTrayWithTheSessionAndTimersRunning) {
  Open();
  SignIn();
  // A timer started by hand must also keep running once the window is hidden into the tray.
  Control<QTimer>("时钟_群定时")->start(20000);

  // The window manager's close is the same as "×".
  window_->close();
  ASSERT_TRUE(ui_test::PumpUntil([&] { return window_->isHidden(); }));
  auto* tray = window_->findChild<QSystemTrayIcon*>();
  ASSERT_NE(tray, nullptr);
  EXPECT_EQ(tray->toolTip(), QStringLiteral("青岚群助"));
  EXPECT_EQ(tray->icon().pixmap(16, 16).size(), QSize(16, 16));
  EXPECT_EQ(app().state.WxSignedIn.load(), 1);
  EXPECT_TRUE(Control<QTimer>("时钟1")->isActive());
  EXPECT_TRUE(Control<QTimer>("时钟_公告")->isActive());
  EXPECT_TRUE(Control<QTimer>("时钟_群定时")->isActive());

  // A right click offers the settings menu; a double click does nothing.
  emit tray->activated(QSystemTrayIcon::Context);
  EXPECT_TRUE(ui_test::PumpUntil([&] { return window_->Menu("设置")->isVisible(); }));
  window_->Menu("设置")->hide();
  emit tray->activated(QSystemTrayIcon::DoubleClick);
  EXPECT_TRUE(window_->isHidden());

  // A left click brings the same window back and the icon goes.
  QPointer<ui::MainWindow> same = window_.get();
  emit tray->activated(QSystemTrayIcon::Trigger);
  EXPECT_TRUE(window_->isVisible());
  EXPECT_TRUE(window_->findChildren<QSystemTrayIcon*>().isEmpty());
  EXPECT_EQ(same.data(), window_.get());
  EXPECT_EQ(quits_, 0);
}

TEST_F(MainWindowTest, WithoutATrayCloseMinimises) {
  // With no tray available, closing has nowhere to hide into and minimises instead, making no tray
  // icon.
  Open(false);
  Button("超级按钮_关闭")->click();
  EXPECT_TRUE(window_->isMinimized());
  EXPECT_TRUE(window_->findChildren<QSystemTrayIcon*>().isEmpty());
}

TEST_F(MainWindowTest, ExitConfirmationClosesOnlyOnNoOrCrossAndNeverQuitsByItself) {
  // With this on, the dialog closing while the main window is hidden would end the program. The
  // watch and quits_ show that it does not.
  QApplication::setQuitOnLastWindowClosed(true);
  QuitWatch watch;
  Open();
  Button("超级按钮_关闭")->click();
  // The first close hides the main window into the tray, leaving the dialog as the only visible
  // window.
  ASSERT_TRUE(window_->isHidden());

  for (const char* closer : {"超级按钮2", "超级按钮3", "Escape", "window manager"}) {
    SCOPED_TRACE(closer);
    window_->MenuItem("设置", "退出软件")->trigger();
    QPointer<ui::ExitConfirmWindow> dialog = window_->findChild<ui::ExitConfirmWindow*>();
    ASSERT_FALSE(dialog.isNull());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->size(), QSize(275, 178));
    EXPECT_TRUE(dialog->isModal());
    EXPECT_EQ(dialog->findChild<QLabel*>("标签3")->text(), QStringLiteral("青岚群助"));
    EXPECT_EQ(dialog->findChild<QLabel*>("标签2")->text(), QStringLiteral("您确定要退出吗？"));
    const std::string how = closer;
    if (how == "Escape") {
      QTest::keyClick(dialog, Qt::Key_Escape);
      QTest::qWait(50);
      EXPECT_TRUE(dialog->isVisible());  // Esc closes nothing
      // Esc leaves the dialog open, so CloseNow is used to end it before the next round.
      dialog->CloseNow();
    } else if (how == "window manager") {
      dialog->close();
    } else {
      dialog->findChild<QPushButton*>(QString::fromUtf8(closer))->click();
    }
    // Every way of closing ends with the dialog deleted.
    EXPECT_TRUE(ui_test::PumpUntil([&] { return dialog.isNull(); }));
  }
  QTest::qWait(50);
  EXPECT_EQ(watch.quits, 0);
  EXPECT_EQ(quits_, 0);
  EXPECT_TRUE(window_->isHidden());
}

TEST_F(MainWindowTest, SignInFromTheButtonListsGroupsAndFriendsAndYesSignsOutAndEnds) {
  // The fakes serve one QR code, one confirmed login poll, one set of tokens, and a session
  // holding one group with one member.
  FakeWeChatSignIn sign_in(server, hosts());
  FakeWeChatSession session(server);
  sign_in.ServeQrCodes({"u1"});
  sign_in.ServeLoginPolls({FakeWeChatSignIn::Poll(
      testing_support::LoginConfirmedText(FakeWeChatSignIn::RedirectAddress(hosts().main_web)))});
  sign_in.ServeTokens({testing_support::SessionTokens{}});
  session.ServeSession(
      {FakeGroup{"@@g1", "青岚群", {{.uin = "11", .user_name = "@m1", .nick_name = "甲"}}}});
  Open();

  Button("超级按钮_登录")->click();

  QTreeView* groups = window_->List("超级列表框_群列表");
  QTreeView* friends = window_->List("超级列表框_好友_列表_名单");
  ASSERT_TRUE(ui_test::PumpUntil(
      [&] { return groups->model()->rowCount() == 1 && friends->model()->rowCount() > 0; }, 20000));
  EXPECT_EQ(groups->model()->index(0, 1).data().toString(), QStringLiteral("青岚群"));
  EXPECT_TRUE(ui_test::PumpUntil([&] { return Button("超级按钮_登录")->text() == "退出微信"; }));

  window_->MenuItem("设置", "退出软件")->trigger();
  auto* dialog = window_->findChild<ui::ExitConfirmWindow*>();
  ASSERT_NE(dialog, nullptr);
  // The "yes" button signs out and asks to quit: one logout request, no running workers, the
  // signed-in flag cleared and one quit call.
  dialog->findChild<QPushButton*>("超级按钮1")->click();

  EXPECT_EQ(server.RequestsTo(FakeWeChatSession::kLogoutPath).size(), 1u);
  EXPECT_EQ(app().threads.RunningCount(), 0u);
  EXPECT_EQ(app().state.WxSignedIn.load(), 0);
  EXPECT_EQ(quits_, 1);
  EXPECT_TRUE(window_->isHidden());
  // Its destruction has nothing left to end.
  window_.reset();
  EXPECT_EQ(server.RequestsTo(FakeWeChatSession::kLogoutPath).size(), 1u);
}

}  // namespace
