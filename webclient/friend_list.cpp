#include "webclient/friend_list.h"

#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/http_request.h"
#include "base/regex_matcher.h"
#include "base/text.h"
#include "base/time_util.h"
#include "webclient/contact_operations.h"
#include "webclient/send_message.h"
#include "webclient/session.h"
#include "webclient/session_scope.h"

namespace webclient {
namespace {

constexpr base::Control kPrompt = base::Controls::标签_提示;

void RemoveAllBlanks(std::string& text) { std::erase(text, ' '); }

void RemoveFirst(std::string& text, const std::string& piece) {
  const std::size_t at = text.find(piece);
  if (at != std::string::npos) text.erase(at, piece.size());
}

// A nick name without the emoji elements the service writes into it.
std::string CleanNickName(std::string nick) {
  if (nick.find("<span") != std::string::npos) {
    base::RegexMatcher matcher;
    if (matcher.Match("<span.{10,45}</span>", nick)) {
      std::vector<std::string> found;
      for (int i = 1; i <= matcher.GetMatchCount(); ++i) found.push_back(matcher.GetMatchText(i));
      for (const std::string& piece : found) RemoveFirst(nick, piece);
    }
  }
  if (nick.find("</span>") != std::string::npos) {
    std::string after = base::GetTextAfterLast(nick, "</span>");
    nick = after.empty() ? base::GetTextBefore(nick, "<span") : after;
  }
  return nick;
}

std::string SexText(const std::string& sex) {
  if (sex == "0") return "妖";
  if (sex == "1") return "男";
  if (sex == "2") return "女";
  return sex;
}

std::string Field(const std::string& piece, const char* left, const char* right = "\",") {
  return base::GetTextBetween(piece, left, right);
}

}  // namespace

std::vector<std::string> FriendRowFromRecord(const std::string& piece, int row_number) {
  const std::string nick = CleanNickName(Field(piece, "NickName\": \""));
  std::string remark = Field(piece, "RemarkName\": \"");
  const std::string alias = Field(piece, "Alias\": \"");
  const std::string sex = Field(piece, "Sex\": ", ",");
  const std::string province = Field(piece, "Province\": \"");
  const std::string city = Field(piece, "City\": \"");
  std::string signature = Field(piece, "Signature\": \"");
  const std::string user_name = Field(piece, "UserName\": \"");
  const std::string seq = Field(piece, "?seq=", "&");
  std::string key_word = Field(piece, "KeyWord\": \"");
  RemoveAllBlanks(key_word);
  if (signature.find("</span>") != std::string::npos)
    signature = base::GetTextAfterLast(signature, "</span>");
  if (key_word == "gh_" || key_word == "wei" || key_word == "exm") remark = "公众号";
  namespace list = base::friend_list;
  std::vector<std::string> row(list::kColumnCount);
  row[list::kNumber] = std::to_string(row_number);
  row[list::kName] = nick;
  row[list::kRemark] = remark;
  row[list::kAccount] = alias;
  row[list::kSex] = SexText(sex);
  row[list::kPlace] = province + city;
  row[list::kSignature] = signature;
  row[list::kUserName] = user_name;
  row[list::kSeq] = seq;
  return row;
}

namespace {

// Fills both friend tables and prepares the templates for the session the load belongs to; false
// once that session has ended, and from then on nothing more is written. The session is looked
// at before every write: a load that outlives it (a sign-out during a long read) leaves the
// friend tables, the friend-request body and the upload templates to the next sign-in, whose own
// load builds them with its own tokens.
bool FillFriendTables(WebClient& client, const SessionTicket& session) {
  base::AppState& app = client.app;
  const auto ended = [&] { return session.Ended() || SessionEnding(app); };
  // One load at a time: a load of an ended session has written all it ever writes before the
  // next session's load begins.
  std::lock_guard serial(app.state.friend_list_load_mutex);
  if (ended()) return false;
  base::Table& shown = app.tables.超级列表框_好友_列表_名单;
  base::Table& hidden = app.tables.超级列表框_好友_列表_后台;
  shown.DeleteAllRows();

  const std::string reply = FetchContactList(client);
  if (ended()) return false;

  app.port.SetText(kPrompt, "正在读取好友列表，请稍候...");
  std::vector<std::vector<std::string>> rows;
  std::size_t start = 0;
  while (start <= reply.size() && !reply.empty()) {
    std::size_t end = reply.find(",{", start);
    if (end == std::string::npos) end = reply.size();
    const std::string piece = reply.substr(start, end - start);
    if (piece.find("UserName") != std::string::npos) {
      rows.push_back(FriendRowFromRecord(piece, static_cast<int>(rows.size()) + 1));
      // Row by row, so that a long list fills the page visibly.
      if (ended()) return false;
      shown.AppendRow(rows.back());
    }
    start = end + 2;
  }
  // Readers look friends up in the hidden copy at any time: it changes in one step.
  if (ended()) return false;
  hidden.ReplaceAllRows(rows);

  // These two the sign-out empties: each is written only while the session lasts, as looked at
  // under the lock the emptying takes.
  PrepareVerifyUserTemplate(client, session);
  PrepareUploadTemplates(client, session);
  if (ended()) return false;
  app.port.SetText(kPrompt, "好友列表读取完成！");
  return true;
}

// LoadFriendList for the session it was started in, on the thread that runs it: the sign-out
// cuts its request.
void LoadFriendListFor(WebClient& client, const SessionTicket& session) {
  const SessionBinding binding(client.app.threads, session);
  if (!FillFriendTables(client, session)) return;
  client.rules.ReloadFriendRuleFamilies(session);
}

}  // namespace

std::map<std::string, std::string> GroupStableIds(std::string_view reply) {
  static constexpr std::string_view kUserName = "\"UserName\": \"";
  std::map<std::string, std::string> ids;
  for (std::size_t at = reply.find(kUserName); at != std::string_view::npos;) {
    const std::size_t value = at + kUserName.size();
    const std::size_t next = reply.find(kUserName, value);
    if (reply.substr(value, 2) == "@@") {
      // The contact's own members run up to the next contact (or member) user name.
      const std::string_view record = reply.substr(value, next == std::string_view::npos
                                                              ? std::string_view::npos
                                                              : next - value);
      std::string user_name(record.substr(0, record.find('"')));
      const std::string avatar = base::GetTextBetween(record, "\"HeadImgUrl\": \"", "\"");
      ids.emplace(std::move(user_name), base::GetTextBetween(avatar, "?seq=", "&"));
    }
    at = next;
  }
  return ids;
}

std::string FetchContactList(WebClient& client) {
  base::AppState& app = client.app;
  const base::WebSessionValues session = app.state.session.Get();
  if (session.WxHost.empty()) return {};
  base::HttpRequestArgs args;
  args.url = HttpsUrl(
      session.WxHost,
      "/cgi-bin/mmwebwx-bin/webwxgetcontact?lang=zh_CN&pass_ticket=" +
          TokenForAddress(session.WxPassTicket) +
          "&r=" + base::GetUnixTimestamp() + "&&seq=0&skey=" + TokenForAddress(session.WxSkey));
  args.cookies = &app.http.WxCookies;
  return base::SendHttpRequest(app.http, args);
}

void LoadFriendList(WebClient& client) { LoadFriendListFor(client, CurrentSession(client.app)); }

bool IsFriendRow(const std::vector<std::string>& cells) {
  namespace list = base::friend_list;
  if (cells.size() <= list::kUserName) return false;
  return !cells[list::kUserName].starts_with("@@") && cells[list::kRemark] != "公众号";
}

base::ThreadId LoadFriendListThread(WebClient client) {
  // The session of the call (a session start, a click, an accepted request): one that ends
  // before the thread runs leaves it nothing to do.
  return client.app.threads
      .Start("friend-list", [client, session = CurrentSession(client.app)](
                                std::stop_token) mutable { LoadFriendListFor(client, session); })
      .Release();
}

}  // namespace webclient
