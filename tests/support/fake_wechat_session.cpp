/*
 * Builds the session-side replies of the fake web service and registers them on a FakeHttpsServer.
 * Static *ReplyText methods turn FakeGroup and FakeMember data into ordered JSON and lay it out
 * through Layout. The Serve* methods register each text for its path, and ServeSession calls them
 * in one go, so every request of a session start finds its answer. ServeMemberDetails alone builds
 * its replies per request, from an index made once and shared with the handler. BodyJson and
 * AfterSignOut let tests inspect the requests the fake recorded.
 */
#include "support/fake_wechat_session.h"

#include "support/service_layout.h"

#include <map>
#include <memory>
#include <set>

namespace testing_support {
namespace {

using Json = nlohmann::ordered_json;

// Arrays as the service writes them: "[{...}\n,{...}\n]", which the friend loader splits at
// every ",{" into one contact each.
void Write(const Json& value, std::string& out) {
  WriteServiceLayout(value, out, ArrayLayout::kCompact);
}

// A leading '-' is read as signed and anything else as unsigned, so values above the signed 64-bit
// range still come out as bare numbers. For example, "-5" gives -5 and "" gives 0. Text that is
// not digits makes stoll or stoull throw.
Json Number(const std::string& digits) {
  if (!digits.empty() && digits.front() == '-') return std::stoll(digits);
  return std::stoull(digits.empty() ? std::string("0") : digits);
}

// A string member of an object; empty when it is missing or no string.
std::string StringMember(const Json& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

Json BaseResponse(int ret = 0) { return Json{{"Ret", ret}, {"ErrMsg", ""}}; }

// A key or value given in double quotes goes out as that JSON string rather than a number.
Json KeyOrValue(const std::string& text) {
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
    return text.substr(1, text.size() - 2);
  return Number(text);
}

// Count is the number of pairs. For example, {{"1","650"}} gives Count 1 and List [{"Key": 1,
// "Val": 650}].
Json SyncKeyObject(const std::vector<std::pair<std::string, std::string>>& keys) {
  Json list = Json::array();
  for (const auto& [key, value] : keys)
    list.push_back({{"Key", KeyOrValue(key)}, {"Val", KeyOrValue(value)}});
  return Json{{"Count", keys.size()}, {"List", std::move(list)}};
}

Json GroupContact(const FakeGroup& group) {
  Json members = Json::array();
  for (const FakeMember& m : group.members)
    members.push_back(
        ServiceMemberListEntry(Number(m.uin), m.user_name, m.nick_name, m.display_name));
  // The first member is written as ChatRoomOwner, and a group with no members gets an empty owner.
  return Json{{"UserName", group.user_name},
              {"NickName", group.name},
              {"Sex", 0},
              {"HeadImgUpdateFlag", 1},
              {"ContactType", 0},
              {"Alias", ""},
              {"ChatRoomOwner", group.members.empty() ? "" : group.members.front().user_name},
              {"HeadImgUrl",
               "/cgi-bin/mmwebwx-bin/webwxgetheadimg?seq=0&username=" + group.user_name + "&skey="},
              {"ContactFlag", 2},
              {"MemberCount", group.members.size()},
              {"MemberList", std::move(members)},
              {"HideInputBarFlag", 0},
              {"Signature", ""},
              {"VerifyFlag", 0},
              {"RemarkName", ""},
              {"Statues", 1},
              {"AttrStatus", 0},
              {"Province", ""},
              {"City", ""},
              {"SnsFlag", 0},
              {"KeyWord", ""}};
}

}  // namespace

std::string FakeWeChatSession::Layout(const nlohmann::ordered_json& value) {
  std::string out;
  Write(value, out);
  return out;
}

std::string FakeWeChatSession::InitReplyText(
    const std::string& user_name, const std::string& nick_name,
    const std::vector<std::pair<std::string, std::string>>& sync_keys) {
  return Layout(Json{{"BaseResponse", BaseResponse()},
                     {"Count", 0},
                     {"ContactList", Json::array()},
                     {"SyncKey", SyncKeyObject(sync_keys)},
                     {"User",
                      {{"Uin", 2100123456},
                       {"UserName", user_name},
                       {"NickName", nick_name},
                       {"HeadImgUrl", "/cgi-bin/mmwebwx-bin/webwxgeticon?seq=1&username=" +
                                          user_name + "&skey=@crypt_skey"},
                       {"RemarkName", ""},
                       {"Sex", 1},
                       {"Signature", ""},
                       {"HeadImgFlag", 1}}},
                     {"ChatSet", ""},
                     {"SKey", "@crypt_skey"},
                     {"ClientVersion", 637929012},
                     {"SystemTime", 1480000000},
                     {"GrayScale", 1},
                     {"InviteStartCount", 40},
                     {"MPSubscribeMsgCount", 0},
                     {"MPSubscribeMsgList", Json::array()},
                     {"ClickReportInterval", 600000}});
}

std::string FakeWeChatSession::ContactListReplyText(
    const std::vector<std::string>& group_user_names) {
  std::vector<FakeGroup> groups;
  // Groups made from names alone, each with no members, an empty name and seq "0".
  for (const std::string& user_name : group_user_names) groups.push_back({.user_name = user_name});
  return GroupsContactListReplyText(groups);
}

std::string FakeWeChatSession::GroupsContactListReplyText(
    const std::vector<FakeGroup>& groups, const std::vector<std::string>& more_friends) {
  Json members = Json::array();
  const auto add_friend = [&](const std::string& user_name, const std::string& seq) {
    members.push_back({{"Uin", 0},
                       {"UserName", user_name},
                       {"NickName", "老朋友"},
                       {"HeadImgUrl", "/cgi-bin/mmwebwx-bin/webwxgeticon?seq=" + seq +
                                          "&username=" + user_name + "&skey=@crypt_skey"},
                       {"ContactFlag", 3},
                       {"RemarkName", ""},
                       {"Sex", 1},
                       {"Signature", ""},
                       {"Province", "广东"},
                       {"City", "深圳"},
                       {"Alias", "lpy"}});
  };
  // "@friend01" has seq 620001. Extra friends get seqs counting up from 630000, so the second
  // extra friend gets 630001.
  add_friend("@friend01", "620001");
  for (std::size_t i = 0; i < more_friends.size(); ++i)
    add_friend(more_friends[i], std::to_string(630000 + i));
  for (const FakeGroup& group : groups) {
    members.push_back({{"Uin", 0},
                       {"UserName", group.user_name},
                       {"NickName", "群"},
                       {"HeadImgUrl", "/cgi-bin/mmwebwx-bin/webwxgetheadimg?seq=" + group.seq +
                                          "&username=" + group.user_name + "&skey=@crypt_skey"},
                       {"ContactFlag", 2},
                       {"RemarkName", ""},
                       {"Sex", 0},
                       {"Signature", ""},
                       {"Province", ""},
                       {"City", ""},
                       {"Alias", ""}});
  }
  // MemberCount counts friends and groups together. For example, one fixed friend, two extra
  // friends and three groups give 6.
  return Layout(Json{{"BaseResponse", BaseResponse()},
                     {"MemberCount", members.size()},
                     {"MemberList", std::move(members)},
                     {"Seq", 0}});
}

std::string FakeWeChatSession::OplogReplyText() {
  return Layout(Json{{"BaseResponse", BaseResponse()}});
}

// Only ModContactList carries data: each group with its full member list. The sync keys here are
// fixed.
std::string FakeWeChatSession::GroupSyncReplyText(const std::vector<FakeGroup>& groups) {
  Json contacts = Json::array();
  for (const FakeGroup& group : groups) contacts.push_back(GroupContact(group));
  return Layout(Json{{"BaseResponse", BaseResponse()},
                     {"AddMsgCount", 0},
                     {"AddMsgList", Json::array()},
                     {"ModContactCount", groups.size()},
                     {"ModContactList", std::move(contacts)},
                     {"DelContactCount", 0},
                     {"DelContactList", Json::array()},
                     {"ModChatRoomMemberCount", 0},
                     {"ModChatRoomMemberList", Json::array()},
                     {"Profile", {{"BitFlag", 0}}},
                     {"ContinueFlag", 0},
                     {"SyncKey", SyncKeyObject({{"1", "651"}, {"2", "652"}})},
                     {"SKey", ""},
                     {"SyncCheckKey", SyncKeyObject({{"1", "651"}, {"2", "652"}})}});
}

nlohmann::ordered_json FakeWeChatSession::MemberDetailsContact(const FakeMember& m,
                                                               const std::string& group_user_name) {
  // The details nick name wins when it is set. Both the avatar address and EncryChatRoomId name
  // the group the member was asked for under.
  return ServiceContactRecord(
      {.user_name = m.user_name,
       .nick_name = m.details_nick_name.empty() ? m.nick_name : m.details_nick_name,
       .head_img_url = "/cgi-bin/mmwebwx-bin/webwxgeticon?seq=0&username=" + m.user_name +
                       "&chatroomid=" + group_user_name + "&skey=",
       .sex = Number(m.sex),
       .signature = m.signature,
       .province = m.province,
       .city = m.city,
       .alias = m.alias,
       .display_name = m.display_name,
       .encry_chat_room_id = group_user_name});
}

std::string FakeWeChatSession::MemberDetailsReplyText(const FakeMember& m,
                                                      const std::string& group_user_name) {
  return Layout(Json{{"BaseResponse", BaseResponse()},
                     {"Count", 1},
                     {"ContactList", Json::array({MemberDetailsContact(m, group_user_name)})}});
}

nlohmann::ordered_json FakeWeChatSession::BodyJson(const RecordedRequest& request) {
  // Exceptions are off, so a body that is not JSON gives a discarded value instead of throwing,
  // and type checks such as is_object on it come out false.
  return Json::parse(request.body, nullptr, false);
}

std::vector<RecordedRequest> FakeWeChatSession::AfterSignOut(
    const std::vector<RecordedRequest>& requests, std::string_view path, std::size_t from) {
  std::vector<RecordedRequest> after;
  bool signing_out = false;
  for (std::size_t i = from; i < requests.size(); ++i) {
    // Once an oplog or logout request is seen, the flag stays set. When `path` is one of those
    // two, the triggering request is included: path kOplogPath over [sync, oplog, oplog] returns
    // both oplogs.
    signing_out = signing_out || requests[i].path == kOplogPath || requests[i].path == kLogoutPath;
    if (signing_out && requests[i].path == path) after.push_back(requests[i]);
  }
  return after;
}

void FakeWeChatSession::ServeInit(const std::string& user_name, const std::string& nick_name,
                                  const std::vector<std::pair<std::string, std::string>>& sync_keys,
                                  const std::vector<std::string>& cookies) {
  // Each cookie goes out as its own Set-Cookie line, in the order given.
  ScriptedReply reply{.body = InitReplyText(user_name, nick_name, sync_keys),
                      .content_type = "application/json; charset=UTF-8"};
  for (const std::string& cookie : cookies) reply.headers.emplace_back("Set-Cookie", cookie);
  server_.Reply(kInitPath, std::move(reply));
}

void FakeWeChatSession::ServeContacts(const std::vector<std::string>& group_user_names) {
  server_.Reply(kContactPath, {.body = ContactListReplyText(group_user_names)});
}

void FakeWeChatSession::ServeContacts(const std::vector<FakeGroup>& groups,
                                      const std::vector<std::string>& more_friends) {
  server_.Reply(kContactPath, {.body = GroupsContactListReplyText(groups, more_friends)});
}

void FakeWeChatSession::ServePinning() { server_.Reply(kOplogPath, {.body = OplogReplyText()}); }

void FakeWeChatSession::ServeGroups(const std::vector<FakeGroup>& groups) {
  server_.Reply(kSyncPath, {.body = GroupSyncReplyText(groups)});
}

void FakeWeChatSession::ServeMemberDetails(const std::vector<FakeGroup>& groups,
                                           const std::set<std::string>& left_out) {
  // The members are indexed once and shared: the server copies the handler for every request.
  // Replies are made per request, so that a large account's fake holds its members only once.
  struct Index {
    std::vector<FakeGroup> groups;
    std::map<std::pair<std::string, std::string>, const FakeMember*> members;
    std::set<std::string> left_out;
  };
  auto index = std::make_shared<Index>();
  index->groups = groups;
  index->left_out = left_out;
  // The map points into the index's own copy of the groups, so the pointers stay valid for as long
  // as the shared Index lives. Each key is a (group, member) user-name pair, and emplace keeps the
  // first member when a pair repeats.
  for (const FakeGroup& group : index->groups)
    for (const FakeMember& member : group.members)
      index->members.emplace(std::make_pair(group.user_name, member.user_name), &member);
  server_.Handle(
      kBatchPath, [index = std::shared_ptr<const Index>(index)](const RecordedRequest& request) {
        const Json body = BodyJson(request);
        // A body that is not a JSON object, or that lacks a List array, is refused.
        if (!body.is_object() || !body.contains("List") || !body["List"].is_array())
          return ScriptedReply{.status = 400};
        const Json& list = body["List"];
        // At most kMaxBatchEntries entries, as many as Count says, each a member of the one group
        // the request names.
        if (list.empty() || list.size() > kMaxBatchEntries || !CountIsListSize(body))
          return ScriptedReply{.status = 400};
        std::string group;
        Json contacts = Json::array();
        for (const Json& item : list) {
          if (!item.is_object()) return ScriptedReply{.status = 400};
          const std::string item_group = StringMember(item, "EncryChatRoomId");
          // The first item's EncryChatRoomId becomes the request's group. A member is looked up
          // under the group its item names, so a user name that the index does not hold for that
          // group is refused.
          if (group.empty()) group = item_group;
          const auto it = index->members.find({item_group, StringMember(item, "UserName")});
          if (item_group != group || it == index->members.end())
            return ScriptedReply{.status = 400};
          // A left-out member passes every check but gets no record, and Count reports only the
          // records written. Three members asked for with one left out give Count 2.
          if (!index->left_out.contains(it->second->user_name))
            contacts.push_back(MemberDetailsContact(*it->second, group));
        }
        const std::size_t count = contacts.size();
        return ScriptedReply{.body = Layout(Json{{"BaseResponse", BaseResponse()},
                                                 {"Count", count},
                                                 {"ContactList", std::move(contacts)}})};
      });
}

void FakeWeChatSession::ServeLogout() {
  server_.Reply(kLogoutPath, {.body = "", .headers = {{"Set-Cookie", "wxloadtime=1; Path=/"}}});
}

void FakeWeChatSession::HoldSyncCheck() { server_.Reply(kSyncCheckPath, {.hang = true}); }

void FakeWeChatSession::ServeSession(const std::vector<FakeGroup>& groups) {
  // A fixed user "@me" and four sync keys. ServeContacts gets the FakeGroup overload, so the list
  // holds "@friend01" and then the groups, and no member is left out of the details replies.
  ServeInit("@me", "我的昵称", {{"1", "650"}, {"2", "651"}, {"3", "652"}, {"1000", "1480"}});
  ServeContacts(groups);
  ServePinning();
  ServeGroups(groups);
  ServeMemberDetails(groups);
  ServeLogout();
  HoldSyncCheck();
}

}  // namespace testing_support
