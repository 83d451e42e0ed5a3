#pragma once

#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/fake_https_server.h"
#include "support/fake_wechat_hosts.h"

namespace testing_support {

// The session side of the fake web service: webwxinit, the contact list, pinning, the group-list
// webwxsync, the member details of webwxbatchgetcontact and the logout, each answered in the
// service's own text layout (one member per line, `"Key": value`, LF, no indentation), which the
// client's patterns and markers cut replies by.

struct FakeMember {
  std::string uin = "0";  // a bare number in the replies
  std::string user_name, nick_name;
  // Only in the details reply.
  std::string display_name, alias, province, city, signature;
  std::string sex = "1";  // a bare number in the replies
  // The nick name the details reply gives, when it differs from the group list's.
  std::string details_nick_name;
};

struct FakeGroup {
  std::string user_name, name;
  std::vector<FakeMember> members;
  // The stable id in the avatar address of the group's contact record.
  std::string seq = "0";
};

class FakeWeChatSession {
 public:
  static constexpr char kInitPath[] = "/cgi-bin/mmwebwx-bin/webwxinit";
  static constexpr char kContactPath[] = "/cgi-bin/mmwebwx-bin/webwxgetcontact";
  static constexpr char kOplogPath[] = "/cgi-bin/mmwebwx-bin/webwxoplog";
  static constexpr char kSyncPath[] = "/cgi-bin/mmwebwx-bin/webwxsync";
  static constexpr char kBatchPath[] = "/cgi-bin/mmwebwx-bin/webwxbatchgetcontact";
  static constexpr char kLogoutPath[] = "/cgi-bin/mmwebwx-bin/webwxlogout";
  static constexpr char kSyncCheckPath[] = "/cgi-bin/mmwebwx-bin/synccheck";

  explicit FakeWeChatSession(FakeHttpsServer& server) : server_(server) {}

  // Everything a session start asks for: webwxinit with this user and these synchronisation
  // keys, a contact list holding the groups (saved to the contact list) and a friend, pinning,
  // the groups with their members, their details and the logout. The synchronisation loop's
  // synccheck hangs, so that the loop sits still until it is stopped.
  void ServeSession(const std::vector<FakeGroup>& groups);

  void ServeInit(const std::string& user_name, const std::string& nick_name,
                 const std::vector<std::pair<std::string, std::string>>& sync_keys,
                 const std::vector<std::string>& cookies = {});
  void ServeContacts(const std::vector<std::string>& group_user_names);
  // The contact list: the friend "@friend01", then these friends, then the groups.
  void ServeContacts(const std::vector<FakeGroup>& groups,
                     const std::vector<std::string>& more_friends = {});
  void ServePinning();
  void ServeGroups(const std::vector<FakeGroup>& groups);
  // Answers each entry of the request's list with the details of that member of the group it
  // names. A request of more than kMaxBatchEntries entries, whose Count differs from its list, or
  // that names anyone who is no member of its one group, is refused (400). The members
  // `left_out` are asked for but missing from every reply, as the service at times leaves one out.
  void ServeMemberDetails(const std::vector<FakeGroup>& groups,
                          const std::set<std::string>& left_out = {});
  void ServeLogout();
  // synccheck hangs until the client gives up (its stop) or the server ends.
  void HoldSyncCheck();

  // The texts of the replies.
  [[nodiscard]] static std::string Layout(const nlohmann::ordered_json& value);
  [[nodiscard]] static std::string InitReplyText(
      const std::string& user_name, const std::string& nick_name,
      const std::vector<std::pair<std::string, std::string>>& sync_keys);
  [[nodiscard]] static std::string ContactListReplyText(
      const std::vector<std::string>& group_user_names);
  [[nodiscard]] static std::string GroupsContactListReplyText(
      const std::vector<FakeGroup>& groups, const std::vector<std::string>& more_friends = {});
  [[nodiscard]] static std::string OplogReplyText();
  [[nodiscard]] static std::string GroupSyncReplyText(const std::vector<FakeGroup>& groups);
  [[nodiscard]] static std::string MemberDetailsReplyText(const FakeMember& member,
                                                          const std::string& group_user_name);
  // One member's contact record in a details reply.
  [[nodiscard]] static nlohmann::ordered_json MemberDetailsContact(
      const FakeMember& member, const std::string& group_user_name);

  // The JSON body of a recorded request; null when it is none.
  [[nodiscard]] static nlohmann::ordered_json BodyJson(const RecordedRequest& request);
  // The requests to `path` that arrived after a sign-out's first request (an unpinning or the
  // logout), looking for it from the request numbered `from`; none when there was no sign-out.
  [[nodiscard]] static std::vector<RecordedRequest> AfterSignOut(
      const std::vector<RecordedRequest>& requests, std::string_view path, std::size_t from = 0);

 private:
  FakeHttpsServer& server_;
};

}  // namespace testing_support
