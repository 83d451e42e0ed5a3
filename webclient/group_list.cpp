#include "webclient/group_list.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "base/json_text.h"
#include "base/tables.h"
#include "base/thread_host.h"
#include "base/time_util.h"
#include "base/web_request.h"
#include "webclient/friend_list.h"
#include "webclient/group_list_reply.h"
#include "webclient/json_template.h"
#include "webclient/member_details.h"
#include "webclient/reply_elements.h"
#include "webclient/session.h"

namespace webclient {
namespace {

constexpr base::Control kPrompt = base::Controls::标签_提示;

// Inserts take microseconds each: the sign-in's rows are long written when the first groups'
// requests are done.
// A record writer waits as long for the one before it, a few disk waits.
constexpr auto kAsideDeadline = std::chrono::seconds(10);

bool StopRequested() { return base::CurrentStopToken().stop_requested(); }

void Prompt(WebClient& client, const std::string& text) { client.app.port.SetText(kPrompt, text); }

void PromptFailure(WebClient& client, const std::string& text) {
  Prompt(client, text);
  base::FlashPromptLabel(client.app.port);
}

struct MatchedGroup {
  std::string user_name, name;
  std::string_view record;  // the group's own record in the reply, from its user name on
};
struct MatchedMember {
  std::string uin, user_name, nick_name;
};

// The groups of the reply, each with its own record: a group's members are those of its own
// member list, never those of whatever follows the group's first mention (a message naming it,
// or the next group after an empty list).
std::vector<MatchedGroup> GroupsIn(std::string_view reply) {
  std::vector<MatchedGroup> groups;
  std::size_t cursor = 0;
  for (GroupEntryMatch& match : FindGroupEntries(reply)) {
    MatchedGroup group{std::move(match.user_name), std::move(match.name), {}};
    // The matches come in order and do not overlap, so each is the next occurrence of its text.
    const std::size_t at = reply.find(match.whole, cursor);
    if (at != std::string_view::npos) {
      cursor = at + match.whole.size();
      const std::size_t end = EnclosingObjectEnd(reply, at);
      if (end != std::string_view::npos) group.record = reply.substr(at, end - at);
    }
    groups.push_back(std::move(group));
  }
  return groups;
}

std::vector<MatchedMember> MembersOf(const MatchedGroup& group) {
  std::vector<MatchedMember> members;
  for (MemberEntryMatch& match : FindMemberEntries(group.record))
    members.push_back({std::move(match.uin), std::move(match.user_name),
                       base::DecodeJsonStringText(match.nick_name)});
  return members;
}

// Waits for a worker of the group read; one of a read that is ending is asked to stop first.
void FinishAside(WebClient& client, base::ThreadId worker) {
  if (worker == 0) return;
  if (SessionEnding(client.app)) client.app.threads.RequestStop(worker);
  (void)client.app.threads.Join(worker, kAsideDeadline);
}

// The database rows of this sign-in's members, in place of those of earlier sign-ins, written
// beside the details requests in one transaction: nothing reads them back during the session,
// and writing them first would add to the wait for the group list. Each member of each group is
// one row; a group the reply names twice adds no rows. 0 once the program is ending (the rows
// are then written here). A write that fails is not reported, as for one member.
base::ThreadId SaveIdentitiesAside(WebClient& client, const std::vector<MatchedGroup>& groups,
                                   const std::vector<std::vector<MatchedMember>>& members) {
  std::vector<base::MemberIdentity> rows;
  std::set<std::string> seen;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    if (!seen.insert(groups[g].user_name).second) continue;
    for (const MatchedMember& member : members[g])
      rows.push_back({member.user_name, member.uin, member.nick_name});
  }
  auto shared = std::make_shared<const std::vector<base::MemberIdentity>>(std::move(rows));
  const base::ThreadId worker =
      client.app.threads
          .Start("member identities",
                 [client, shared](std::stop_token token) {
                   (void)client.app.database.ReplaceMemberIdentities(*shared, token);
                 })
          .Release();  // joined by FinishAside
  if (worker == 0) (void)client.app.database.ReplaceMemberIdentities(*shared);
  return worker;
}

// One group's members with their details, asked for in batches. A stop keeps the members
// fetched so far.
std::vector<MemberRecordEntry> FetchGroupMembers(WebClient& client,
                                                 const std::string& group_user_name,
                                                 const std::vector<MatchedMember>& members) {
  std::vector<MemberToFetch> wanted;
  wanted.reserve(members.size());
  for (const MatchedMember& member : members)
    wanted.push_back({member.user_name, member.nick_name, member.uin});
  Prompt(client, "正在读取群成员详细信息....");
  return FetchMemberRecordEntries(client, group_user_name, wanted,
                                  [&client] { return SessionEnding(client.app); });
}

// A group's record file, started and then filled with the whole batch in one more write, on a
// worker beside the next groups' requests: each replacement of a file waits for the disk twice
// (the file, then its folder), on a busy disk as long as a group's requests take, and nothing
// reads the file before the group read ends. Each writer first waits for the one before it, so
// the files are written in the order of the groups (a group named twice in the reply goes on
// counting in its one file). 0 once the program is ending (the file is then written here).
base::ThreadId WriteRecordAside(WebClient& client, const std::string& group_user_name,
                                std::vector<MemberRecordEntry> entries,
                                base::ThreadId previous_writer) {
  const auto write = [client, previous_writer, group_user_name,
                      entries = std::make_shared<const std::vector<MemberRecordEntry>>(
                          std::move(entries))](std::stop_token) {
    if (previous_writer != 0) (void)client.app.threads.Join(previous_writer, kAsideDeadline);
    (void)StartMemberRecord(client.app.paths, group_user_name);
    (void)AppendMemberRecords(client.app.paths, group_user_name, *entries);
  };
  // Joined by the next writer or by FinishRecordWriters.
  const base::ThreadId worker = client.app.threads.Start("member record", write).Release();
  if (worker == 0) write({});
  return worker;
}

// Waits for the last record writer, and so for every one before it: the read's files are all
// written when it ends, however long the disk takes, as when each was written in turn.
void FinishRecordWriters(WebClient& client, base::ThreadId last_writer) {
  if (last_writer == 0) return;
  while (!client.app.threads.Join(last_writer, kAsideDeadline)) {
  }
}

}  // namespace

bool LoadGroupsFromSync(WebClient& client, const std::string& sync_body,
                        const std::string& contact_list) {
  base::AppState& app = client.app;
  const base::WebSessionValues session = app.state.session.Get();
  base::WebRequest request(app);
  SessionRequest what;
  what.method = "POST";
  what.url = HttpsUrl(session.WxHost,
                      "/cgi-bin/mmwebwx-bin/webwxsync?sid=" + TokenForAddress(session.WxSid) +
                          "&skey=" + TokenForAddress(session.WxSkey));
  what.way = HeaderWay::kExact;
  what.headers = HeaderLine("Referer", RootAddress(app.settings.second_web_host));
  what.body = sync_body;
  const std::string reply = SendSessionRequest(app, request, what).body;
  if (StopRequested()) return false;

  const std::vector<MatchedGroup> groups = GroupsIn(reply);

  ClearMemberRecords(app.paths);
  if (groups.empty()) {
    PromptFailure(client, "读取群列表失败，请在手机微信上将要操作的群保存到通讯录");
    return false;
  }
  base::Table& group_table = app.tables.超级列表框_群列表;
  group_table.DeleteAllRows();
  if (!ConnectDatabase(client)) {
    PromptFailure(client, "数据库连接失败！");
    return false;
  }

  const std::map<std::string, std::string> stable_ids = GroupStableIds(contact_list);
  std::vector<std::vector<MatchedMember>> members_of;
  members_of.reserve(groups.size());
  for (const MatchedGroup& group : groups) members_of.push_back(MembersOf(group));
  const base::ThreadId identities = SaveIdentitiesAside(client, groups, members_of);
  base::ThreadId record_writer = 0;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const MatchedGroup& group = groups[g];
    const std::vector<MatchedMember>& members = members_of[g];
    const auto stable_id = stable_ids.find(group.user_name);
    (void)group_table.AppendNumberedRow(
        base::CellsByName({{base::group_list::kName, group.name},
                           {base::group_list::kMemberCount, std::to_string(members.size())},
                           {base::group_list::kUserName, group.user_name},
                           {base::group_list::kSeq,
                            stable_id == stable_ids.end() ? std::string() : stable_id->second}}));
    std::vector<MemberRecordEntry> entries = FetchGroupMembers(client, group.user_name, members);
    record_writer = WriteRecordAside(client, group.user_name, std::move(entries), record_writer);
    if (SessionEnding(client.app)) break;
  }
  FinishAside(client, identities);
  FinishRecordWriters(client, record_writer);
  if (SessionEnding(client.app)) return false;

  Prompt(client, "群成员信息处理完成");
  client.rules.LoadGroupRuleFamilies();
  LoadGroupMemberRecord(client, groups.back().user_name);
  Prompt(client, "群列表读取完成！");
  return true;
}

void StartWithoutGroups(WebClient& client) {
  if (ConnectDatabase(client)) (void)client.app.database.ReplaceMemberIdentities({});
  client.rules.LoadGroupRuleFamilies();
}

bool ConnectDatabase(WebClient& client) { return client.app.database.ConnectDatabase(); }

void SaveMemberIdentity(WebClient& client, const std::string& user_name, const std::string& uin,
                        const std::string& nick_name) {
  // An insert that fails is not reported: nothing reads these rows back during the session.
  (void)client.app.database.SaveMemberIdentity(user_name, uin, nick_name);
}

void FetchGroupMemberDetails(WebClient& client, const std::string& user_name,
                             const std::string& nick_name, const std::string& group_user_name,
                             const std::string& uin) {
  Prompt(client, "正在读取群成员详细信息....");
  if (user_name.empty()) return;
  const MemberToFetch member{user_name, nick_name, uin};
  const std::string reply = RequestMemberDetails(client, group_user_name, {&member, 1});
  // A worker stopped in the middle abandons the member rather than recording it half-known.
  if (StopRequested()) return;
  (void)AppendMemberRecord(client.app.paths, group_user_name,
                           EntryFromDetails(client, reply, member, group_user_name));
}

std::optional<MemberRecordEntry> FetchMemberRecordEntry(WebClient& client,
                                                        const std::string& user_name,
                                                        const std::string& nick_name,
                                                        const std::string& group_user_name,
                                                        const std::string& uin) {
  if (user_name.empty()) return std::nullopt;
  const MemberToFetch member{user_name, nick_name, uin};
  const std::string reply = RequestMemberDetails(client, group_user_name, {&member, 1});
  if (reply.empty()) return std::nullopt;
  return EntryFromDetails(client, reply, member, group_user_name);
}

std::string BuildBatchGetContactBody(WebClient& client) {
  const base::WebSessionValues session = client.app.state.session.Get();
  return R"({"BaseRequest":)" + BaseRequestJson(session) + R"(,"Count":1,"List":[{postUserName}]})";
}

void LoadGroupMemberRecord(WebClient& client, const std::string& group_user_name) {
  LoadGroupMemberRecords(client, {group_user_name});
}

void LoadGroupMemberRecords(WebClient& client, const std::vector<std::string>& group_user_names) {
  std::vector<std::vector<std::string>> rows;
  for (const std::string& group : group_user_names) {
    for (MemberRecordEntry& m : ReadMemberRecord(client.app.paths, group)) {
      namespace list = base::member_list;
      std::vector<std::string> row(list::kColumnCount);
      row[list::kNumber] = std::to_string(rows.size() + 1);
      row[list::kName] = std::move(m.NickName);
      row[list::kRemark] = std::move(m.DisplayName);
      row[list::kAccount] = std::move(m.Alias);
      row[list::kIsFriend] = std::move(m.Friends);
      row[list::kSex] = std::move(m.Sex);
      row[list::kPlace] = std::move(m.Province);
      row[list::kSignature] = std::move(m.Signature);
      row[list::kUserName] = std::move(m.UserName);
      row[list::kUin] = std::move(m.Uin);
      row[list::kGroupUserName] = std::move(m.Group);
      rows.push_back(std::move(row));
    }
  }
  // One step: the list shows these groups' members and nothing of what it showed before.
  client.app.tables.超级列表框_群成员.ReplaceAllRows(std::move(rows));
}

}  // namespace webclient
