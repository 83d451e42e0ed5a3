#include "webclient/contact_refresh.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <vector>

#include "base/json_text.h"
#include "base/regex_matcher.h"
#include "base/tables.h"
#include "base/text.h"
#include "base/thread_host.h"
#include "base/time_util.h"
#include "webclient/group_list.h"
#include "webclient/json_template.h"
#include "webclient/member_details.h"
#include "webclient/member_records.h"
#include "webclient/session.h"
#include "webclient/session_scope.h"

namespace webclient {
namespace {

using Json = nlohmann::ordered_json;

// A group's record as the service lists it: these five keys on consecutive lines. The member
// count ends at the line's end, so a longer number is no count of six digits.
constexpr char kGroupPattern[] =
    "UserName\": \"(@@\\S+)\",\n"
    "\"NickName\": \"(.{1,})\",\n"
    "\"HeadImgUrl\": \"(.*)\",\n"
    "\"ContactFlag\": \\d,\n"
    "\"MemberCount\": (\\d{1,6})(?!\\d)";

constexpr char kMemberPattern[] = "\n\"UserName\": \"(.*)\",\n\"NickName\": \"(.*)\",";

// The members of a group in a webwxbatchgetcontact reply for it: its member list stands between
// its own user name and its own RemarkName. nullopt when the search was stopped by its bounds,
// which says nothing about the members.
std::optional<std::vector<GroupMember>> MembersInReply(const std::string& reply,
                                                       const std::string& group_user_name) {
  std::vector<GroupMember> members;
  const std::string list = base::GetTextBetween(reply, group_user_name, "RemarkName");
  if (list.empty()) return members;
  base::RegexMatcher matcher(base::RegexMatcher::LimitsForSubject(list.size()));
  if (!matcher.Match(kMemberPattern, list)) return std::nullopt;
  for (int m = 1; m <= matcher.GetMatchCount(); ++m)
    members.push_back(
        {matcher.GetSubMatchText(m, 1), base::DecodeJsonStringText(matcher.GetSubMatchText(m, 2))});
  return members;
}

std::string GroupMembersBody(WebClient& client, const std::string& group_user_name) {
  // The group's user name may come from a message; the writer keeps it a plain JSON string.
  const std::string item = DumpCompact(Json{{"UserName", group_user_name}, {"ChatRoomId", ""}});
  std::string body = BuildBatchGetContactBody(client);
  constexpr std::string_view kPlaceholder = "{postUserName}";
  const std::size_t at = body.find(kPlaceholder);
  if (at != std::string::npos) body.replace(at, kPlaceholder.size(), item);
  return body;
}

// What a refill keeps of a group that stays listed: its row id (the after-silence sends count
// the group's quiet time by it), the user's tick and what the intake wrote of its last message.
void KeepWhatTheListKnows(const std::vector<base::Row>& old_rows,
                          std::vector<base::Row>& new_rows) {
  constexpr int kFirstKept = base::group_list::kSeq + 1;
  for (base::Row& row : new_rows) {
    const std::string& user_name = row.cells[base::group_list::kUserName];
    const auto old = std::find_if(old_rows.begin(), old_rows.end(), [&](const base::Row& o) {
      return o.cells[base::group_list::kUserName] == user_name;
    });
    if (old == old_rows.end()) continue;
    row.id = old->id;
    row.check = old->check;
    for (std::size_t c = kFirstKept; c < row.cells.size() && c < old->cells.size(); ++c)
      row.cells[c] = old->cells[c];
  }
}

// A group a message brought: listed at the end, or, when listed already, brought up to date in
// its row, so that no group is listed twice.
void AddOrUpdateGroup(base::Table& groups, const std::vector<std::string>& group) {
  const std::string& user_name = group[base::group_list::kUserName];
  if (groups.SetCellsWhere(base::group_list::kUserName, user_name,
                           {{base::group_list::kName, group[base::group_list::kName]},
                            {base::group_list::kMemberCount, group[base::group_list::kMemberCount]},
                            {base::group_list::kSeq, group[base::group_list::kSeq]}}) >= 0)
    return;
  (void)groups.AppendNumberedRow(group);
}

// The webwxbatchgetcontact reply for the group's record with its member list.
std::string RequestGroupMembers(WebClient& client, const std::string& group_user_name) {
  const base::WebSessionValues session = client.app.state.session.Get();
  return PostWithCookieJar(
      client.app,
      HttpsUrl(session.WxHost,
               "/cgi-bin/mmwebwx-bin/webwxbatchgetcontact?type=ex&r=" + base::GetUnixTimestamp() +
                   "&lang=zh_CN&pass_ticket=" + TokenForAddress(session.WxPassTicket)),
      GroupMembersBody(client, group_user_name));
}

}  // namespace

std::string FetchContact(WebClient& client, const std::string& user_name) {
  const base::WebSessionValues session = client.app.state.session.Get();
  Json body;
  body["BaseRequest"] = BaseRequest(session);
  body["Count"] = 1;
  body["List"] = Json::array({Json{{"UserName", user_name}, {"EncryChatRoomId", ""}}});
  return PostWithCookieJar(
      client.app,
      HttpsUrl(session.WxHost,
               "/cgi-bin/mmwebwx-bin/webwxbatchgetcontact?type=ex&r=" + base::GetUnixTimestamp()),
      DumpCompact(body));
}

std::string FetchInitData(WebClient& client) {
  const base::WebSessionValues session = client.app.state.session.Get();
  Json body;
  body["BaseRequest"] = BaseRequest(session, UinForm::kQuoted);
  return PostWithCookieJar(
      client.app,
      HttpsUrl(session.WxHost,
               "/cgi-bin/mmwebwx-bin/webwxinit?r=-" + base::MakeRandomDigits(9) +
                   "&lang=zh_CN&pass_ticket=" + TokenForAddress(session.WxPassTicket)),
      DumpCompact(body));
}

namespace {

// What LoadGroupList does; `fresh_records` deletes every member record once the whole list has
// been read, before the groups' records are written again. It works for the session it was
// started in: the sign-out cuts its request, and once that session has ended nothing is asked
// or written any more. The next session has other groups, other user names and other tokens,
// and a late reply of this one would replace its list and records with the old groups.
void ListGroups(WebClient& client, const std::string& source,
                std::optional<base::RegexMatcher::Limits> search_limits, bool fresh_records,
                SessionTicket ticket) {
  const SessionBinding session(client.app.threads, std::move(ticket));
  const auto ended = [&] { return session.Ended() || SessionEnding(client.app); };
  if (ended()) return;
  // Without a source the whole list is read again: what webwxinit gives replaces the list.
  // A source names the few groups a message brought: they join the list.
  const bool refill = source.empty();
  const std::string text = refill ? FetchInitData(client) : source;
  if (ended()) return;
  base::Table& groups = client.app.tables.超级列表框_群列表;

  std::vector<std::vector<std::string>> found;
  base::RegexMatcher matcher(
      search_limits.value_or(base::RegexMatcher::LimitsForSubject(text.size())));
  if (!matcher.Match(kGroupPattern, text)) {
    // A search stopped by its bounds has read part of the reply at best: the groups it found
    // are not the list. The list and the records stay as they were.
    client.app.port.SetText(base::Controls::标签_提示, std::string(kGroupListUnreadText));
    base::FlashPromptLabel(client.app.port);
    return;
  }
  for (int m = 1; m <= matcher.GetMatchCount(); ++m) {
    const std::string user_name = matcher.GetSubMatchText(m, 1);
    // A group the service names twice is still one group.
    if (std::any_of(found.begin(), found.end(), [&](const std::vector<std::string>& row) {
          return row[base::group_list::kUserName] == user_name;
        }))
      continue;
    namespace list = base::group_list;
    found.push_back(base::CellsByName(
        {{list::kNumber, std::to_string(found.size() + 1)},
         {list::kName, matcher.GetSubMatchText(m, 2)},
         {list::kMemberCount, matcher.GetSubMatchText(m, 4)},
         {list::kUserName, user_name},
         {list::kSeq, base::GetTextBetween(matcher.GetSubMatchText(m, 3), "?seq=", "&")}}));
  }

  if (ended()) return;
  if (refill) {
    // A failed read says nothing about the groups: the list stays as it was.
    if (ReplySaysSuccess(text)) {
      if (fresh_records) ClearMemberRecords(client.app.paths);
      groups.ReplaceAllRows(found, {}, KeepWhatTheListKnows);
    }
  } else {
    for (const std::vector<std::string>& group : found) AddOrUpdateGroup(groups, group);
  }
  for (const std::vector<std::string>& group : found) {
    if (ended()) return;
    (void)FetchGroupMembers(client, group[base::group_list::kUserName], 1);
  }

  if (ended()) return;
  const std::string first = groups.GetCell(0, base::group_list::kUserName);
  if (!first.empty()) LoadGroupMemberRecord(client, first);
}

}  // namespace

void LoadGroupList(WebClient& client, const std::string& source,
                   std::optional<base::RegexMatcher::Limits> search_limits) {
  ListGroups(client, source, search_limits, false, CurrentSession(client.app));
}

void RefreshGroupList(WebClient& client, std::optional<base::RegexMatcher::Limits> search_limits) {
  ListGroups(client, "", search_limits, true, CurrentSession(client.app));
}

base::ThreadId RefreshGroupListThread(const WebClient& client) {
  // The session of the click: one that ends before the worker runs leaves it nothing to do.
  return client.app.threads
      .Start("LoadGroupList",
             [own = client, session = CurrentSession(client.app)](std::stop_token) mutable {
               ListGroups(own, "", std::nullopt, true, session);
             })
      .Release();
}

std::vector<GroupMember> FetchGroupMemberList(WebClient& client,
                                              const std::string& group_user_name) {
  if (group_user_name.empty()) return {};
  return MembersInReply(RequestGroupMembers(client, group_user_name), group_user_name)
      .value_or(std::vector<GroupMember>());
}

std::string FetchGroupMembers(WebClient& client, const std::string& group_user_name, int mode,
                              const std::string& member_user_name,
                              const std::string& member_nick_name) {
  if (group_user_name.empty()) return {};
  // A sign-out ends a refresh before its next request, as it ends the session start's.
  if (mode == 1 && SessionEnding(client.app)) return {};
  // Who the record held before the member list was asked for: a member it gains while the
  // details of the list come in (minutes in a large group) is one the intake recorded meanwhile,
  // and the rewrite keeps him.
  std::set<std::string> recorded_before;
  if (mode == 1)
    for (const MemberRecordEntry& member : ReadMemberRecord(client.app.paths, group_user_name))
      recorded_before.insert(member.UserName);
  const std::string reply = RequestGroupMembers(client, group_user_name);
  const std::optional<std::vector<GroupMember>> read = MembersInReply(reply, group_user_name);
  const std::vector<GroupMember> members = read.value_or(std::vector<GroupMember>());

  if (mode == 1) {
    // No answer, one that is no member list of this group (an error reply, a page of the
    // service's front end) or one not read to its end says nothing about the members: the record
    // stays as it was.
    if (!read || !ReplySaysSuccess(reply) || reply.find(group_user_name) == std::string::npos)
      return {};
    std::vector<MemberToFetch> wanted;
    wanted.reserve(members.size());
    for (const GroupMember& member : members)
      wanted.push_back({member.user_name, member.nick_name, ""});
    const auto stopped = [&client] { return SessionEnding(client.app); };
    std::vector<MemberRecordEntry> entries =
        FetchMemberRecordEntries(client, group_user_name, wanted, stopped);
    // A stop (sign-out) leaves the old record rather than one with part of the members.
    if (stopped()) return {};
    // Written in one step, so a reader sees the old record or the new one, never half of one;
    // the members recorded since the list was read follow the list's (a member in both is
    // recorded once, with the details just fetched).
    (void)UpdateMemberRecord(client.app.paths, group_user_name,
                             [&](std::vector<MemberRecordEntry>& record) {
                               for (MemberRecordEntry& member : record)
                                 if (!recorded_before.contains(member.UserName))
                                   entries.push_back(std::move(member));
                               record = std::move(entries);
                               return true;
                             });
    return {};
  }

  for (const GroupMember& member : members) {
    if (!member_user_name.empty() && member.user_name == member_user_name) return member.nick_name;
    if (!member_nick_name.empty() && member.nick_name == member_nick_name) return member.user_name;
  }
  return {};
}

}  // namespace webclient
