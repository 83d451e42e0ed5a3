#include "webclient/qr_sign_in.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "support/fake_wechat_sign_in.h"
#include "support/fake_wechat_sync.h"
#include "support/web_test_fixture.h"
#include "webclient/sign_out.h"

namespace {

using testing_support::FakeWeChatSignIn;
using testing_support::QrPictureFor;
using testing_support::ScriptedReply;
using testing_support::SessionTokens;
using Event = std::pair<std::string, std::string>;

constexpr auto kBound = std::chrono::seconds(10);
const std::string kScan(webclient::kQrCaptionScan);

// What the sign-in showed, in order.
class RecordingQrView : public webclient::QrSignInView {
 public:
  void SetCaption(const std::string& text) override { Add("caption", text); }
  void ShowQrCode(const std::string& picture) override { Add("qr", picture); }
  void ShowScannerAvatar(const std::string& picture) override { Add("avatar", picture); }
  void Close() override { Add("close", ""); }

  std::vector<Event> Events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  bool WaitForEvents(std::size_t count) const {
    std::unique_lock lock(mutex_);
    return added_.wait_for(lock, kBound, [&] { return events_.size() >= count; });
  }

 private:
  void Add(std::string what, std::string value) {
    std::lock_guard lock(mutex_);
    events_.emplace_back(std::move(what), std::move(value));
    added_.notify_all();
  }
  mutable std::mutex mutex_;
  mutable std::condition_variable added_;
  std::vector<Event> events_;
};

class QrSignInTest : public ::testing::Test {
 protected:
  QrSignInTest() : fake_(web_.server, web_.hosts()) {}

  // Runs the sign-in on its own thread as the window does, with a short pause between polls
  // and a recorded session start, and waits for it to return.
  void RunSignIn() {
    const base::ThreadId id = StartSignIn();
    ASSERT_TRUE(web_.app().threads.Join(id, kBound));
  }
  base::ThreadId StartSignIn(std::chrono::milliseconds pause = std::chrono::milliseconds(5)) {
    webclient::QrSignInOptions options;
    options.poll_pause = pause;
    options.start_session = [this](webclient::WebClient& client) {
      signed_in_at_session_start_ = client.app.state.WxSignedIn.load();
      ++sessions_started_;
    };
    const base::ThreadId id = webclient::RunQrSignInThread(client_, view_, options).Release();
    EXPECT_NE(id, 0u);
    EXPECT_EQ(web_.app().state.QrPollThreadHandle.load(), id);
    return id;
  }
  std::vector<testing_support::RecordedRequest> Polls() const {
    return web_.server.RequestsTo(testing_support::kLoginPollPath);
  }
  std::vector<testing_support::RecordedRequest> Logouts() const {
    return web_.server.RequestsTo("/cgi-bin/mmwebwx-bin/webwxlogout");
  }

  testing_support::WebTestFixture web_;
  webclient::WebClient client_{web_.app(), web_.rules};
  FakeWeChatSignIn fake_;
  std::shared_ptr<RecordingQrView> view_ = std::make_shared<RecordingQrView>();
  std::atomic<int> sessions_started_{0};
  std::atomic<int> signed_in_at_session_start_{-1};
};

TEST_F(QrSignInTest, FetchQrCodeStartsAFreshJarFromTheHomePage) {
  // Whatever an earlier session left in the jar goes neither out nor stays.
  web_.app().http.WxCookies.Set("wxsid=old; webwx_data_ticket=old");
  fake_.ServeQrCodes({"gYmgd1grLg=="});
  RecordingQrView view;

  const webclient::QrFetch fetch = webclient::FetchQrCode(client_, view);
  EXPECT_EQ(fetch.outcome, webclient::QrFetchOutcome::kFetched);
  EXPECT_EQ(fetch.picture, QrPictureFor("gYmgd1grLg=="));

  EXPECT_EQ(web_.app().state.qr.Get().QrUuid, "gYmgd1grLg==");
  EXPECT_EQ(view.Events(), (std::vector<Event>{{"caption", kScan}}));
  const auto requests = web_.server.Requests();
  ASSERT_EQ(requests.size(), 3u);
  const std::string after_home = FakeWeChatSignIn::kHomeCookies;
  const std::string after_jslogin =
      std::string(FakeWeChatSignIn::kJsloginCookies) + "; " + FakeWeChatSignIn::kHomeCookies;
  fake_.ExpectHomePageRequest(requests[0]);
  fake_.ExpectJsloginRequest(requests[1], after_home);
  fake_.ExpectQrPictureRequest(requests[2], "gYmgd1grLg==", after_jslogin);
  EXPECT_EQ(web_.app().http.WxCookies.Get(), after_jslogin);
}

TEST_F(QrSignInTest, FailedJsloginLeavesNoUuidAndNoPicture) {
  web_.app().state.qr.Update([](base::QrSignInValues& qr) { qr.QrUuid = "stale"; });
  RecordingQrView view;  // nothing scripted: every request is answered 404 with no body
  const webclient::QrFetch fetch = webclient::FetchQrCode(client_, view);
  EXPECT_EQ(fetch.outcome, webclient::QrFetchOutcome::kFailed);
  EXPECT_EQ(fetch.picture, "");
  EXPECT_EQ(web_.app().state.qr.Get().QrUuid, "");
  EXPECT_EQ(view.Events(), (std::vector<Event>{{"caption", kScan}}));
}

// A new code asked for (the refresh button) while the service is slow, and meanwhile the code
// shown is confirmed: the fetch is refused and shows nothing, neither a caption nor a picture, so
// whatever code the sign-in shows next stays on screen.
TEST_F(QrSignInTest, AFetchOvertakenByAConfirmationShowsNothing) {
  fake_.ServeQrCodes({"u2"});
  ScriptedReply slow = FakeWeChatSignIn::HomePage();
  slow.hang = true;
  web_.server.Reply("/", slow);
  fake_.ServeLoginPolls({FakeWeChatSignIn::Poll(testing_support::LoginConfirmedText(
      FakeWeChatSignIn::RedirectAddress(web_.hosts().main_web)))});
  web_.app().state.qr.Update([](base::QrSignInValues& qr) { qr.QrUuid = "u1"; });
  web_.app().http.WxCookies.Set("webwxuvid=uv01");

  const base::ThreadId refresh =
      web_.app()
          .threads
          .Start("QrRefresh",
                 [client = client_, view = view_](std::stop_token) mutable {
                   webclient::ShowNewQrCode(client, *view);
                 })
          .Release();
  ASSERT_TRUE(web_.server.WaitForRequests(1, kBound));  // the home page is held
  ASSERT_EQ(webclient::PollQrSignInStatus(client_), webclient::kLoginConfirmed);
  web_.server.ReleaseHangs();
  ASSERT_TRUE(web_.app().threads.Join(refresh, kBound));

  EXPECT_EQ(view_->Events(), std::vector<Event>{});
  EXPECT_TRUE(web_.server.RequestsTo("/jslogin").empty());
  EXPECT_EQ(web_.app().state.qr.Get().QrUuid, "u1");
  EXPECT_EQ(web_.app().http.WxCookies.Get(), "webwxuvid=uv01");
}

TEST(QrUuidTest, UuidsThatWouldChangeTheAddressAreEncoded) {
  EXPECT_EQ(webclient::UuidForAddress("gYmgd1grLg=="), "gYmgd1grLg==");
  EXPECT_EQ(webclient::UuidForAddress("Ab-_.~+9"), "Ab-_.~+9");
  EXPECT_EQ(webclient::UuidForAddress("a/../b?x=1#&c d%"), "a%2F..%2Fb%3Fx=1%23%26c%20d%25");
}

TEST_F(QrSignInTest, FetchSessionTokensStoresTheTokensAndLightsTheLamp) {
  web_.app().http.WxCookies.Set("webwxuvid=uv01");
  web_.app().state.qr.Update([&](base::QrSignInValues& qr) {
    qr.WxRedirectUri = FakeWeChatSignIn::RedirectAddress(web_.hosts().second_web);
  });
  fake_.ServeTokens({SessionTokens{}});

  ASSERT_TRUE(webclient::FetchSessionTokens(client_));

  const base::WebSessionValues session = web_.app().state.session.Get();
  EXPECT_EQ(session.WxSkey, "@crypt_3f2a_skey");
  EXPECT_EQ(session.WxSid, "QwErTy12sid");
  EXPECT_EQ(session.WxUin, "2100123456");
  EXPECT_EQ(session.WxPassTicket, "AbC%2Bdef");
  const auto requests = web_.server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  fake_.ExpectTokenRequest(requests[0], web_.hosts().second_web, "webwxuvid=uv01");
  EXPECT_EQ(web_.app().http.WxCookies.Get(),
            std::string(FakeWeChatSignIn::kTokenCookies) + "; webwxuvid=uv01");
  const base::Rgb green{0, 224, 128};
  EXPECT_EQ(web_.port.GetButtonColours(base::Controls::超级按钮_灯_状态),
            (base::ButtonColours{green, green, green}));
  bool hinted = false;
  for (const auto& call : web_.port.Calls())
    hinted |= call.what == "SetHint" && call.control == base::Controls::超级按钮_灯_状态 &&
              call.text == "工作正常";
  EXPECT_TRUE(hinted);
}

TEST_F(QrSignInTest, RefusedTokensSignOut) {
  web_.app().state.qr.Update([&](base::QrSignInValues& qr) {
    qr.WxRedirectUri = FakeWeChatSignIn::RedirectAddress(web_.hosts().main_web);
  });
  web_.app().state.session.Update(
      [&](base::WebSessionValues& s) { s.WxHost = web_.hosts().main_web; });
  web_.app().http.WxCookies.Set("webwxuvid=uv01");
  fake_.ServeTokens({SessionTokens{.ret = "1203"}});

  EXPECT_FALSE(webclient::FetchSessionTokens(client_));

  EXPECT_EQ(Logouts().size(), 1u);
  EXPECT_EQ(web_.app().state.WxSignedIn.load(), 0);
  EXPECT_EQ(web_.app().state.session.Get().WxSkey, "");
  EXPECT_EQ(web_.app().http.WxCookies.Get(), "");
}

// Redirect addresses the token request must not follow: each would hand the jar and the
// tokens to another host, or send them in clear.
struct ForeignRedirectCase {
  std::string name;
  // The address; "{fake}" is the fake service's port, "{plain}" the port of a listener that
  // takes any connection.
  std::string address;
  bool main_web_host_on_plain_port = false;  // the settings' main web host is the listener
};

class ForeignRedirectTest : public QrSignInTest,
                            public ::testing::WithParamInterface<ForeignRedirectCase> {
 protected:
  std::string Fill(std::string text) const {
    for (const auto& [mark, port] : {std::pair<std::string, int>{"{fake}", web_.server.Port()},
                                     {"{plain}", plain_.Port()}}) {
      for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark))
        text.replace(at, mark.size(), std::to_string(port));
    }
    return text;
  }
  testing_support::fake_sync::ClosingListener plain_;
};

TEST_P(ForeignRedirectTest, IsNotFollowedAndTheSignInFails) {
  const ForeignRedirectCase& c = GetParam();
  if (c.main_web_host_on_plain_port)
    web_.app().settings.main_web_host = Fill("wx.localhost:{plain}");
  web_.app().state.qr.Update([&](base::QrSignInValues& qr) { qr.WxRedirectUri = Fill(c.address); });
  web_.app().http.WxCookies.Set("webwxuvid=uv01");
  fake_.ServeTokens({SessionTokens{}});

  EXPECT_FALSE(webclient::FetchSessionTokens(client_));

  EXPECT_TRUE(web_.server.RequestsTo(testing_support::kTokenPath).empty());
  EXPECT_TRUE(plain_.Accepted().empty());
  EXPECT_EQ(web_.app().state.session.Get().WxSkey, "");
  EXPECT_EQ(web_.app().state.WxSignedIn.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, ForeignRedirectTest,
    ::testing::Values(
        ForeignRedirectCase{"ForeignHost", "https://evil.wx.localhost:{fake}" +
                                               std::string(testing_support::kTokenPath) +
                                               "?ticket=t"},
        ForeignRedirectCase{"WebHostInTheUserPart",
                            "https://wx.localhost:{fake}@evil.wx.localhost:{fake}" +
                                std::string(testing_support::kTokenPath) + "?ticket=t"},
        // libcurl reads the web host and the backslash as a user and a password, and connects
        // to the host after the "@".
        ForeignRedirectCase{"WebHostBeforeABackslashAndAnAt",
                            "https://wx.localhost:{fake}\\@evil.wx.localhost:{fake}" +
                                std::string(testing_support::kTokenPath) + "?ticket=t"},
        ForeignRedirectCase{"WebHostNameOnAnotherPort", "https://wx.localhost:{plain}/x"},
        ForeignRedirectCase{"PlainHttpToTheWebHost", "http://wx.localhost:{plain}/x", true},
        ForeignRedirectCase{"NoScheme", "wx.localhost:{plain}/x", true}),
    [](const auto& info) { return info.param.name; });

TEST_F(QrSignInTest, AForeignRedirectShowsANewCodeAndTheSignInGoesOn) {
  fake_.ServeQrCodes({"u1", "u2"});
  fake_.ServeLoginPolls(
      {FakeWeChatSignIn::Poll(testing_support::LoginConfirmedText(FakeWeChatSignIn::RedirectAddress(
           "evil.wx.localhost:" + std::to_string(web_.server.Port())))),
       FakeWeChatSignIn::Poll(testing_support::LoginConfirmedText(
           FakeWeChatSignIn::RedirectAddress(web_.hosts().main_web)))});
  fake_.ServeTokens({SessionTokens{}});

  RunSignIn();

  EXPECT_EQ(view_->Events(),
            (std::vector<Event>{{"caption", kScan},
                                {"qr", QrPictureFor("u1")},
                                {"caption", kScan},
                                {"qr", QrPictureFor("u2")},
                                {"caption", std::string(webclient::kQrCaptionTokensFailed)},
                                {"close", ""}}));
  const auto tokens = web_.server.RequestsTo(testing_support::kTokenPath);
  ASSERT_EQ(tokens.size(), 1u);
  EXPECT_EQ(tokens[0].host + ":" + std::to_string(web_.server.Port()), web_.hosts().main_web);
  EXPECT_EQ(sessions_started_.load(), 1);
}

// One poll reply and what the poll makes of it.
struct PollCase {
  std::string name;
  std::string reply;          // "{host}" stands for the redirect address's host
  std::string redirect_host;  // main, second or other
  int code;
  std::string avatar;
  std::string push_host;  // main or second, for 200
};

class PollStatusTest : public QrSignInTest, public ::testing::WithParamInterface<PollCase> {
 protected:
  std::string Host(const std::string& kind) const {
    if (kind == "main") return web_.hosts().main_web;
    if (kind == "second") return web_.hosts().second_web;
    if (kind == "backslash")
      return web_.hosts().main_web + "\\@evil.wx.localhost:" + std::to_string(web_.server.Port());
    return "wx8.wx.localhost:" + std::to_string(web_.server.Port());
  }
};

TEST_P(PollStatusTest, ReadsTheCodeAndStoresWhatItBrings) {
  const PollCase& c = GetParam();
  std::string reply = c.reply;
  const std::string redirect = FakeWeChatSignIn::RedirectAddress(Host(c.redirect_host));
  if (const auto at = reply.find("{redirect}"); at != std::string::npos)
    reply.replace(at, 10, redirect);
  fake_.ServeLoginPolls({FakeWeChatSignIn::Poll(reply)});
  web_.app().state.qr.Update([](base::QrSignInValues& qr) { qr.QrUuid = "QeoTvJ1PBQ=="; });
  web_.app().http.WxCookies.Set("webwxuvid=uv01");

  EXPECT_EQ(webclient::PollQrSignInStatus(client_), c.code);

  const auto polls = Polls();
  ASSERT_EQ(polls.size(), 1u);
  fake_.ExpectLoginPollRequest(polls[0], "QeoTvJ1PBQ==", "webwxuvid=uv01");
  const base::QrSignInValues qr = web_.app().state.qr.Get();
  const base::WebSessionValues session = web_.app().state.session.Get();
  EXPECT_EQ(qr.QrScannerAvatar, c.avatar);
  if (c.code == 200 && c.push_host.empty()) {
    // An address on no web host of the settings names no session host.
    EXPECT_EQ(qr.WxRedirectUri, redirect);
    EXPECT_EQ(session.WxHost, "");
    EXPECT_EQ(session.WxPushHost, "");
  } else if (c.code == 200) {
    EXPECT_EQ(qr.WxRedirectUri, redirect);
    EXPECT_EQ(session.WxHost, Host(c.redirect_host));
    EXPECT_EQ(session.WxPushHost,
              c.push_host == "main" ? web_.hosts().main_push : web_.hosts().second_push);
  } else {
    EXPECT_EQ(qr.WxRedirectUri, "");
    EXPECT_EQ(session.WxHost, "");
  }
}

const std::string kAvatar = std::string("\x89PNG\r\n\x1A\n", 8) + std::string("\0avatar", 7);

INSTANTIATE_TEST_SUITE_P(
    Replies, PollStatusTest,
    ::testing::Values(
        PollCase{"Expired", testing_support::LoginExpiredText(), "", 408, "", ""},
        PollCase{"ExpiredWithBlanks", "window.code= 408 ;", "", 408, "", ""},
        PollCase{"ScannedWithAvatar", testing_support::LoginScannedText(kAvatar), "", 201, kAvatar,
                 ""},
        PollCase{"ScannedWithoutAvatar", testing_support::LoginScannedText(""), "", 201, "", ""},
        PollCase{"ConfirmedOnTheMainWebHost", testing_support::LoginConfirmedText("{redirect}"),
                 "main", 200, "", "main"},
        PollCase{"ConfirmedOnTheSecondWebHost", testing_support::LoginConfirmedText("{redirect}"),
                 "second", 200, "", "second"},
        PollCase{"ConfirmedOnAnyOtherHost", testing_support::LoginConfirmedText("{redirect}"),
                 "other", 200, "", ""},
        PollCase{"ConfirmedOnAHostBehindABackslashAndAnAt",
                 testing_support::LoginConfirmedText("{redirect}"), "backslash", 200, "", ""},
        PollCase{"OtherCode", "window.code=400;", "", 0, "", ""},
        PollCase{"NoCode", "", "", 0, "", ""}),
    [](const auto& info) { return info.param.name; });

TEST_F(QrSignInTest, ExpiredCodesAreReplacedUntilTheScanIsConfirmed) {
  fake_.ServeQrCodes({"u1", "u2", "u3", "u4"});
  fake_.ServeLoginPolls({FakeWeChatSignIn::Poll(testing_support::LoginExpiredText()),
                         FakeWeChatSignIn::Poll(testing_support::LoginExpiredText()),
                         FakeWeChatSignIn::Poll(testing_support::LoginExpiredText()),
                         FakeWeChatSignIn::Poll(testing_support::LoginConfirmedText(
                             FakeWeChatSignIn::RedirectAddress(web_.hosts().main_web)))});
  fake_.ServeTokens({SessionTokens{}});

  RunSignIn();

  const std::string expired(webclient::kQrCaptionExpired);
  std::vector<Event> expected{{"caption", kScan}, {"qr", QrPictureFor("u1")}};
  for (const char* uuid : {"u2", "u3", "u4"}) {
    expected.insert(expected.end(),
                    {{"caption", expired}, {"caption", kScan}, {"qr", QrPictureFor(uuid)}});
  }
  expected.emplace_back("close", "");
  EXPECT_EQ(view_->Events(), expected);

  // Each poll asks about the code shown at that moment.
  const auto polls = Polls();
  ASSERT_EQ(polls.size(), 4u);
  const std::string jar =
      std::string(FakeWeChatSignIn::kJsloginCookies) + "; " + FakeWeChatSignIn::kHomeCookies;
  for (int i = 0; i < 4; ++i)
    fake_.ExpectLoginPollRequest(polls[i], "u" + std::to_string(i + 1), jar);
  EXPECT_EQ(web_.server.RequestsTo("/jslogin").size(), 4u);
  ASSERT_EQ(web_.server.RequestsTo(testing_support::kTokenPath).size(), 1u);
  fake_.ExpectTokenRequest(web_.server.RequestsTo(testing_support::kTokenPath)[0],
                           web_.hosts().main_web, jar);

  const base::WebSessionValues session = web_.app().state.session.Get();
  EXPECT_EQ(session.WxHost, web_.hosts().main_web);
  EXPECT_EQ(session.WxPushHost, web_.hosts().main_push);
  EXPECT_EQ(session.WxSkey, "@crypt_3f2a_skey");
  EXPECT_EQ(session.WxSid, "QwErTy12sid");
  EXPECT_EQ(session.WxUin, "2100123456");
  EXPECT_EQ(session.WxPassTicket, "AbC%2Bdef");
  EXPECT_EQ(web_.app().state.WxSignedIn.load(), 1);
  EXPECT_EQ(sessions_started_.load(), 1);
  EXPECT_EQ(signed_in_at_session_start_.load(), 1);
}

TEST_F(QrSignInTest, AScanShowsTheAvatarOrThePlaceholderUntilTheNextCode) {
  fake_.ServeQrCodes({"u1", "u2"});
  fake_.ServeLoginPolls({FakeWeChatSignIn::Poll(testing_support::LoginScannedText(kAvatar)),
                         FakeWeChatSignIn::Poll(testing_support::LoginScannedText("")),
                         FakeWeChatSignIn::Poll(testing_support::LoginExpiredText()),
                         FakeWeChatSignIn::Poll(testing_support::LoginConfirmedText(
                             FakeWeChatSignIn::RedirectAddress(web_.hosts().second_web)))});
  fake_.ServeTokens({SessionTokens{}});

  RunSignIn();

  const std::string scanned(webclient::kQrCaptionScanned);
  EXPECT_EQ(view_->Events(),
            (std::vector<Event>{{"caption", kScan},
                                {"qr", QrPictureFor("u1")},
                                {"caption", scanned},
                                {"avatar", kAvatar},
                                {"caption", scanned},
                                {"avatar", ""},
                                {"caption", std::string(webclient::kQrCaptionExpired)},
                                {"caption", kScan},
                                {"qr", QrPictureFor("u2")},
                                {"close", ""}}));
  EXPECT_EQ(web_.app().state.session.Get().WxPushHost, web_.hosts().second_push);
  EXPECT_EQ(sessions_started_.load(), 1);
}

TEST_F(QrSignInTest, RefusedTokensShowANewCodeAndTheSignInGoesOn) {
  fake_.ServeQrCodes({"u1", "u2"});
  const auto confirmed = FakeWeChatSignIn::Poll(testing_support::LoginConfirmedText(
      FakeWeChatSignIn::RedirectAddress(web_.hosts().main_web)));
  fake_.ServeLoginPolls({confirmed, confirmed});
  fake_.ServeTokens({SessionTokens{.ret = "1203"}, SessionTokens{}});

  RunSignIn();

  EXPECT_EQ(view_->Events(),
            (std::vector<Event>{{"caption", kScan},
                                {"qr", QrPictureFor("u1")},
                                {"caption", kScan},
                                {"qr", QrPictureFor("u2")},
                                {"caption", std::string(webclient::kQrCaptionTokensFailed)},
                                {"close", ""}}));
  // Signed out once (on the refusal), then in.
  EXPECT_EQ(Logouts().size(), 1u);
  EXPECT_EQ(web_.app().state.WxSignedIn.load(), 1);
  EXPECT_EQ(sessions_started_.load(), 1);
  // The second poll asks about the new code, with the jar the new code started.
  const auto polls = Polls();
  ASSERT_EQ(polls.size(), 2u);
  fake_.ExpectLoginPollRequest(
      polls[1], "u2",
      std::string(FakeWeChatSignIn::kJsloginCookies) + "; " + FakeWeChatSignIn::kHomeCookies);
}

TEST_F(QrSignInTest, AfterASignOutANewSignInHoldsOnlyItsOwnCookies) {
  fake_.ServeQrCodes({"u1", "u2"});
  fake_.ServeLoginPolls({FakeWeChatSignIn::Poll(testing_support::LoginConfirmedText(
      FakeWeChatSignIn::RedirectAddress(web_.hosts().main_web)))});
  fake_.ServeTokens({SessionTokens{}});
  RunSignIn();
  ASSERT_EQ(web_.app().state.WxSignedIn.load(), 1);
  web_.app().http.WxCookies.Set(web_.app().http.WxCookies.Get() + "; session_only=1");

  webclient::SignOutWeChat(client_);
  web_.server.ClearRequests();
  RecordingQrView view;
  (void)webclient::FetchQrCode(client_, view);

  const auto requests = web_.server.Requests();
  ASSERT_EQ(requests.size(), 3u);
  fake_.ExpectHomePageRequest(requests[0]);
  EXPECT_EQ(web_.app().http.WxCookies.Get(),
            std::string(FakeWeChatSignIn::kJsloginCookies) + "; " + FakeWeChatSignIn::kHomeCookies);
}

// Where the window's close finds the QR thread.
struct StopCase {
  std::string name;
  bool hang_poll;    // in a poll that the service holds
  bool hang_tokens;  // in the token request
  bool long_pause;   // in the pause between polls
};

class QrSignInStopTest : public QrSignInTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(QrSignInStopTest, AStopEndsTheThreadWithoutSigningIn) {
  const StopCase& c = GetParam();
  fake_.ServeQrCodes({"u1"});
  ScriptedReply poll = FakeWeChatSignIn::Poll(
      c.hang_tokens ? testing_support::LoginConfirmedText(
                          FakeWeChatSignIn::RedirectAddress(web_.hosts().main_web))
                    : testing_support::LoginExpiredText());
  poll.hang = c.hang_poll;
  fake_.ServeLoginPolls({poll});
  ScriptedReply tokens{.body = testing_support::TokenReplyText({}), .hang = true};
  web_.server.Reply(testing_support::kTokenPath, tokens);

  // An hour-long pause or a held request ends only by the stop.
  const base::ThreadId id =
      StartSignIn(c.long_pause ? std::chrono::hours(1) : std::chrono::milliseconds(5));
  if (c.long_pause) {
    // The expired code's successor is shown right before the pause.
    ASSERT_TRUE(view_->WaitForEvents(5));
  } else {
    ASSERT_TRUE(web_.server.WaitForRequests(c.hang_tokens ? 5 : 4, kBound));
  }
  web_.app().threads.RequestStop(id);
  EXPECT_TRUE(web_.app().threads.Join(id, kBound));

  EXPECT_EQ(web_.app().state.WxSignedIn.load(), 0);
  EXPECT_EQ(sessions_started_.load(), 0);
  EXPECT_TRUE(Logouts().empty());
  for (const Event& event : view_->Events()) EXPECT_NE(event.first, "close");
  web_.server.ReleaseHangs();
}

INSTANTIATE_TEST_SUITE_P(Moments, QrSignInStopTest,
                         ::testing::Values(StopCase{"DuringAPoll", true, false, false},
                                           StopCase{"DuringThePause", false, false, true},
                                           StopCase{"DuringTheTokenRequest", false, true, false}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
