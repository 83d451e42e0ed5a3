#pragma once

#include <string>
#include <vector>

#include "base/app_state.h"
#include "support/fake_https_server.h"
#include "support/fake_wechat_hosts.h"
#include "support/fake_wechat_session.h"
#include "support/fake_wechat_sign_in.h"

namespace testing_support {

// An account that signs in again and again, as an owner does through a day. The service hands
// out new tokens and new user names at every sign-in, for the account and for its contacts, and
// answers only what carries the ones of the sign-in in force: a request with another sign-in's
// tokens is answered as the service answers a session it no longer knows (Ret 1101).

// What one sign-in hands out.
struct FakeSignIn {
  std::string host;  // the session host, with its port
  SessionTokens tokens;
  std::string user_name;         // the account's own user name
  std::string friend_user_name;  // its friend's, listed under kFakeFriendSeq
};

// The stable id of the account's friend, the same at every sign-in.
inline constexpr char kFakeFriendSeq[] = "630000";

// The n-th sign-in (from 1): odd ones on the main web host, even ones on the second.
[[nodiscard]] FakeSignIn NthSignIn(const FakeWeChatHosts& hosts, int n);

// Serves a session start of this sign-in (as FakeWeChatSession::ServeSession, with `groups`)
// in place of whatever the fake served before: webwxinit answers with the sign-in's user name
// only to its tokens, the contact list holds its friend and the groups only for its skey and
// pass_ticket, and webwxsendmsg answers Ret 0 only to a send on its host with its pass_ticket,
// BaseRequest and FromUserName, to its friend or one of the groups. `hold_contact_list` holds
// every answer of the contact list until the server's ReleaseHangs, as a slow service reading a
// long list.
void ServeSignIn(FakeHttpsServer& server, const FakeSignIn& sign_in,
                 const std::vector<FakeGroup>& groups, bool hold_contact_list = false);

// The session values, cookie jar and flags as the QR sign-in leaves them for this sign-in, before
// the session start.
void SignInAs(base::AppState& app, const FakeWeChatHosts& hosts, const FakeSignIn& sign_in);

// The Host line of a request to this sign-in's host, as the fake records it (no port).
[[nodiscard]] std::string HostWithoutPort(const std::string& host);

}  // namespace testing_support
