/*
 * Builds the text replies of the fake sync service and registers them on a FakeHttpsServer. The
 * free functions turn messages, groups, members and sync keys into ordered JSON and write it in
 * the service layout. WebwxsyncText assembles its reply by hand so that caller-given element texts
 * go in exactly as they stand. FakeWeChatSync's Serve methods register replies given in turn, or a
 * handler for a path; ServeContacts builds its contact index once and shares it with that handler.
 * ClosingListener runs a background thread that accepts loopback connections, closes each at once
 * and records when it came; its destructor stops that thread through a pipe.
 */
#include "support/fake_wechat_sync.h"

#include "support/service_layout.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <set>

namespace testing_support::fake_sync {
namespace {

using Json = nlohmann::ordered_json;

// WebwxsyncText writes into a string that already holds text, so the callers here rely on this
// adding to `out` rather than replacing it.
void Write(const Json& value, std::string& out) {
  WriteServiceLayout(value, out, ArrayLayout::kCompact);
}

Json BaseResponse() { return Json{{"Ret", 0}, {"ErrMsg", ""}}; }

// Count is the number of pairs, so {{1, 655}, {2, 656}} gives Count 2 and List [{"Key": 1, "Val":
// 655}, {"Key": 2, "Val": 656}]; ordered_json keeps Count ahead of List.
Json SyncKeyJson(const SyncKeys& keys) {
  Json list = Json::array();
  for (const auto& [key, val] : keys) list.push_back(Json{{"Key", key}, {"Val", val}});
  return Json{{"Count", keys.size()}, {"List", list}};
}

// The record a message gets when its RecommendInfo is null.
Json EmptyRecommendInfo() {
  return Json{{"UserName", ""}, {"NickName", ""},  {"QQNum", 0},      {"Province", ""},
              {"City", ""},     {"Content", ""},   {"Signature", ""}, {"Alias", ""},
              {"Scene", 0},     {"VerifyFlag", 0}, {"AttrStatus", 0}, {"Sex", 0},
              {"Ticket", ""},   {"OpCode", 0}};
}

// A group's MemberList entry, built from the member's user, nick and display names only.
Json MemberListEntry(const FakeMember& member) {
  return ServiceMemberListEntry(0, member.UserName, member.NickName, member.DisplayName);
}

}  // namespace

// Adds a final LF after the value, so a whole reply body ends in a newline.
std::string ServiceText(const Json& value) {
  std::string out;
  Write(value, out);
  return out + "\n";
}

// The keys are unquoted and the numbers are quoted strings: (1101, 0) gives
// window.synccheck={retcode:"1101",selector:"0"}.
std::string SynccheckText(int retcode, int selector) {
  return "window.synccheck={retcode:\"" + std::to_string(retcode) + "\",selector:\"" +
         std::to_string(selector) + "\"}";
}

// Only From/To, MsgType, Content, CreateTime, MsgId and RecommendInfo come from the message; every
// other field is fixed. NewMsgId is MsgId read by std::stoull, so MsgId must be unsigned decimal
// text: anything else throws std::invalid_argument, and anything above 2^64-1 throws
// std::out_of_range.
std::string MessageElementText(const SyncMessage& message) {
  const Json element{{"MsgId", message.MsgId},
                     {"FromUserName", message.FromUserName},
                     {"ToUserName", message.ToUserName},
                     {"MsgType", message.MsgType},
                     {"Content", message.Content},
                     {"Status", 3},
                     {"ImgStatus", 1},
                     {"CreateTime", message.CreateTime},
                     {"VoiceLength", 0},
                     {"PlayLength", 0},
                     {"FileName", ""},
                     {"FileSize", ""},
                     {"MediaId", ""},
                     {"Url", ""},
                     {"AppMsgType", 0},
                     {"StatusNotifyCode", 0},
                     {"StatusNotifyUserName", ""},
                     {"RecommendInfo", message.RecommendInfo.is_null() ? EmptyRecommendInfo()
                                                                       : message.RecommendInfo},
                     {"ForwardFlag", 0},
                     {"AppInfo", Json{{"AppID", ""}, {"Type", 0}}},
                     {"HasProductId", 0},
                     {"Ticket", ""},
                     {"ImgHeight", 0},
                     {"ImgWidth", 0},
                     {"SubMsgType", 0},
                     {"NewMsgId", std::stoull(message.MsgId)},
                     {"OriContent", ""},
                     {"EncryFileName", ""}};
  // No trailing newline here, because the text is spliced into AddMsgList by WebwxsyncText.
  std::string out;
  Write(element, out);
  return out;
}

// Elements are joined with "\n," and the list is closed by "\n]", so elements A and B give
// "[A\n,B\n]", while no elements give "[]". AddMsgCount is always the number of elements passed
// in.
std::string WebwxsyncText(const std::vector<std::string>& elements, const SyncKeys& keys) {
  std::string list = "[]";
  if (!elements.empty()) {
    list = "[";
    for (std::size_t i = 0; i < elements.size(); ++i) {
      if (i > 0) list += "\n,";
      list += elements[i];
    }
    list += "\n]";
  }
  std::string out = "{\n\"BaseResponse\": ";
  Write(BaseResponse(), out);
  out += ",\n\"AddMsgCount\": " + std::to_string(elements.size());
  out += ",\n\"AddMsgList\": " + list;
  out += ",\n\"ModContactCount\": 0,\n\"ModContactList\": []";
  out += ",\n\"DelContactCount\": 0,\n\"DelContactList\": []";
  out += ",\n\"ModChatRoomMemberCount\": 0,\n\"ModChatRoomMemberList\": []";
  out += ",\n\"Profile\": ";
  Write(Json{{"BitFlag", 0}, {"UserName", Json{{"Buff", ""}}}}, out);
  // SyncKey and SyncCheckKey are both written from the same keys.
  out += ",\n\"ContinueFlag\": 0,\n\"SyncKey\": ";
  Write(SyncKeyJson(keys), out);
  out += ",\n\"SKey\": \"\",\n\"SyncCheckKey\": ";
  Write(SyncKeyJson(keys), out);
  out += "\n}\n";
  return out;
}

// Turns each message into its element text, then takes the text path above.
std::string WebwxsyncText(const std::vector<SyncMessage>& messages, const SyncKeys& keys) {
  std::vector<std::string> elements;
  for (const SyncMessage& message : messages) elements.push_back(MessageElementText(message));
  return WebwxsyncText(elements, keys);
}

// The user name goes in unescaped, after the seq: ("@abc", "42") gives
// "/cgi-bin/mmwebwx-bin/webwxgetheadimg?seq=42&username=@abc&skey=@crypt_skey".
std::string HeadImgUrlWithSeq(const std::string& user_name, const std::string& seq) {
  return "/cgi-bin/mmwebwx-bin/webwxgetheadimg?seq=" + seq + "&username=" + user_name +
         "&skey=@crypt_skey";
}

// MemberCount is parsed as JSON from the group's text, so "12" becomes the number 12 and an empty
// string becomes 0. Text that does not parse as JSON throws nlohmann's parse_error.
Json GroupContact(const FakeGroup& group) {
  Json members = Json::array();
  for (const FakeMember& member : group.members) members.push_back(MemberListEntry(member));
  Json record = ServiceContactRecord({.user_name = group.UserName,
                                      .nick_name = group.NickName,
                                      .head_img_url = group.HeadImgUrl,
                                      .contact_flag = 2,
                                      .member_list = std::move(members)});
  // The count as the service gives it, also when it differs from the list.
  record["MemberCount"] = Json::parse(group.MemberCount.empty() ? "0" : group.MemberCount);
  return record;
}

// The avatar address is built from the user name with seq=0; no member list is attached.
Json MemberContact(const FakeMember& member) {
  return ServiceContactRecord(
      {.user_name = member.UserName,
       .nick_name = member.NickName,
       .head_img_url = "/cgi-bin/mmwebwx-bin/webwxgeticon?seq=0&username=" + member.UserName,
       .sex = member.Sex,
       .signature = member.Signature,
       .province = member.Province,
       .city = member.City,
       .alias = member.Alias,
       .display_name = member.DisplayName});
}

// Count is the number of contacts listed.
std::string BatchContactText(const std::vector<Json>& contacts) {
  Json reply{
      {"BaseResponse", BaseResponse()}, {"Count", contacts.size()}, {"ContactList", Json::array()}};
  for (const Json& contact : contacts) reply["ContactList"].push_back(contact);
  return ServiceText(reply);
}

// Count is the number of groups. The sync keys, the "@me" user and the remaining values are fixed
// and do not depend on the groups.
std::string WebwxinitText(const std::vector<FakeGroup>& groups) {
  Json contacts = Json::array();
  for (const FakeGroup& group : groups) contacts.push_back(GroupContact(group));
  const Json reply{
      {"BaseResponse", BaseResponse()},
      {"Count", groups.size()},
      {"ContactList", contacts},
      {"SyncKey", SyncKeyJson({{1, 655}, {2, 656}, {3, 657}, {1000, 1480}})},
      {"User", Json{{"Uin", 2100123456},
                    {"UserName", "@me"},
                    {"NickName", "我的昵称"},
                    {"HeadImgUrl", "/cgi-bin/mmwebwx-bin/webwxgeticon?seq=1&username=@me"}}},
      {"ChatSet", ""},
      {"SKey", "@crypt_skey"},
      {"ClientVersion", 637875508},
      {"SystemTime", 1480918989},
      {"GrayScale", 1},
      {"InviteStartCount", 40},
      {"MPSubscribeMsgCount", 0},
      {"MPSubscribeMsgList", Json::array()},
      {"ClickReportInterval", 600000}};
  return ServiceText(reply);
}

// Each (retcode, selector) pair becomes one reply with the script content type.
void FakeWeChatSync::ServeSynccheck(const std::vector<std::pair<int, int>>& states) {
  std::vector<ScriptedReply> replies;
  for (const auto& [retcode, selector] : states)
    replies.push_back(
        {.body = SynccheckText(retcode, selector), .content_type = "text/javascript"});
  server_.ReplyInTurn(kSynccheckPath, std::move(replies));
}

// Bodies only: status and content type are left at ScriptedReply's defaults.
void FakeWeChatSync::ServeWebwxsync(const std::vector<std::string>& replies) {
  std::vector<ScriptedReply> scripted;
  for (const std::string& text : replies) scripted.push_back({.body = text});
  server_.ReplyInTurn(kWebwxsyncPath, std::move(scripted));
}

void FakeWeChatSync::ServeContacts(const std::vector<FakeGroup>& groups,
                                   std::chrono::milliseconds member_delay) {
  // Made once and shared: the server copies a handler for every request it answers, and the
  // contacts of a large account are megabytes.
  struct Contacts {
    // Groups and members share one map keyed by user name. A member listed in two groups keeps the
    // record built for the later group.
    std::map<std::string, Json> records;
    std::map<std::string, std::set<std::string>> members;  // group -> its members' user names
  };
  auto contacts = std::make_shared<Contacts>();
  for (const FakeGroup& group : groups) {
    contacts->records[group.UserName] = GroupContact(group);
    for (const FakeMember& member : group.members) {
      contacts->records[member.UserName] = MemberContact(member);
      contacts->members[group.UserName].insert(member.UserName);
    }
  }
  // The handler captures a shared_ptr to const, so every copy of it reads the same index and none
  // can change it.
  server_.Handle(kBatchGetContactPath, [contacts = std::shared_ptr<const Contacts>(contacts),
                                        member_delay](const RecordedRequest& request) {
    // Parsing without exceptions yields a discarded value on bad JSON, which fails is_object and
    // gets a 400.
    const Json body = Json::parse(request.body, nullptr, false);
    if (!body.is_object() || !body.contains("List") || !body["List"].is_array())
      return ScriptedReply{.status = 400};
    const Json& list = body["List"];
    // The service takes at most kMaxBatchEntries entries, counted in Count; the members asked
    // for within a group must be members of it.
    if (list.size() > kMaxBatchEntries || !CountIsListSize(body))
      return ScriptedReply{.status = 400};
    // Records are kept in request order, and unknown user names are skipped without any error.
    std::vector<Json> found;
    // Becomes false as soon as any found record's user name starts with "@@". Requests [@@g, @a]
    // get no delay; [@a, @b] wait `member_delay`; a request that finds nothing also gets no delay.
    bool members_only = true;
    for (const Json& item : list) {
      if (!item.is_object() || !item.contains("UserName") || !item["UserName"].is_string())
        return ScriptedReply{.status = 400};
      const std::string user = item["UserName"].get<std::string>();
      // EncryChatRoomId is optional and reads as "" when it is absent.
      const std::string group = item.value("EncryChatRoomId", "");
      // An unknown group gives a 400 even when the user name itself is known.
      if (!group.empty()) {
        const auto of_group = contacts->members.find(group);
        if (of_group == contacts->members.end() || !of_group->second.contains(user))
          return ScriptedReply{.status = 400};
      }
      auto it = contacts->records.find(user);
      if (it == contacts->records.end()) continue;
      found.push_back(it->second);
      members_only = members_only && it->first.rfind("@@", 0) != 0;
    }
    return ScriptedReply{
        .body = BatchContactText(found),
        .delay = members_only && !found.empty() ? member_delay : std::chrono::milliseconds{}};
  });
}

void FakeWeChatSync::ServeWebwxinit(const std::vector<FakeGroup>& groups) {
  server_.Reply(kWebwxinitPath, {.body = WebwxinitText(groups)});
}

ClosingListener::ClosingListener() {
  // Port 0 lets the kernel choose a free port, which getsockname then reads back into `port_`.
  socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  ::listen(socket_, 16);
  socklen_t length = sizeof(address);
  ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  // The destructor writes to this pipe to stop the thread; if the pipe cannot be made, both ends
  // stay -1.
  if (::pipe(wake_) != 0) wake_[0] = wake_[1] = -1;
  thread_ = std::thread([this] {
    for (;;) {
      pollfd fds[2] = {{socket_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
      // A failed poll, for instance one interrupted by a signal, is simply tried again.
      if (::poll(fds, 2, 1000) < 0) continue;
      // The wake pipe is checked first, so a connection waiting in the backlog cannot hold up
      // shutdown.
      if (fds[1].revents != 0) return;
      if ((fds[0].revents & POLLIN) == 0) continue;
      // The socket is closed without being read, so the client sees the connection end with no
      // reply.
      const int client = ::accept(socket_, nullptr, nullptr);
      if (client < 0) continue;
      ::close(client);
      // The time is recorded under the mutex after the close, then every waiter is woken.
      std::lock_guard lock(mutex_);
      accepted_.push_back(std::chrono::steady_clock::now());
      changed_.notify_all();
    }
  });
}

// The byte wakes the thread, and the join finishes before the listening socket is closed. The
// `(void)!` discards write's result.
ClosingListener::~ClosingListener() {
  if (wake_[1] >= 0) {
    const char byte = 0;
    (void)!::write(wake_[1], &byte, 1);
  }
  thread_.join();
  ::close(socket_);
  if (wake_[0] >= 0) ::close(wake_[0]);
  if (wake_[1] >= 0) ::close(wake_[1]);
}

// Returns a copy taken under the lock.
std::vector<std::chrono::steady_clock::time_point> ClosingListener::Accepted() const {
  std::lock_guard lock(mutex_);
  return accepted_;
}

// wait_for with a predicate returns the predicate's last value. It returns true at once when
// `count` connections have already come (including when `count` is 0), and false only if the
// deadline passes first.
bool ClosingListener::WaitForConnections(std::size_t count,
                                         std::chrono::milliseconds deadline) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, deadline, [&] { return accepted_.size() >= count; });
}

}  // namespace testing_support::fake_sync
