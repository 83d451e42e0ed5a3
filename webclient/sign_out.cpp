#include "webclient/sign_out.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <string>

#include "base/web_request.h"
#include "webclient/session.h"
#include "webclient/session_scope.h"
#include "webclient/session_start.h"

namespace webclient {
namespace {

constexpr base::Rgb kGrey{192, 192, 192};
constexpr base::ButtonColours kLampOff{kGrey, kGrey, kGrey};
// The sign-in button's look before the first sign-in: normal, hot, focused.
constexpr base::ButtonColours kSignInButton{{0, 136, 255}, {255, 80, 128}, {0, 136, 255}};

constexpr base::Control kLamps[] = {
    base::Controls::超级按钮_灯_状态, base::Controls::超级按钮_灯_好友消息,
    base::Controls::超级按钮_灯_群组消息, base::Controls::超级按钮_灯_转帐消息};

// A worker's requests abort at once on a stop; what is left is the end of an intake. A thread
// slower than this is left to end on its own: it has been asked to and sends nothing more.
constexpr auto kJoinDeadline = std::chrono::milliseconds(1500);

void PostLogout(WebClient& client, const base::WebSessionValues& session) {
  base::WebRequest request(client.app);
  SessionRequest what;
  what.method = "POST";
  what.url = HttpsUrl(session.WxHost,
                      "/cgi-bin/mmwebwx-bin/webwxlogout?redirect=1&type=0&skey=" +
                          TokenForAddress(session.WxSkey));
  what.body = "sid=" + TokenForAddress(session.WxSid) + "&uin=" + TokenForAddress(session.WxUin);
  what.merge_reply_cookies = false;
  (void)SendSessionRequest(client.app, request, what);
}

}  // namespace

void SignOutWeChat(WebClient& client) {
  base::AppState& app = client.app;
  // A second sign-out while one runs (the loop ending because the first one stopped it, or two
  // buttons at once) has nothing left to do; waiting for the first could deadlock with its join.
  std::unique_lock single_flight(app.state.sign_out_mutex, std::try_to_lock);
  if (!single_flight.owns_lock()) return;

  app.state.session_phase = base::SessionPhase::kSigningOut;
  // Every worker of the session reads this before its next request, so the session start stops
  // asking for members now rather than while the groups are being unpinned.
  app.state.WxSignedIn = 0;
  // The session's sends stop now (timed sends, chat-command answers, bulk sends, the task
  // windows' group operations): a request in flight is aborted and none follows, so nothing of
  // theirs reaches the service after the logout, nor goes out under a later sign-in.
  EndCurrentSession(app);
  const base::ThreadId session_thread = app.state.SyncThreadHandle.load();
  // Called from any thread but the session's own (the window, the button's worker, the QR
  // thread), the session's work is stopped and waited for first: it sends nothing between the
  // unpinning and the logout, and its loop never reads the service's answer to the logout as a
  // lost session. Called by that thread itself, its own requests below must not be cut: it is
  // asked to stop only at the end, where a stop of the calling thread is harmless.
  const bool on_session_thread = session_thread != 0 && base::CurrentThreadId() == session_thread;
  if (session_thread != 0 && !on_session_thread)
    (void)app.threads.StopAndJoin(session_thread, kJoinDeadline);

  const base::WebSessionValues session = app.state.session.Get();
  if (!session.WxHost.empty()) {
    for (const base::Row& row : app.tables.超级列表框_群列表.GetAllRows())
      (void)SetContactPinned(client, row.cells[base::group_list::kUserName], 0);
    PostLogout(client, session);
  }

  for (base::Control lamp : kLamps) app.port.SetButtonColours(lamp, kLampOff);
  app.port.SetHint(kLamps[0], "没有正常");
  app.port.SetText(base::Controls::超级按钮_登录, "微信登录");
  app.port.SetButtonColours(base::Controls::超级按钮_登录, kSignInButton);

  app.state.WxSignedIn = 0;
  app.http.WxCookies.Set("");
  // The code this session was signed in with is spent: the next sign-in's codes are fetched
  // afresh, jar and all.
  app.state.qr.Update([](base::QrSignInValues& qr) { qr.confirmed = false; });
  app.state.session.Update([](base::WebSessionValues& s) { s.MyUserName.clear(); });
  // The send templates hold this session's host, tickets and user name: none of them may go out
  // under the next sign-in, which builds its own once its webwxinit answers (the friend-request
  // body, with this session's skey, once its friend list has come). Emptied after the session has
  // ended (EndCurrentSession above): a friend list of this session still under way looks at its
  // session under these same locks before it writes, so nothing of it lands after the emptying.
  app.state.send_templates.Set({});
  app.state.WxVerifyUserBodyTemplate.Set({});

  app.port.SetText(base::Controls::标签_帐户提示, "亲爱的 好基友，赶快用我吧，我等不急啦");

  // Called by the synchronisation loop itself, the loop ends when this call returns.
  if (on_session_thread) app.threads.RequestStop(session_thread);
  app.state.session_phase = base::SessionPhase::kSignedOut;
}

base::ThreadId SignOutWeChatThread(WebClient client) {
  // Joined by its id where the program ends; a sign-out from the window runs on by itself. It
  // never waits in line behind other work: that work may be what the sign-out is meant to end.
  return client.app.threads
      .StartAtOnce("sign-out", [client](std::stop_token) mutable { SignOutWeChat(client); })
      .Release();
}

}  // namespace webclient
