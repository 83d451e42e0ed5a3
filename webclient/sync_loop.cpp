#include "webclient/sync_loop.h"

#include <optional>
#include <stop_token>

#include "base/text.h"
#include "base/time_util.h"
#include "base/web_request.h"
#include "webclient/session.h"
#include "webclient/sign_out.h"
#include "webclient/sync_dispatch.h"
#include "webclient/sync_reply.h"

namespace webclient {
namespace {

using Clock = std::chrono::steady_clock;

constexpr base::Control kStatusLamp = base::Controls::超级按钮_灯_状态;
constexpr base::Control kPromptLabel = base::Controls::标签_提示;
constexpr base::Rgb kLampGreen{0, 224, 128};
constexpr base::Rgb kLampLime{85, 242, 0};

// How often the service may answer "session ended" before it is believed.
constexpr int kSignedOutRepeats = 10;
// Rounds that bring nothing start at least this far apart. The service holds a synccheck open
// until there is news, but a failing host, an error code or a hostile peer answers at once, and
// the loop would then ask hundreds of times a second.
constexpr auto kQuietRoundSpacing = std::chrono::seconds(1);

bool StopRequested() { return base::CurrentStopToken().stop_requested(); }

struct SyncState {
  int retcode = 0;
  int selector = 0;
  [[nodiscard]] bool SignedOut() const { return retcode == 1100 || retcode == 1101; }
};

std::string SynccheckUrl(const base::WebSessionValues& session, const std::string& device_id) {
  const std::string first_stamp = base::GetUnixTimestamp();
  return HttpsUrl(session.WxPushHost,
                  "/cgi-bin/mmwebwx-bin/synccheck?r=" + first_stamp + "&skey=" + TokenForAddress(session.WxSkey) +
                      "&sid=" + base::UrlEncodeText(session.WxSid) + "&uin=" + TokenForAddress(session.WxUin) +
                      "&deviceid=" + device_id + "&synckey=" + SyncKeyQueryText(session.WxSyncKey) +
                      "&_=" + base::GetUnixTimestamp());
}

SyncState AskSynccheck(WebClient& client, base::WebRequest& request, const std::string& device_id) {
  const base::WebSessionValues session = client.app.state.session.Get();
  SessionRequest what;
  what.url = SynccheckUrl(session, device_id);
  what.headers = HeaderLine("Referer", RootAddress(session.WxHost));
  const SessionReply reply = SendSessionRequest(client.app, request, what);

  SyncState state;
  // Saturating: a selector too large to hold still says there is news, where 0 would say none.
  state.retcode = base::LeadingInteger(base::GetTextBetween(reply.body, "retcode:#引号", "#引号"));
  state.selector =
      base::LeadingInteger(base::GetTextBetween(reply.body, "selector:#引号", "#引号"));
  return state;
}

// The webwxsync body: BaseRequest, SyncKey, rr. The members are joined as text, which spares a
// document per pass.
std::string WebwxsyncBody(const base::WebSessionValues& session) {
  // "-1728" and six digits: the leading "1" keeps the number a number.
  return "{\"BaseRequest\":" + BaseRequestJson(session) +
         ",\"SyncKey\":" + SyncKeyJson(session.WxSyncKey) + ",\"rr\":-1728" +
         base::MakeRandomDigits(6) + "}";
}

}  // namespace

base::ThreadId RunSyncLoopThread(WebClient client) {
  const base::ThreadId id =
      client.app.threads.Start("sync", [client](std::stop_token) mutable { RunSyncLoop(client); })
          .Release();  // stopped by its handle in the program state
  client.app.state.SyncThreadHandle = id;
  return id;
}

void RunSyncLoop(WebClient& client) {
  std::vector<ReceivedMessage> messages;
  // One loop runs per session: a new session starts with no id remembered.
  SeenMessageIds seen;
  LampPace pace;
  for (;;) {
    if (StopRequested()) return;
    const Clock::time_point round_start = Clock::now();
    const int state = CheckSync(client);
    if (state == 2) break;
    ToggleStatusLamp(client, &pace);
    if (state != 1) {
      const auto rest = kQuietRoundSpacing - (Clock::now() - round_start);
      if (rest > Clock::duration::zero())
        (void)base::WaitWithMessagePump(client.app.port,
                                        std::chrono::ceil<std::chrono::milliseconds>(rest).count());
      continue;
    }
    if (StopRequested()) return;
    const std::string reply = FetchNewMessages(client, messages);
    if (reply.empty()) break;
    DispatchMessages(client, messages, reply, seen);
  }
  // A stop means someone else is ending the session already.
  if (StopRequested()) return;
  SignOutWeChat(client);
}

int CheckSync(WebClient& client) {
  base::WebRequest request(client.app);
  const std::string device_id = MakeDeviceId();
  SyncState state = AskSynccheck(client, request, device_id);
  for (int repeat = 0; repeat < kSignedOutRepeats && state.SignedOut(); ++repeat) {
    if (StopRequested()) return 0;
    state = AskSynccheck(client, request, device_id);
  }
  // Stopped meanwhile: whoever stopped it is signing out on purpose, and the service's answer to
  // that is no lost session.
  if (StopRequested()) return 0;
  if (state.SignedOut()) {
    client.app.port.SetText(kPromptLabel, "您已经掉线啦，重新登录！");
    base::FlashPromptLabel(client.app.port);
    return 2;
  }
  return state.selector > 0 ? 1 : 0;
}

void ToggleStatusLamp(WebClient& client, LampPace* pace) {
  if (pace) {
    const Clock::time_point now = Clock::now();
    if (pace->last != Clock::time_point{} && now - pace->last < pace->min_interval) return;
    pace->last = now;
  }
  base::WindowPort& port = client.app.port;
  const base::Rgb next =
      port.GetButtonColours(kStatusLamp).normal == kLampGreen ? kLampLime : kLampGreen;
  port.SetButtonColours(kStatusLamp, base::ButtonColours{next, next, next});
}

std::string FetchNewMessages(WebClient& client, std::vector<ReceivedMessage>& messages) {
  const base::WebSessionValues session = client.app.state.session.Get();
  SessionRequest what;
  what.method = "POST";
  what.url = HttpsUrl(session.WxHost,
                      "/cgi-bin/mmwebwx-bin/webwxsync?sid=" + TokenForAddress(session.WxSid) +
                          "&skey=" + TokenForAddress(session.WxSkey) +
                          "&pass_ticket=" + TokenForAddress(session.WxPassTicket));
  what.body = WebwxsyncBody(session);
  base::WebRequest request(client.app);
  SessionReply reply = SendSessionRequest(client.app, request, what);
  if (reply.body.empty()) {
    messages.clear();
    return {};
  }

  // A reply without a message list (an error page, a cut-off text) is no answer: it keeps the
  // keys as they were and ends the loop like an empty reply, instead of wiping the keys.
  // The array lends its storage to the reader and takes the messages back: their texts keep
  // their storage from pass to pass.
  SyncReplyData data{std::move(messages), {}};
  const bool read = ReadSyncReply(reply.body, data);
  messages = std::move(data.messages);
  if (!read) return {};
  client.app.state.session.Update(
      [&](base::WebSessionValues& s) { s.WxSyncKey = std::move(data.sync_key); });
  return std::move(reply.body);
}

}  // namespace webclient
