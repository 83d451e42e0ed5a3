/*
 * Asks the service about group members in batches and turns its answers into record entries.
 * FetchMemberRecordEntries cuts the member list into slices of kMembersPerDetailsRequest and sends
 * each through RequestMemberDetails. It then indexes the reply's contact records by user name with
 * RecordsByUserName and hands each member's record, or an empty text when the reply lacks him, to
 * EntryFromDetails. The ending callback is checked around every request, so a stopped read returns
 * only whole batches.
 */
#include "webclient/member_details.h"

#include <algorithm>
#include <unordered_map>

#include "base/http_request.h"
#include "base/json_text.h"
#include "base/tables.h"
#include "base/text.h"
#include "base/time_util.h"
#include "webclient/json_template.h"
#include "webclient/reply_elements.h"
#include "webclient/session.h"

namespace webclient {
namespace {

// Any other code, the empty text included, is kept as it is.
std::string SexText(const std::string& code) {
  if (code == "0") return "妖";
  if (code == "1") return "男";
  if (code == "2") return "女";
  return code;
}

// Each contact record of a details reply by the user name it opens with (the first of a name
// that is listed twice).
std::unordered_map<std::string, std::string_view> RecordsByUserName(std::string_view reply) {
  std::unordered_map<std::string, std::string_view> records;
  for (const std::string_view record : CutArrayElements(reply, "ContactList"))
    records.emplace(base::JsonStringAfter(record, "\"UserName\": \""), record);
  return records;
}

}  // namespace

std::string RequestMemberDetails(WebClient& client, const std::string& group_user_name,
                                 std::span<const MemberToFetch> members) {
  // One copy of the session values serves both the body and the address, so they agree.
  const base::WebSessionValues session = client.app.state.session.Get();
  // BuildBatchGetContactBody with the members' items in its list, written out directly: the
  // group read sends thousands of them.
  std::string body = R"({"BaseRequest":)" + BaseRequestJson(session) + R"(,"Count":)" +
                     std::to_string(members.size()) + R"(,"List":[)";
  // Each item pairs a member's user name with the group's user name as EncryChatRoomId, both
  // escaped; commas go only between items, e.g. [{...},{...}] for two members.
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (i > 0) body += ',';
    body += R"({"UserName":)";
    base::AppendJsonString(body, members[i].user_name);
    body += R"(,"EncryChatRoomId":)";
    base::AppendJsonString(body, group_user_name);
    body += '}';
  }
  body += "]}";
  base::HttpRequestArgs args;
  args.url = HttpsUrl(session.WxHost, "/cgi-bin/mmwebwx-bin/webwxbatchgetcontact?type=ex&r=" +
                                          base::GetUnixTimestamp() +
                                          "&pass_ticket=" + TokenForAddress(session.WxPassTicket));
  args.method = 1;
  args.text_body = std::move(body);
  args.cookies = &client.app.http.WxCookies;
  args.headers =
      HeaderLine("Referer", RootAddress(client.app.settings.main_web_host) + "?&lang=zh_CN");
  return base::SendHttpRequest(client.app.http, args);
}

MemberRecordEntry EntryFromDetails(WebClient& client, std::string_view details,
                                   const MemberToFetch& member,
                                   const std::string& group_user_name) {
  // The texts are kept decoded, as the notices and messages give them: a name holding a quote
  // or a backslash is then found by the same name.
  const std::string nick_name = member.nick_name.empty()
                                    ? base::JsonStringAfter(details, "NickName\": \"")
                                    : member.nick_name;
  // A nick name the caller already knows is preferred over the one the details give.
  MemberRecordEntry entry;
  entry.DisplayName = base::JsonStringAfter(details, "DisplayName\": \"");
  entry.Alias = base::JsonStringAfter(details, "Alias\": \"");
  // Province and city are joined with no separator: 广东 and 深圳 give 广东深圳.
  entry.Province = base::JsonStringAfter(details, "Province\": \"") +
                   base::JsonStringAfter(details, "City\": \"");
  entry.Signature = base::JsonStringAfter(details, "Signature\": \"");
  entry.UserName = member.user_name;
  entry.NickName = MemberNameForm(nick_name);
  entry.Uin = member.uin;
  entry.Group = group_user_name;
  // The code runs from after "Sex": up to the next comma, so "Sex": 1, gives 男.
  entry.Sex = SexText(base::GetTextBetween(details, "Sex\": ", ","));
  // "是" when the member's user name is found in the user-name column of the friend list table,
  // else "否".
  entry.Friends = client.app.tables.超级列表框_好友_列表_后台.FindRow(
                      member.user_name, 0, base::friend_list::kUserName) >= 0
                      ? "是"
                      : "否";
  return entry;
}

std::vector<MemberRecordEntry> FetchMemberRecordEntries(WebClient& client,
                                                        const std::string& group_user_name,
                                                        const std::vector<MemberToFetch>& members,
                                                        const std::function<bool()>& ending) {
  std::vector<MemberRecordEntry> entries;
  entries.reserve(members.size());
  const std::span<const MemberToFetch> all(members);
  // A group of 120 gives batches starting at 0, 50 and 100; std::min makes the last one 20
  // members.
  for (std::size_t first = 0; first < all.size(); first += kMembersPerDetailsRequest) {
    // Checked before sending, so a stopped read sends no further request.
    if (ending()) break;
    const std::span<const MemberToFetch> batch =
        all.subspan(first, std::min(kMembersPerDetailsRequest, all.size() - first));
    const std::string reply = RequestMemberDetails(client, group_user_name, batch);
    // A read stopped in the middle abandons the batch rather than recording it half-known.
    if (ending()) break;
    // The views point into reply, which lives until the end of this loop pass, and so they must
    // not be kept past it.
    const std::unordered_map<std::string, std::string_view> records = RecordsByUserName(reply);
    for (const MemberToFetch& member : batch) {
      const auto record = records.find(member.user_name);
      entries.push_back(
          EntryFromDetails(client, record != records.end() ? record->second : std::string_view(),
                           member, group_user_name));
    }
  }
  return entries;
}

}  // namespace webclient
