#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/fake_https_server.h"

namespace testing_support::fake_sync {

// The long poll, the message webwxsync, the one-contact webwxbatchgetcontact and webwxinit of
// the fake web service, answered in the service's own text layout: one member per line,
// `"Key": value`, LF, no indentation, arrays of objects closed by "}\n]".

inline constexpr char kSynccheckPath[] = "/cgi-bin/mmwebwx-bin/synccheck";
inline constexpr char kWebwxsyncPath[] = "/cgi-bin/mmwebwx-bin/webwxsync";
inline constexpr char kBatchGetContactPath[] = "/cgi-bin/mmwebwx-bin/webwxbatchgetcontact";
inline constexpr char kWebwxinitPath[] = "/cgi-bin/mmwebwx-bin/webwxinit";

// A JSON value written in the service's layout.
[[nodiscard]] std::string ServiceText(const nlohmann::ordered_json& value);

// `window.synccheck={retcode:"0",selector:"2"}`
[[nodiscard]] std::string SynccheckText(int retcode, int selector);

// One element of AddMsgList.
struct SyncMessage {
  std::string FromUserName, ToUserName;
  int MsgType = 1;
  std::string Content;
  std::int64_t CreateTime = 1480918989;
  std::string MsgId = "6280453512781446290";
  nlohmann::ordered_json RecommendInfo;  // null: the empty record the service sends
};
// The element's text in the service's layout.
[[nodiscard]] std::string MessageElementText(const SyncMessage& message);

using SyncKeys = std::vector<std::pair<int, std::int64_t>>;
// A webwxsync reply made of these AddMsgList elements (texts as they stand in the reply) and
// these synchronisation keys.
[[nodiscard]] std::string WebwxsyncText(const std::vector<std::string>& elements,
                                        const SyncKeys& keys);
[[nodiscard]] std::string WebwxsyncText(const std::vector<SyncMessage>& messages,
                                        const SyncKeys& keys);

struct FakeMember {
  std::string UserName, NickName;
  std::string DisplayName, Alias, Province, City, Signature;
  int Sex = 1;
};

struct FakeGroup {
  std::string UserName, NickName;
  std::string HeadImgUrl;   // as the service writes it, "?seq=" inside
  std::string MemberCount;  // decimal text
  std::vector<FakeMember> members;
};
// An avatar address carrying the stable id.
[[nodiscard]] std::string HeadImgUrlWithSeq(const std::string& user_name, const std::string& seq);

// A group's contact record (with its member list before its RemarkName).
[[nodiscard]] nlohmann::ordered_json GroupContact(const FakeGroup& group);
// A person's contact record, as the member-details request gets it.
[[nodiscard]] nlohmann::ordered_json MemberContact(const FakeMember& member);
// A webwxbatchgetcontact reply listing these contacts.
[[nodiscard]] std::string BatchContactText(const std::vector<nlohmann::ordered_json>& contacts);
// A webwxinit reply with these groups in its ContactList.
[[nodiscard]] std::string WebwxinitText(const std::vector<FakeGroup>& groups);

class FakeWeChatSync {
 public:
  explicit FakeWeChatSync(FakeHttpsServer& server) : server_(server) {}

  // The synccheck replies in turn (retcode, selector); the last one again after them.
  void ServeSynccheck(const std::vector<std::pair<int, int>>& states);
  // The webwxsync replies in turn; the last one again after them.
  void ServeWebwxsync(const std::vector<std::string>& replies);
  // webwxbatchgetcontact answers for the groups (their records) and their members (the
  // details, after `member_delay`); a user name it does not know is left out of the reply. A
  // request of more than kMaxBatchEntries entries, whose Count differs from its list, or that
  // asks within a group for someone who is no member of it, is refused (400).
  void ServeContacts(const std::vector<FakeGroup>& groups,
                     std::chrono::milliseconds member_delay = {});
  void ServeWebwxinit(const std::vector<FakeGroup>& groups);

 private:
  FakeHttpsServer& server_;
};

// A TCP port that takes every connection and closes it at once, as a push host that cannot be
// reached fails: no reply, right away. Remembers when each connection came.
class ClosingListener {
 public:
  ClosingListener();
  ClosingListener(const ClosingListener&) = delete;
  ClosingListener& operator=(const ClosingListener&) = delete;
  ~ClosingListener();

  [[nodiscard]] int Port() const { return port_; }
  [[nodiscard]] std::vector<std::chrono::steady_clock::time_point> Accepted() const;
  // Waits until at least `count` connections have come; false after the deadline.
  bool WaitForConnections(std::size_t count, std::chrono::milliseconds deadline) const;

 private:
  int socket_ = -1;
  int port_ = 0;
  int wake_[2] = {-1, -1};
  std::thread thread_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<std::chrono::steady_clock::time_point> accepted_;
};

}  // namespace testing_support::fake_sync
