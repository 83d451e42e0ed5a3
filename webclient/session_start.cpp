#include "webclient/session_start.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string_view>

#include "base/http_request.h"
#include "base/json_object.h"
#include "base/regex_matcher.h"
#include "base/time_util.h"
#include "base/web_request.h"
#include "webclient/friend_list.h"
#include "webclient/group_list.h"
#include "webclient/json_template.h"
#include "webclient/send_message.h"
#include "webclient/session.h"
#include "webclient/sign_out.h"
#include "webclient/sync_loop.h"

namespace webclient {
namespace {

constexpr base::Control kPrompt = base::Controls::标签_提示;
constexpr base::Control kSignInButton = base::Controls::超级按钮_登录;

// Signed in: grey, red when hovered.
constexpr base::ButtonColours kSignedInButton{{192, 192, 192}, {255, 0, 0}, {192, 192, 192}};

// A random number written bare into a body never begins with 0.
std::string RandomNumberDigits(int count) {
  return std::to_string(base::GetRandomNumber(1, 9)) + base::MakeRandomDigits(count - 1);
}

void ReplaceFirst(std::string& text, std::string_view from, std::string_view to) {
  const std::size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
}

// The body of the group-list webwxsync: BaseRequest, the four synchronisation keys 1, 2, 3 and
// 1000 with their values still to fill in, and rr.
std::string SyncBodyTemplate(const base::WebSessionValues& session) {
  return R"({"BaseRequest":)" + BaseRequestJson(session) +
         R"(,"SyncKey":{"Count":4,"List":[{"Key":1,"Val":{Val1}},{"Key":2,"Val":{Val2}},)"
         R"({"Key":3,"Val":{Val3}},{"Key":1000,"Val":{Val4}}]},"rr":{rr}})";
}

// The groups read at session start stay pinned only until the synchronisation loop runs; a
// sign-out meanwhile unpins them itself.
void UnpinListedGroups(WebClient& client) {
  for (const base::Row& row : client.app.tables.超级列表框_群列表.GetAllRows()) {
    if (SessionEnding(client.app)) return;
    (void)SetContactPinned(client, row.cells[base::group_list::kUserName], 0);
  }
}

}  // namespace

base::ThreadId InitializeWebSessionThread(WebClient client) {
  // Until the synchronisation loop takes over, the session is carried by this thread: its handle
  // is the one a sign-out stops. The thread writes it itself, before its first request, so that
  // the loop's handle written later on the same thread always wins.
  return client.app.threads
      .Start("session start",
             [client](std::stop_token) mutable {
               client.app.state.SyncThreadHandle = base::CurrentThreadId();
               InitializeWebSession(client);
             })
      .Release();  // stopped by its handle in the program state
}

void InitializeWebSession(WebClient& client) {
  base::AppState& app = client.app;
  app.port.SetText(kPrompt, "登录成功，正在读取帐户信息，请稍候...");

  base::WebSessionValues session = app.state.session.Get();
  std::string reply_text;
  {
    base::WebRequest request(app);
    SessionRequest what;
    what.method = "POST";
    what.url = HttpsUrl(session.WxHost,
                        "/cgi-bin/mmwebwx-bin/webwxinit?r=-1747024806&lang=zh_CN&pass_ticket=" +
                            TokenForAddress(session.WxPassTicket));
    what.way = HeaderWay::kExact;
    what.headers = WebwxinitHeaderBlock(app.settings);
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["BaseRequest"] = BaseRequest(session, UinForm::kQuoted);
    what.body = DumpCompact(body);
    reply_text = SendSessionRequest(app, request, what).body;
  }
  if (SessionEnding(client.app)) return;

  // Without the user's own name and the first keys nothing of the session can work: a reply that
  // cannot be read ends it here, rather than leaving a session that looks signed in.
  base::JsonObject reply;
  if (!reply.Parse(reply_text) || reply.GetText("User.UserName").empty()) {
    SignOutWeChat(client);
    app.port.SetText(kPrompt, std::string(kInitUnreadableText));
    base::FlashPromptLabel(app.port);
    return;
  }

  app.port.SetText(kSignInButton, "退出微信");
  app.port.SetButtonColours(kSignInButton, kSignedInButton);
  // From here the button signs out; a sign-out already under way keeps its own phase.
  base::SessionPhase starting = base::SessionPhase::kStarting;
  app.state.session_phase.compare_exchange_strong(starting, base::SessionPhase::kSignedIn);
  std::string sync_body = SyncBodyTemplate(session);
  const int keys = reply.GetCount("SyncKey.List");
  for (int i = 0; i < keys; ++i)
    ReplaceFirst(sync_body, "{Val" + std::to_string(i + 1) + "}",
                 NumberOrTextJson(reply.GetText("SyncKey.List[" + std::to_string(i) + "].Val")));
  ReplaceFirst(sync_body, "{rr}", RandomNumberDigits(10));
  session = app.state.session.Update([&](base::WebSessionValues& s) {
    s.MyNickName = reply.GetText("User.NickName");
    s.MyUserName = reply.GetText("User.UserName");
    s.WxSyncKey = SyncKeyText(reply);
    return s;
  });
  app.port.SetText(base::Controls::标签_帐户提示, "欢迎您：" + session.MyNickName + " 么么哒！");
  // The send templates of this session, before anything can send: the friend list's thread
  // runs the friend timed sends while the groups are still being read, and the templates of the
  // last session (emptied at its sign-out) would send with its host, tickets and user name.
  PrepareSendMessageTemplate(client);
  PrepareUploadTemplates(client);

  client.rules.StartChatCommandRulesLoad();
  (void)LoadFriendListThread(client);

  // This account's groups alone, also when it has none: the member page shows no member of the
  // last account's groups.
  app.tables.超级列表框_群列表.DeleteAllRows();
  app.tables.超级列表框_群成员.DeleteAllRows();
  ClearMemberRecords(app.paths);

  std::string contact_list;
  bool listed = false;
  if (PinGroupsFromContactList(client, &contact_list) == 1 && !SessionEnding(client.app))
    listed = LoadGroupsFromSync(client, sync_body, contact_list);
  if (SessionEnding(client.app)) return;
  if (!listed) StartWithoutGroups(client);

  app.port.SetText(kPrompt, "准备就绪！感谢您使用青岚群助软件,祝您工作愉快！");

  const base::ThreadId loop = RunSyncLoopThread(client);
  if (loop != 0) app.state.SyncThreadHandle = loop;
  // A sign-out that came while the loop was being started stopped this thread, not the loop.
  if (SessionEnding(client.app)) {
    if (loop != 0) (void)app.threads.StopAndJoin(loop, std::chrono::seconds(3));
    return;
  }

  UnpinListedGroups(client);
}

int PinGroupsFromContactList(WebClient& client, std::string* contact_list) {
  std::string own_reply;
  std::string& reply = contact_list != nullptr ? *contact_list : own_reply;
  reply = FetchContactList(client);

  base::RegexMatcher matcher(base::RegexMatcher::LimitsForSubject(reply.size()));
  if (!matcher.Match(R"re("UserName": "@@(\S+)",)re", reply) || matcher.GetMatchCount() < 1)
    return 0;
  for (int i = 1; i <= matcher.GetMatchCount(); ++i) {
    if (SessionEnding(client.app)) break;
    (void)SetContactPinned(client, "@@" + matcher.GetSubMatchText(i, 1), 1);
  }
  return 1;
}

std::string SetContactPinned(WebClient& client, const std::string& user_name, int pin) {
  base::AppState& app = client.app;
  const base::WebSessionValues session = app.state.session.Get();
  base::WebRequest request(app);
  SessionRequest what;
  what.method = "POST";
  what.url = HttpsUrl(session.WxHost, "/cgi-bin/mmwebwx-bin/webwxoplog");
  what.way = HeaderWay::kNone;
  nlohmann::ordered_json body = nlohmann::ordered_json::object();
  body["UserName"] = user_name;
  body["CmdId"] = 3;
  body["OP"] = pin != 0 ? 1 : 0;
  body["BaseRequest"] = BaseRequest(session);
  what.body = DumpCompact(body);
  const SessionReply reply = SendSessionRequest(app, request, what);
  return reply.body.find("\"Ret\": 0,") != std::string::npos ? "成功" : "失败";
}

}  // namespace webclient
