/*
 * Drives the main window's forum features through a local web server reached as
 * forum.wx.localhost: the announcement ticker, the statistics line, the recommended-post list and
 * its menu, the settings links, the updater, the desktop shortcut, the about box and the feedback
 * form. BrowserRecorder takes the place of the system browser, so each test compares the exact
 * addresses the program tried to open. Forum pages are served in GB18030 as text/html. The fixture
 * builds the window only when Open is called, after a test has set its replies and settings. The
 * updater archive holds a shell script whose written mark proves it was started, and with which
 * argument.
 */
#include "ui/forum_features.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QUrl>
#include <cstdlib>
#include <memory>

#include "base/encoding.h"
#include "base/file_io.h"
#include "base/ini_file.h"
#include "outside_text_check.h"
#include "support/temp_folder.h"
#include "support/web_test_fixture.h"
#include "ui/about_window.h"
#include "ui/core/feedback.h"
#include "ui/feedback_window.h"
#include "ui/main_window.h"
#include "ui/qt_window_port.h"
#include "ui/table_model.h"
#include "ui_core/zip_writer.h"
#include "ui_test_support.h"
#include "webclient/web_client.h"

namespace {

using testing_support::ScriptedReply;

// Takes what the program hands to the browser instead of starting one.
class BrowserRecorder : public QObject {
  Q_OBJECT

 public:
  // All four schemes are taken, javascript and file included, so an address the program should
  // refuse would still be recorded, and no real browser ever starts.
  BrowserRecorder() {
    for (const char* scheme : {"http", "https", "javascript", "file"})
      QDesktopServices::setUrlHandler(QString::fromUtf8(scheme), this, "Open");
  }
  // Unsetting them gives later tests in the process Qt's default handling again.
  ~BrowserRecorder() override {
    for (const char* scheme : {"http", "https", "javascript", "file"})
      QDesktopServices::unsetUrlHandler(QString::fromUtf8(scheme));
  }
  // Holds the encoded form, so the addresses are compared exactly as they were handed over.
  QStringList opened;

 public slots:
  void Open(const QUrl& url) { opened << QString::fromUtf8(url.toEncoded()); }
};

// Converts the UTF-8 test text to GB18030, the encoding the forum pages are served in.
ScriptedReply Gbk(std::string_view utf8_page) {
  return ScriptedReply{.body = base::Utf8ToGb18030(utf8_page), .content_type = "text/html"};
}

// The home page carries 10234 members, newest member 小青 and 87 online: the values the statistics
// line is expected to show.
std::string HomePage(std::string_view announcements) {
  return "<p>会员: <em>10234</em> 欢迎新会员: <em><a href=\"space-x.html\" class=\"xi2\">小青</a>"
         "</em></p><ul id=\"anc\">" +
         std::string(announcements) + "</ul><span>- 总计 <strong>87</strong> 人在线</span>";
}

// A relative address here is expected to open against the forum root, while an absolute one opens
// as it stands.
std::string Announcement(std::string_view address, std::string_view title) {
  return "<li><a href=\"" + std::string(address) + "\" target=\"_blank\" class=\"xi2\">" +
         std::string(title) + "</a></li>";
}

// Builds a post row with the link class and layout that the recommended-post list reads.
std::string Post(std::string_view link, std::string_view title) {
  return "<th> <a href=\"" + std::string(link) + "\" onclick=\"atarget(this)\" class=\"s xst\">" +
         std::string(title) + "</a></th>\n";
}

// The updater of the tests: a script that notes its argument in a mark beside itself. It renames
// the mark into place, so a test that sees the mark also sees what it holds.
constexpr std::string_view kUpdaterScript =
    "#!/bin/sh\nd=\"$(dirname \"$0\")\"\necho \"$1\" > \"$d/ran.part\" && mv \"$d/ran.part\" \"$d/ran\"\n";

// Listed as a base before WebTestFixture, so the port exists before that fixture is constructed
// with its address.
struct PortHolder {
  ui::QtWindowPort qt_port;
};

class ForumFeaturesTest : public ::testing::Test,
                          protected PortHolder,
                          protected testing_support::WebTestFixture {
 protected:
  // Settings are changed here, before any window reads them.
  ForumFeaturesTest() : WebTestFixture(&qt_port) {
    app().settings.forum_root = server.Origin("forum.wx.localhost");
    app().settings.website_root = "https://site.wx.localhost";
    // The archive's xz.exe is the shell script, so starting the updater only writes the mark.
    archive_ = testing_support::MakeZip(scratch_.path(), {{"xz.exe", std::string(kUpdaterScript)}});
  }
  // The window goes first, while the client, recorder and port it uses still exist.
  ~ForumFeaturesTest() override { window_.reset(); }

  std::string Root() const { return server.Origin("forum.wx.localhost"); }

  ui::MainWindow& Open() {
    ui::MainWindowOptions options;
    // No tray and a quit that does nothing, so closing the window cannot end the test process.
    options.tray_available = [] { return false; };
    options.quit = [] {};
    options.updater_archive = archive_;
    window_ = std::make_unique<ui::MainWindow>(app(), client_, std::move(options));
    // Lets the port find its controls in this window.
    qt_port.SetRoot(window_.get());
    window_->show();
    return *window_;
  }
  template <class T = QWidget>
  T* Control(const char* name) const {
    return window_->Control<T>(QString::fromUtf8(name));
  }
  // Takes the first ForumFeatures child, so a window must already be open.
  const ui::ForumFeatures& Forum() const { return *window_->findChild<ui::ForumFeatures*>(); }
  QString Text(const char* label) const { return Control<QLabel>(label)->text(); }
  bool TextBecomes(const char* label, const QString& text) {
    // Polls because the labels are filled after replies arrive, not at once.
    return ui_test::PumpUntil([&] { return Text(label) == text; });
  }
  // A tick as the timer gives it.
  void Tick(const char* timer) {
    // Fires the timer's timeout signal directly instead of waiting out its interval.
    ASSERT_TRUE(QMetaObject::invokeMethod(Control<QTimer>(timer), "timeout"));
  }
  void Menu(const char* menu, const char* item) { window_->MenuItem(menu, item)->trigger(); }

  testing_support::TempFolder scratch_;
  std::string archive_;
  BrowserRecorder browser_;
  webclient::WebClient client_{app(), rules};
  std::unique_ptr<ui::MainWindow> window_;
};

// A title is shown as the forum gives it, markup included: the file an image element in it
// names is never opened.
TEST_F(ForumFeaturesTest, AnnouncementsCycleOnTicksAndOpenOnlyWebAddresses) {
  // Watches picture.png so the test learns whether anything opens it; the markup is an image
  // element naming it.
  ui_test::FileOpenWatch picture(dir() / "picture.png");
  ASSERT_TRUE(picture.Watching());
  const QString markup = picture.Markup();
  server.Reply(
      "/", Gbk(HomePage(Announcement("forum.php?mod=announcement&id=1", "公告一") +
                        Announcement("https://other.wx.localhost/2", "公告二") +
                        Announcement("javascript:alert(1)", "公告三") +
                        Announcement("forum.php?mod=announcement&id=4", markup.toStdString()))));
  Open();
  ASSERT_TRUE(server.WaitForRequests(1));
  // All four announcements must be parsed before the ticks start.
  ASSERT_TRUE(ui_test::PumpUntil([&] { return Forum().News().ForumAnnouncements.size() == 4; }));

  struct Step {
    QString label;
    QStringList opened;
  };
  const QString first = QString::fromStdString(Root()) + "/forum.php?mod=announcement&id=1";
  // Each tick moves to the next title: a relative link opens against the root, the https one opens
  // as given, javascript opens nothing, the markup is shown as text, and the fifth tick wraps to
  // the first.
  const Step steps[] = {
      {"公告一", {first}},
      {"公告二", {"https://other.wx.localhost/2"}},
      {"公告三", {}},
      {markup, {QString::fromStdString(Root()) + "/forum.php?mod=announcement&id=4"}},
      {"公告一", {first}}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.label.toStdString());
    Tick("时钟_公告");
    EXPECT_TRUE(TextBecomes("标签70", step.label));
    // Plain-text format is what keeps the markup from being rendered as an image.
    EXPECT_EQ(Control<QLabel>("标签70")->textFormat(), Qt::PlainText);
    (void)window_->grab();
    EXPECT_FALSE(picture.Opened());
    browser_.opened.clear();
    window_->Button("超级按钮1")->click();
    EXPECT_EQ(browser_.opened, step.opened);
  }

  // 时钟1 shows the values of the last fetch, then fetches for the next tick.
  const std::size_t fetches = server.RequestsTo("/").size();
  Tick("时钟1");
  EXPECT_TRUE(TextBecomes(
      "标签_提示",
      "会员总数：10234 人；在线人数：87 位；让我们以雷鸣般的掌声欢迎新会员：小青 的加入"));
  EXPECT_TRUE(ui_test::PumpUntil([&] { return server.RequestsTo("/").size() == fetches + 1; }));
  // The home page is fetched without any Cookie header.
  for (const auto& request : server.RequestsTo("/")) EXPECT_FALSE(request.HasHeader("Cookie"));
}

TEST_F(ForumFeaturesTest, AnUnreachableForumLeavesEmptyStatisticsAndTheFailureText) {
  // Port 1 is not served, so every forum fetch fails.
  app().settings.forum_root = "https://forum.wx.localhost:1";
  Open();
  // The start shows whatever the fetch has stored by then: nothing.
  EXPECT_TRUE(TextBecomes("标签70", "读取公告失败，请联系我们反馈该条信息"));
  EXPECT_TRUE(TextBecomes("标签_提示",
                          "会员总数： 人；在线人数： 位；让我们以雷鸣般的掌声欢迎新会员： 的加入"));
  Tick("时钟_公告");
  EXPECT_TRUE(TextBecomes("标签70", "读取公告失败，请联系我们反馈该条信息"));
  browser_.opened.clear();
  // With the failure text showing, the button opens nothing.
  window_->Button("超级按钮1")->click();
  EXPECT_TRUE(browser_.opened.isEmpty());
}

class PostListTest : public ForumFeaturesTest {
 protected:
  PostListTest() {
    // The forum index points to one section, whose page has two posts; the second has a javascript
    // link that must never be opened.
    server.Reply("/forum.php", Gbk("<h2><a href=\"forum-2-1.html\">版块</a></h2>"));
    server.Reply("/forum-2-1.html", Gbk(Post("thread-10-1-1.html", "入门教程") +
                                        Post("javascript:void(0)", "坏链接")));
  }
  QTreeView* Posts() const { return window_->List("超级列表框_精品推荐"); }
  void Select(int row) { Posts()->setCurrentIndex(Posts()->model()->index(row, 0)); }
  bool RowsArrive(int rows) {
    // Waits up to 20 seconds, since the list loads after several fetches.
    return ui_test::PumpUntil([&] { return Posts()->model()->rowCount() == rows; }, 20000);
  }
};

TEST_F(PostListTest, RowActionsWriteTheStatusLineOpenAndCopy) {
  server.Reply("/Software/download/xz.txt", Gbk("主程序版本=v1.0.9\r\n"));
  Open();
  window_->Button("超级按钮_主导航_精品推荐")->click();
  ASSERT_TRUE(RowsArrive(2));
  const QString link = QString::fromStdString(Root()) + "/thread-10-1-1.html";

  enum class Act { Click, DoubleClick, Open, CopyTitle, CopyLink };
  struct Case {
    const char* name;
    int row;
    Act act;
    const char* status;  // nullptr: the status line is left as it was
    QStringList opened;
    QString clipboard;
  };
  const Case cases[] = {
      {"click", 0, Act::Click, "入门教程", {}, {}},
      {"click without link", 1, Act::Click, nullptr, {}, {}},
      {"double click", 0, Act::DoubleClick, "已调用默认浏览器打开链接", {link}, {}},
      {"open", 0, Act::Open, "已调用默认浏览器打开链接", {link}, {}},
      {"open without link", 1, Act::Open, "打开失败，没有内容", {}, {}},
      {"copy title", 1, Act::CopyTitle, "复制标题完成！", {}, "坏链接"},
      {"copy link", 0, Act::CopyLink, "复制链接完成！", {}, link},
      {"copy missing link", 1, Act::CopyLink, "复制失败，没有内容", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set before each case so a status line left unchanged can be told from a written one.
    app().port.SetText(base::Controls::标签_提示, "之前");
    ASSERT_TRUE(TextBecomes("标签_提示", "之前"));
    browser_.opened.clear();
    QGuiApplication::clipboard()->clear();
    Select(c.row);
    // Column 1 of the row, whose centre is the spot that is clicked.
    const QPoint at = Posts()->visualRect(Posts()->model()->index(c.row, 1)).center();
    switch (c.act) {
      case Act::Click:
        QTest::mouseClick(Posts()->viewport(), Qt::LeftButton, {}, at);
        break;
      case Act::DoubleClick:
        // As a user does it: the press of the first click picks the row.
        QTest::mouseClick(Posts()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(Posts()->viewport(), Qt::LeftButton, {}, at);
        break;
      case Act::Open:
        Menu("精品推荐", "打开链接");
        break;
      case Act::CopyTitle:
        Menu("精品推荐", "复制标题");
        break;
      case Act::CopyLink:
        Menu("精品推荐", "复制链接");
        break;
    }
    // Gives queued handlers time to write the status, browser and clipboard.
    QTest::qWait(50);
    EXPECT_EQ(Text("标签_提示"), c.status != nullptr ? QString::fromUtf8(c.status) : "之前");
    EXPECT_EQ(browser_.opened, c.opened);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), c.clipboard);
  }

  browser_.opened.clear();
  Menu("精品推荐", "查看更多");
  // More posts opens the forum's gid=37 page.
  EXPECT_EQ(browser_.opened, QStringList{QString::fromStdString(Root()) + "/forum.php?gid=37"});

  // A refresh numbers from 1 again and repeats the version check.
  Menu("精品推荐", "刷新内容");
  EXPECT_TRUE(ui_test::PumpUntil(
      [&] { return server.RequestsTo("/Software/download/xz.txt").size() == 2; }, 20000));
  ASSERT_TRUE(RowsArrive(2));
  // The first column numbers the rows, and after a refresh it starts from "1" again.
  EXPECT_EQ(Posts()->model()->index(0, 0).data().toString(), "1");
  // The version the forum publishes is ours: nothing was unpacked or started.
  EXPECT_FALSE(std::filesystem::exists(dir() / "xz.exe"));
  EXPECT_FALSE(std::filesystem::exists(dir() / "gx.ini"));
}

TEST_F(PostListTest, AnotherPublishedVersionStartsTheUpdaterFromThePostLoad) {
  // v1.1.0 differs from the program's v1.0.9, so the post load starts the updater.
  server.Reply("/Software/download/xz.txt", Gbk("主程序版本=v1.1.0\r\n"));
  Open();
  ASSERT_TRUE(ui_test::PumpUntil([&] { return std::filesystem::exists(dir() / "ran"); }, 20000));
  EXPECT_TRUE(TextBecomes("标签_提示", "启动在线更新器成功"));
  // The downloaded archive is removed once unpacked.
  EXPECT_FALSE(std::filesystem::exists(dir() / "xz.zip"));
}

struct SettingsCase {
  const char* item;
  QStringList opened;
};

TEST_F(ForumFeaturesTest, SettingsLinksAndTheLogoOpenTheForumAndTheSite) {
  Open();
  // The tutorial opens the forum's gid=42 page; the official site opens website_root as it stands.
  const SettingsCase cases[] = {
      {"使用教程", {QString::fromStdString(Root()) + "/forum.php?gid=42"}},
      {"官方网站", {"https://site.wx.localhost"}},
  };
  for (const SettingsCase& c : cases) {
    SCOPED_TRACE(c.item);
    browser_.opened.clear();
    Menu("设置", c.item);
    EXPECT_EQ(browser_.opened, c.opened);
  }
  browser_.opened.clear();
  window_->Button("图形按钮1")->click();
  EXPECT_EQ(browser_.opened, QStringList{"https://site.wx.localhost"});

  // A site address that is no web address opens nothing.
  app().settings.website_root = "file:///etc/passwd";
  browser_.opened.clear();
  Menu("设置", "官方网站");
  window_->Button("图形按钮1")->click();
  EXPECT_TRUE(browser_.opened.isEmpty());
}

TEST_F(ForumFeaturesTest, CheckForUpdatesUnpacksConfiguresAndStartsTheUpdater) {
  Open();
  Menu("设置", "检测更新");
  ASSERT_TRUE(ui_test::PumpUntil([&] { return std::filesystem::exists(dir() / "ran"); }, 10000));
  EXPECT_TRUE(TextBecomes("标签_提示", "启动在线更新器成功"));
  // The mark holds the script's argument, "update".
  EXPECT_EQ(base::ReadFileBytes(dir() / "ran").value_or(""), "update\n");
  EXPECT_FALSE(std::filesystem::exists(dir() / "xz.zip"));
  // gx.ini is GB18030 with CRLF lines: the current version, the product name, id=1 and the version
  // file's address on the forum.
  const std::string ini = base::Gb18030ToUtf8(base::ReadFileBytes(dir() / "gx.ini").value_or(""));
  EXPECT_EQ(ini, "[配置]\r\n版本=v1.0.9\r\n文件名=青岚群助\r\nid=1\r\ndownload=" + Root() +
                     "/Software/download/xz.txt\r\n");
}

TEST_F(ForumFeaturesTest, ShortcutLandsOnTheDesktopOrReportsItsFailure) {
  testing_support::TempFolder home;
  // HOME is saved because setenv changes it for the whole process; it is put back at the end of
  // the test.
  const std::string old_home = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
  ::setenv("HOME", home.path().c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (home.path() / "config").c_str(), 1);
  Open();
  // No desktop folder: nothing to put it in.
  Menu("设置", "快捷方式");
  EXPECT_TRUE(TextBecomes("标签_提示", "创建快捷失败"));
  std::filesystem::create_directories(home.path() / "Desktop");
  Menu("设置", "快捷方式");
  EXPECT_TRUE(TextBecomes("标签_提示", "已在桌面上创建了快捷方式"));
  // The shortcut file is named 碧溪群助.desktop.
  EXPECT_TRUE(std::filesystem::exists(home.path() / "Desktop" / "碧溪群助.desktop"));
  ::setenv("HOME", old_home.c_str(), 1);
  ::unsetenv("XDG_CONFIG_HOME");
}

TEST_F(ForumFeaturesTest, AboutBoxShowsTheProductAndItsVersionOnce) {
  Open();
  Menu("设置", "关于我们");
  // Chosen twice, and still only one about window may be visible.
  Menu("设置", "关于我们");
  const auto windows = QApplication::topLevelWidgets();
  int abouts = 0;
  for (QWidget* w : windows)
    if (auto* about = qobject_cast<ui::AboutWindow*>(w); about != nullptr && about->isVisible()) {
      ++abouts;
      QStringList texts;
      for (auto* label : about->findChildren<QLabel*>()) texts << label->text();
      EXPECT_TRUE(texts.join('|').contains("青岚群助")) << texts.join('|').toStdString();
      EXPECT_TRUE(texts.join('|').contains("v1.0.9"));
    }
  EXPECT_EQ(abouts, 1);
}

class FeedbackTest : public ForumFeaturesTest {
 protected:
  FeedbackTest() {
    // The form hash is taken from the link's formhash=ab12, not from the input's value x, and the
    // page sets the forum_auth cookie.
    server.Reply(
        "/forum-43-1.html",
        ScriptedReply{.body = "<input name=\"formhash\" value=\"x\"><a href=\"a?formhash=ab12\">",
                      .headers = {{"Set-Cookie", "forum_auth=f1; path=/"}},
                      .content_type = "text/html; charset=utf-8"});
  }
  ui::FeedbackWindow* OpenFeedback() {
    if (window_ == nullptr) Open();
    Menu("设置", "意见反馈");
    // Looks up the visible top-level window whose object name is FeedbackWindow; it is null if
    // none opened.
    auto* window = qobject_cast<ui::FeedbackWindow*>(FindTop("FeedbackWindow"));
    return window;
  }
  // The recommended-post load reads forum.php too, by GET.
  std::vector<testing_support::RecordedRequest> NewThreadPosts() const {
    std::vector<testing_support::RecordedRequest> posts;
    // Only non-GET requests count as new-thread posts.
    for (auto& request : server.RequestsTo("/forum.php"))
      if (request.method != "GET") posts.push_back(request);
    return posts;
  }
  static QWidget* FindTop(const char* name) {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == QString::fromUtf8(name) && w->isVisible()) return w;
    return nullptr;
  }
};

TEST_F(FeedbackTest, SubmitNeedsBothTextsAndClearKeepsTheTitle) {
  QPointer<ui::FeedbackWindow> window = OpenFeedback();
  ASSERT_NE(window, nullptr);
  auto* title = window->findChild<QLineEdit*>("编辑框_标题");
  auto* text = window->findChild<QPlainTextEdit*>("编辑框_内容");
  auto* submit = window->findChild<QPushButton*>("超级按钮2");
  window->activateWindow();
  text->setFocus();
  submit->click();
  // With an empty title, submit moves focus to the title; once blanks fill the title, focus moves
  // to the text instead.
  EXPECT_TRUE(ui_test::PumpUntil([&] { return title->hasFocus(); }, 1000));
  title->setText("   ");  // blanks are a title
  submit->click();
  EXPECT_TRUE(ui_test::PumpUntil([&] { return text->hasFocus(); }, 1000));
  text->setPlainText("内容");
  // 超级按钮3 clears the text but keeps the title and leaves submit enabled.
  window->findChild<QPushButton*>("超级按钮3")->click();
  EXPECT_EQ(text->toPlainText(), "");
  EXPECT_EQ(title->text(), "   ");
  EXPECT_TRUE(submit->isEnabled());
  EXPECT_TRUE(NewThreadPosts().empty());

  browser_.opened.clear();
  // 超级按钮4 opens the forum's feedback board and closes the window.
  window->findChild<QPushButton*>("超级按钮4")->click();
  EXPECT_EQ(browser_.opened, QStringList{QString::fromStdString(Root()) + "/forum-43-1.html"});
  EXPECT_TRUE(ui_test::PumpUntil([&] { return window == nullptr; }));
}

TEST_F(FeedbackTest, ChineseTitlePostsWithTheForumsOwnCookiesAndReportsTheOutcome) {
  struct Case {
    const char* name;
    std::string reply;
    const char* status;
  };
  const Case cases[] = {
      {"shown", "<html><head><title>意见 反馈 - 论坛</title>",
       "提交成功！非常感谢您的意见，我们会尽快回复，请在论坛查看回复结果！"},
      {"other title", "<html><head><title>提示信息 - 论坛</title>",
       "提交失败！请在论坛提交，谢谢！"},
  };
  // Program cookies are set so the test can check they are neither sent to the forum nor changed.
  app().http.WxCookies.Set("wxuin=1; ");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.ClearRequests();
    server.Reply("/forum.php",
                 ScriptedReply{.body = c.reply, .content_type = "text/html; charset=utf-8"});
    // Each window fetches the token anew; its post waits for it.
    const size_t fetches = server.RequestsTo("/forum-43-1.html").size();
    QPointer<ui::FeedbackWindow> window = OpenFeedback();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(ui_test::PumpUntil([&] {
      // The post needs the token from this window's own fetch, so both the new fetch and the hash
      // ab12 are awaited.
      return server.RequestsTo("/forum-43-1.html").size() == fetches + 1 &&
             Forum().Feedback().FormHash() == "ab12";
    }));
    window->findChild<QLineEdit*>("编辑框_标题")->setText("意见 反馈");
    window->findChild<QPlainTextEdit*>("编辑框_内容")->setPlainText("第一行\n第二行");
    auto* submit = window->findChild<QPushButton*>("超级按钮2");
    submit->click();
    // Submit stays disabled while the post is in flight.
    EXPECT_FALSE(submit->isEnabled());
    EXPECT_TRUE(TextBecomes("标签_提示", QString::fromUtf8(c.status)));
    EXPECT_TRUE(ui_test::PumpUntil([&] { return window == nullptr; }));

    const auto posts = NewThreadPosts();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].host, "forum.wx.localhost");
    EXPECT_EQ(posts[0].query, "mod=post&action=newthread&fid=43&extra=&topicsubmit=yes");
    // Only the forum's own cookie goes with the post; wxuin stays out.
    EXPECT_EQ(posts[0].Header("Cookie").find("wxuin"), std::string::npos);
    EXPECT_NE(posts[0].Header("Cookie").find("forum_auth=f1"), std::string::npos);
    const std::string& body = posts[0].body;
    // The body must begin with the form hash, followed by the post time.
    EXPECT_EQ(body.rfind("formhash=ab12&posttime=", 0), 0u) << body;
    // Subject and message are UTF-8 percent-encoded, with the space as %20 and the line break as
    // %0A.
    EXPECT_NE(body.find("&wysiwyg=1&subject=%E6%84%8F%E8%A7%81%20%E5%8F%8D%E9%A6%88&message="
                        "%E7%AC%AC%E4%B8%80%E8%A1%8C%0A%E7%AC%AC%E4%BA%8C%E8%A1%8C"),
              std::string::npos)
        << body;
  }
  // The program's cookies are left exactly as set before the posts.
  EXPECT_EQ(app().http.WxCookies.Get(), "wxuin=1; ");
}

}  // namespace

#include "forum_features_test.moc"
