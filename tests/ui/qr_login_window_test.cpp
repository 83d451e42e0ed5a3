#include "ui/qr_login_window.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/fake_wechat_sign_in.h"
#include "support/web_test_fixture.h"
#include "ui/main_window.h"
#include "ui_test_support.h"

namespace {

using testing_support::FakeWeChatSignIn;
using testing_support::ScriptedReply;
using ui::QrLoginWindow;

constexpr auto kBound = std::chrono::seconds(10);

class QrLoginWindowTest : public ::testing::Test {
 protected:
  QrLoginWindowTest() : fake_(web_.server, web_.hosts()) {}

  // Opens the window as the main window does, with a recorded session start, which runs
  // `on_session` first.
  QrLoginWindow* Open(std::function<void()> on_session = {}) {
    webclient::QrSignInOptions options;
    options.poll_pause = std::chrono::milliseconds(5);
    options.start_session = [this, on_session](webclient::WebClient&) {
      if (on_session) on_session();
      ++sessions_started_;
    };
    window_ = new QrLoginWindow(client_, nullptr, options);
    window_->show();
    return window_;
  }
  template <class T>
  T* Child(const char* name) const {
    return window_->findChild<T*>(QString::fromUtf8(name));
  }
  QSize PictureSize() const { return Child<QLabel>("图片框1")->pixmap().size(); }
  QRgb PictureCentre() const {
    const QImage image = Child<QLabel>("图片框1")->pixmap().toImage();
    return image.pixel(image.width() / 2, image.height() / 2);
  }
  QString Caption() const { return Child<QLabel>("标签1")->text(); }
  QImage ShownPicture() const {
    return Child<QLabel>("图片框1")->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
  }
  bool RefreshRunning() {
    const std::vector<std::string> names = web_.app().threads.RunningNames();
    return std::find(names.begin(), names.end(), "QrRefresh") != names.end();
  }
  // The poll the service holds, so that the QR thread sits in it.
  void HoldPolls() {
    ScriptedReply held = FakeWeChatSignIn::Poll(testing_support::LoginExpiredText());
    held.hang = true;
    fake_.ServeLoginPolls({held});
  }

  testing_support::WebTestFixture web_;
  webclient::WebClient client_{web_.app(), web_.rules};
  FakeWeChatSignIn fake_;
  QPointer<ui::QrLoginWindow> window_;
  std::atomic<int> sessions_started_{0};
};

TEST_F(QrLoginWindowTest, LayoutTextsAndPictures) {
  fake_.ServeQrCodes({"u1"});
  web_.server.Reply("/qrcode/u1",
                    ScriptedReply{.body = ui_test::PngBytes(QSize(430, 430), Qt::red)});
  HoldPolls();
  Open();

  EXPECT_EQ(window_->size(), QSize(244, 314));
  EXPECT_TRUE(window_->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(Child<QLabel>("标签1")->geometry(), QRect(8, 0, 184, 24));
  EXPECT_EQ(Caption(), QStringLiteral("请用手机微信扫描二维码"));
  EXPECT_EQ(Child<QPushButton>("超级按钮2")->geometry(), QRect(219, 0, 24, 24));
  EXPECT_EQ(Child<QPushButton>("超级按钮2")->text(), QStringLiteral("×"));
  EXPECT_EQ(Child<QLabel>("图片框1")->geometry(), QRect(2, 24, 240, 240));
  EXPECT_EQ(Child<QPushButton>("超级按钮1")->geometry(), QRect(76, 274, 94, 32));
  EXPECT_EQ(Child<QPushButton>("超级按钮1")->text(), QStringLiteral("刷新二维码"));
  // Until the code comes, the drawn stand-in.
  EXPECT_EQ(PictureSize(), QSize(240, 240));

  // The service's picture, fitted into the box.
  ASSERT_TRUE(ui_test::PumpUntil([&] { return PictureCentre() == QColor(Qt::red).rgb(); }));
  EXPECT_EQ(PictureSize(), QSize(240, 240));

  // The refresh fetches another code beside the running poll.
  web_.server.Reply("/qrcode/u1",
                    ScriptedReply{.body = ui_test::PngBytes(QSize(200, 200), Qt::blue)});
  Child<QPushButton>("超级按钮1")->click();
  ASSERT_TRUE(ui_test::PumpUntil([&] { return PictureCentre() == QColor(Qt::blue).rgb(); }));
  EXPECT_EQ(PictureSize(), QSize(200, 200));
  EXPECT_EQ(web_.server.RequestsTo("/jslogin").size(), 2u);
  delete window_;
}

TEST_F(QrLoginWindowTest, AScanWithoutAvatarShowsThePlaceholderAvatar) {
  fake_.ServeQrCodes({"u1"});
  ScriptedReply held = FakeWeChatSignIn::Poll(testing_support::LoginExpiredText());
  held.hang = true;
  fake_.ServeLoginPolls({FakeWeChatSignIn::Poll(testing_support::LoginScannedText("")), held});
  Open();

  ASSERT_TRUE(
      ui_test::PumpUntil([&] { return Caption() == QStringLiteral("扫描成功，请确认登录"); }));
  ASSERT_TRUE(ui_test::PumpUntil([&] { return PictureSize() == QSize(85, 85); }));
  EXPECT_EQ(Child<QLabel>("图片框1")->pixmap().toImage().convertToFormat(QImage::Format_RGB32),
            ui::PlaceholderAvatar());
  delete window_;
}

TEST_F(QrLoginWindowTest, ClosingDuringAPollStopsTheThreadAndStartsNoSession) {
  fake_.ServeQrCodes({"u1"});
  HoldPolls();
  Open();
  const base::ThreadId thread = window_->SignInThread();
  ASSERT_NE(thread, 0u);
  EXPECT_EQ(web_.app().state.QrPollThreadHandle.load(), thread);
  ASSERT_TRUE(web_.server.WaitForRequests(4, kBound));  // the poll is held

  Child<QPushButton>("超级按钮2")->click();

  // The held poll is never answered: only the stop can end the thread.
  EXPECT_TRUE(web_.app().threads.Join(thread, kBound));
  EXPECT_TRUE(ui_test::PumpUntil([&] { return window_.isNull(); }));
  EXPECT_EQ(web_.app().state.WxSignedIn.load(), 0);
  EXPECT_EQ(sessions_started_.load(), 0);
}

TEST_F(QrLoginWindowTest, AConfirmedSignInClosesTheWindow) {
  fake_.ServeQrCodes({"u1"});
  fake_.ServeLoginPolls({FakeWeChatSignIn::Poll(testing_support::LoginConfirmedText(
      FakeWeChatSignIn::RedirectAddress(web_.hosts().main_web)))});
  fake_.ServeTokens({testing_support::SessionTokens{}});
  Open();

  EXPECT_TRUE(ui_test::PumpUntil([&] { return window_.isNull(); }, 10000));
  EXPECT_EQ(web_.app().state.WxSignedIn.load(), 1);
  EXPECT_EQ(sessions_started_.load(), 1);
}

TEST_F(QrLoginWindowTest, TheSignInButtonOpensOneWindowOrSignsOut) {
  fake_.ServeQrCodes({"u1"});
  HoldPolls();
  auto main_window = std::make_unique<ui::MainWindow>(web_.app(), client_);
  auto* button = main_window->findChild<QPushButton*>(QStringLiteral("超级按钮_登录"));
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->text(), QStringLiteral("微信登录"));
  EXPECT_EQ(web_.port.GetButtonColours(base::Controls::超级按钮_登录),
            (base::ButtonColours{{0, 136, 255}, {255, 80, 128}, {0, 136, 255}}));

  button->click();
  button->click();
  const auto windows = main_window->findChildren<QrLoginWindow*>();
  ASSERT_EQ(windows.size(), 1);
  EXPECT_TRUE(windows[0]->isVisible());
  const base::ThreadId thread = windows[0]->SignInThread();
  delete windows[0];
  EXPECT_TRUE(web_.app().threads.Join(thread, kBound));

  // Signed in, the same button signs out and opens nothing.
  web_.SignIn();
  button->click();
  EXPECT_TRUE(ui_test::PumpUntil([&] {
    return !web_.server.RequestsTo("/cgi-bin/mmwebwx-bin/webwxlogout").empty() &&
           web_.app().state.WxSignedIn.load() == 0;
  }));
  EXPECT_TRUE(main_window->findChildren<QrLoginWindow*>().isEmpty());
}

// While the session starts (the button still reads "微信登录"), a click starts no second sign-in:
// a new QR window would replace the cookies the running start works with.
TEST_F(QrLoginWindowTest, AClickDuringTheSessionStartStartsNoSecondSignIn) {
  fake_.ServeQrCodes({"u1"});
  fake_.ServeLoginPolls({FakeWeChatSignIn::Poll(testing_support::LoginConfirmedText(
      FakeWeChatSignIn::RedirectAddress(web_.hosts().main_web)))});
  fake_.ServeTokens({testing_support::SessionTokens{}});
  web_.server.Reply("/cgi-bin/mmwebwx-bin/webwxinit", ScriptedReply{.hang = true});
  auto main_window = std::make_unique<ui::MainWindow>(web_.app(), client_);
  auto* button = main_window->findChild<QPushButton*>(QStringLiteral("超级按钮_登录"));
  ASSERT_NE(button, nullptr);

  button->click();
  ASSERT_TRUE(ui_test::PumpUntil([&] {
    return main_window->findChildren<QrLoginWindow*>().isEmpty() &&
           !web_.server.RequestsTo("/cgi-bin/mmwebwx-bin/webwxinit").empty();
  }, 10000));
  const base::ThreadId session_thread = web_.app().state.SyncThreadHandle.load();
  ASSERT_TRUE(web_.app().threads.IsRunning(session_thread));
  const std::string jar = web_.app().http.WxCookies.Get();

  button->click();
  ui_test::PumpUntil([] { return false; }, 300);
  EXPECT_TRUE(main_window->findChildren<QrLoginWindow*>().isEmpty());
  EXPECT_EQ(web_.server.RequestsTo("/").size(), 1u);
  EXPECT_EQ(web_.app().http.WxCookies.Get(), jar);
  EXPECT_TRUE(web_.app().threads.IsRunning(session_thread));
  EXPECT_EQ(web_.app().state.WxSignedIn.load(), 1);
}

// The user asks for a new code, the service is slow to give the refresh its home page, and
// meanwhile the code still shown is confirmed on the phone: the session keeps the cookies its
// sign-in got, whether the refresh is stopped by the window's close or its home page comes
// after the confirmation, and the code that was confirmed stays the one on record.
struct SlowRefreshCase {
  const char* name;
  bool answered_late;  // the home page comes before the window closes; else the close cuts it
};

class QrRefreshDuringSignInTest : public QrLoginWindowTest,
                                  public ::testing::WithParamInterface<SlowRefreshCase> {};

TEST_P(QrRefreshDuringSignInTest, TheSessionKeepsItsCookies) {
  fake_.ServeQrCodes({"u1", "u2"});
  ScriptedReply slow = FakeWeChatSignIn::HomePage();
  slow.hang = true;
  web_.server.ReplyInTurn("/", {FakeWeChatSignIn::HomePage(), slow});
  // The code is confirmed once the refresh waits for its home page.
  const std::string confirmed =
      testing_support::LoginConfirmedText(FakeWeChatSignIn::RedirectAddress(web_.hosts().main_web));
  web_.server.Handle(testing_support::kLoginPollPath, [this, confirmed](const auto&) {
    (void)web_.server.WaitUntil([&] { return web_.server.RequestsTo("/").size() >= 2; }, kBound);
    return FakeWeChatSignIn::Poll(confirmed);
  });
  fake_.ServeTokens({testing_support::SessionTokens{}});
  std::string jar_at_start;
  Open([&] {
    jar_at_start = web_.app().http.WxCookies.Get();
    if (!GetParam().answered_late) return;
    web_.server.ReleaseHangs();
    (void)web_.server.WaitUntil([&] { return !RefreshRunning(); }, kBound);
  });
  ASSERT_TRUE(web_.server.WaitUntil(
      [&] { return !web_.server.RequestsTo(testing_support::kLoginPollPath).empty(); }, kBound));
  Child<QPushButton>("超级按钮1")->click();

  ASSERT_TRUE(ui_test::PumpUntil([&] { return window_.isNull(); }, 10000));
  ASSERT_TRUE(web_.server.WaitUntil([&] { return !RefreshRunning(); }, kBound));
  EXPECT_EQ(sessions_started_.load(), 1);
  for (const char* cookie : {"wxuin=2100123456", "wxsid=QwErTy12sid", "webwx_data_ticket=gSdata01"})
    EXPECT_NE(jar_at_start.find(cookie), std::string::npos) << jar_at_start;
  EXPECT_EQ(web_.app().http.WxCookies.Get(), jar_at_start);
  EXPECT_EQ(web_.app().state.qr.Get().QrUuid, "u1");
}

INSTANTIATE_TEST_SUITE_P(Cases, QrRefreshDuringSignInTest,
                         ::testing::Values(SlowRefreshCase{"StoppedByTheClose", false},
                                           SlowRefreshCase{"AnsweredLate", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// What a refresh leaves in the picture box once its reply is in. One overtaken by a confirmation
// writes nothing, so when that confirmation's tokens are refused, the code the sign-in shows and
// polls next stays on screen and can still be scanned; one whose fetch failed shows the drawn
// stand-in in place of the code.
struct RefreshOutcomeCase {
  const char* name;
  // The code shown is confirmed while the refresh waits for its home page, and the tokens are
  // refused; else the refresh's jslogin fails.
  bool overtaken;
};

class QrRefreshOutcomeTest : public QrLoginWindowTest,
                             public ::testing::WithParamInterface<RefreshOutcomeCase> {};

TEST_P(QrRefreshOutcomeTest, OnlyAFailedFetchShowsTheStandIn) {
  const bool overtaken = GetParam().overtaken;
  fake_.ServeQrCodes({"u1", "u2"});
  const std::string first_code = ui_test::PngBytes(QSize(200, 200), Qt::red);
  const std::string next_code = ui_test::PngBytes(QSize(180, 180), Qt::blue);
  web_.server.Reply("/qrcode/u1", ScriptedReply{.body = first_code, .content_type = "image/png"});
  web_.server.Reply("/qrcode/u2", ScriptedReply{.body = next_code, .content_type = "image/png"});
  if (overtaken) {
    ScriptedReply slow = FakeWeChatSignIn::HomePage();
    slow.hang = true;
    web_.server.ReplyInTurn("/",
                            {FakeWeChatSignIn::HomePage(), slow, FakeWeChatSignIn::HomePage()});
    fake_.ServeTokens({testing_support::SessionTokens{.ret = "1203"}});
  } else {
    web_.server.ReplyInTurn("/jslogin",
                            {ScriptedReply{.body = testing_support::JsloginReplyText("u1"),
                                           .content_type = "application/javascript"},
                             ScriptedReply{.status = 503}});
  }
  // The first poll is confirmed once the refresh waits for its home page; every other poll is
  // held and then brings nothing new, so the code shown stays the one polled.
  const std::string confirmed =
      testing_support::LoginConfirmedText(FakeWeChatSignIn::RedirectAddress(web_.hosts().main_web));
  auto polls = std::make_shared<std::atomic<int>>(0);
  web_.server.Handle(testing_support::kLoginPollPath, [this, overtaken, confirmed,
                                                       polls](const auto&) {
    if (overtaken && polls->fetch_add(1) == 0) {
      (void)web_.server.WaitUntil([&] { return web_.server.RequestsTo("/").size() >= 2; }, kBound);
      return FakeWeChatSignIn::Poll(confirmed);
    }
    ScriptedReply nothing_new = FakeWeChatSignIn::Poll("window.code=0;");
    nothing_new.hang = true;
    return nothing_new;
  });
  const auto polled = [&](const std::string& uuid) {
    const auto requests = web_.server.RequestsTo(testing_support::kLoginPollPath);
    return !requests.empty() && requests.back().QueryValue("uuid") == uuid;
  };
  const QImage first_picture =
      QImage::fromData(QByteArray::fromStdString(first_code)).convertToFormat(QImage::Format_RGB32);
  const QImage next_picture =
      QImage::fromData(QByteArray::fromStdString(next_code)).convertToFormat(QImage::Format_RGB32);
  Open();
  ASSERT_TRUE(ui_test::PumpUntil([&] { return polled("u1") && ShownPicture() == first_picture; }));
  Child<QPushButton>("超级按钮1")->click();

  if (overtaken) {
    // The refused tokens bring the next code, which is shown and polled while the refresh
    // still waits.
    ASSERT_TRUE(ui_test::PumpUntil([&] { return polled("u2") && ShownPicture() == next_picture; }));
    ASSERT_TRUE(RefreshRunning());
    web_.server.ReleaseHangs();
  }
  ASSERT_TRUE(web_.server.WaitUntil([&] { return !RefreshRunning(); }, kBound));
  // Whatever the refresh handed to the window before it ended is on screen now.
  QCoreApplication::sendPostedEvents();

  if (overtaken) {
    EXPECT_TRUE(ShownPicture() == next_picture)
        << (ShownPicture() == ui::QrPlaceholderPicture() ? "the stand-in replaced the code"
                                                         : "another picture is shown");
    EXPECT_EQ(Caption(), QStringLiteral("登录失败请重扫描二维码"));
    EXPECT_TRUE(polled("u2"));
    EXPECT_EQ(web_.app().state.qr.Get().QrUuid, "u2");
  } else {
    EXPECT_TRUE(ShownPicture() == ui::QrPlaceholderPicture());
    EXPECT_EQ(Caption(), QStringLiteral("请用手机微信扫描二维码"));
  }
  EXPECT_EQ(sessions_started_.load(), 0);
  delete window_;
}

INSTANTIATE_TEST_SUITE_P(Cases, QrRefreshOutcomeTest,
                         ::testing::Values(RefreshOutcomeCase{"OvertakenByAConfirmation", true},
                                           RefreshOutcomeCase{"FetchFailed", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
