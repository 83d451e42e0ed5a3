#pragma once

// Shared by the session start, group list and sign-out tests: a signed-in fixture on a program
// folder prepared by the program's start, the fake session service, and the few look-ups the
// tests make.

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/first_start.h"
#include "support/fake_wechat_session.h"
#include "support/member_database_rows.h"
#include "support/web_test_fixture.h"
#include "webclient/web_client.h"

namespace session_test {

using testing_support::FakeGroup;
using testing_support::FakeMember;
using testing_support::FakeWeChatSession;
using testing_support::RecordedRequest;
using Rows = std::vector<std::vector<std::string>>;

class SessionFixture : public testing_support::WebTestFixture {
 public:
  SessionFixture() : fake(server), client{app(), rules} {
    SignIn();
    app().http.WxCookies.Set("wxuin=2100123456; wxsid=sid123");
    // The folder as the program's own start leaves it (data folders, member database).
    (void)base::PrepareProgramFolder(app());
  }

  // Waits, without sleeping, until the condition holds after some request arrived; false after
  // the deadline.
  bool WaitUntil(const std::function<bool()>& condition,
                 std::chrono::milliseconds deadline = std::chrono::seconds(30)) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!condition()) {
      const auto now = std::chrono::steady_clock::now();
      if (now >= end) return false;
      const std::size_t seen = server.Requests().size();
      if (condition()) return true;
      (void)server.WaitForRequests(
          seen + 1, std::min<std::chrono::milliseconds>(
                        std::chrono::duration_cast<std::chrono::milliseconds>(end - now),
                        std::chrono::milliseconds(50)));
    }
    return true;
  }

  // The rows of 成员标识, read apart from the code under test.
  Rows MemberIdentities() {
    return testing_support::DatabaseRows(
        dir() / "tuanke.db", app().settings.database_password,
        "SELECT 临时标识, 固定标识, 成员名字 FROM 成员标识 ORDER BY rowid");
  }

  // Every file below the program folder, as paths relative to it.
  std::vector<std::string> Files() const {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir()))
      if (!entry.is_directory())
        files.push_back(std::filesystem::relative(entry.path(), dir()).generic_string());
    return files;
  }

  FakeWeChatSession fake;
  webclient::WebClient client;
};

// The texts one control got through the port, in order.
inline std::vector<std::string> TextsOf(const testing_support::RecordingWindowPort& port,
                                        base::Control control) {
  std::vector<std::string> texts;
  for (const auto& call : port.Calls())
    if (call.what == "SetText" && call.control == control) texts.push_back(call.text);
  return texts;
}

// True when the texts hold the expected ones in this order (other threads' texts may come
// between them).
inline bool InOrder(const std::vector<std::string>& texts,
                    const std::vector<std::string>& expected) {
  std::size_t next = 0;
  for (const std::string& text : texts)
    if (next < expected.size() && text == expected[next]) ++next;
  return next == expected.size();
}

inline int CountCalls(const testing_support::RecordingWindowPort& port, const std::string& what,
                      base::Control control) {
  int count = 0;
  for (const auto& call : port.Calls()) count += call.what == what && call.control == control;
  return count;
}

// The header names of a request, in the order received.
inline std::vector<std::string> HeaderNames(const RecordedRequest& request) {
  std::vector<std::string> names;
  for (const auto& [name, value] : request.headers) names.push_back(name);
  return names;
}

}  // namespace session_test
