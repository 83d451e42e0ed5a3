#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "webclient/member_records.h"
#include "webclient/web_client.h"

namespace webclient {

// The most members one webwxbatchgetcontact asks about: the service answers a list of up to 50.
inline constexpr std::size_t kMembersPerDetailsRequest = 50;

// A member of a group whose details are to be asked for, with what the caller knows of him.
struct MemberToFetch {
  std::string user_name, nick_name, uin;
};

// The webwxbatchgetcontact reply for these members of one group (Count and List holding one
// entry each); empty when the request failed.
[[nodiscard]] std::string RequestMemberDetails(WebClient& client,
                                               const std::string& group_user_name,
                                               std::span<const MemberToFetch> members);

// The member's record entry from the details the service gave of him: `details` is a reply, or
// his own contact record out of one. Fields the details lack stay empty, so an empty text gives
// the entry of a member whose request failed: what the caller knows of him.
[[nodiscard]] MemberRecordEntry EntryFromDetails(WebClient& client, std::string_view details,
                                                 const MemberToFetch& member,
                                                 const std::string& group_user_name);

// The record entries of these members of one group, in their order, their details asked for
// kMembersPerDetailsRequest members a request (a group of 500 costs 10 requests, not 500). A
// member the reply does not list is recorded as after a failed request. `ending` is asked
// before and after each request; once it holds, the entries of the requests answered before
// are returned.
[[nodiscard]] std::vector<MemberRecordEntry> FetchMemberRecordEntries(
    WebClient& client, const std::string& group_user_name,
    const std::vector<MemberToFetch>& members, const std::function<bool()>& ending);

}  // namespace webclient
