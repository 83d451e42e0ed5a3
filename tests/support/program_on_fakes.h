#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/program.h"
#include "support/fake_https_server.h"
#include "support/fake_wechat_hosts.h"
#include "support/fake_wechat_session.h"
#include "support/fake_wechat_sign_in.h"
#include "support/temp_folder.h"
#include "support/test_ca.h"
#include "webclient/qr_sign_in.h"

namespace testing_support {

// The whole program as main() builds it, on an empty folder of its own, with every host of the
// web interface on the fake service and the test CA trusted. Start() is the program's own
// start-up; the caller runs it, so that it can look at the folder before and after. Building the
// program already writes its settings file, so whether the folder was empty is kept from before.
// Only what links the program (end-to-end tests, the soak benchmark) includes this.
class ProgramOnFakes {
 public:
  ProgramOnFakes(const FakeHttpsServer& server, base::WindowPort& port,
                 const app::Program::RuleEngineMaker& make_rules = {})
      : ProgramOnFakes(server, port, std::make_unique<TempFolder>(), {}, make_rules) {}
  // On a folder of the caller's, which outlives this: a later start of the same program folder.
  ProgramOnFakes(const FakeHttpsServer& server, base::WindowPort& port,
                 std::filesystem::path folder, const app::Program::RuleEngineMaker& make_rules = {})
      : ProgramOnFakes(server, port, nullptr, std::move(folder), make_rules) {}

  [[nodiscard]] bool Start() { return program_.Start(); }
  [[nodiscard]] bool FolderWasEmpty() const { return folder_was_empty_; }

  [[nodiscard]] app::Program& program() { return program_; }
  [[nodiscard]] base::AppState& state() { return program_.state(); }
  [[nodiscard]] const FakeWeChatHosts& hosts() const { return hosts_; }
  [[nodiscard]] const std::filesystem::path& folder() const { return folder_; }

 private:
  ProgramOnFakes(const FakeHttpsServer& server, base::WindowPort& port,
                 std::unique_ptr<TempFolder> own_folder, std::filesystem::path folder,
                 const app::Program::RuleEngineMaker& make_rules)
      : own_folder_(std::move(own_folder)),
        folder_(own_folder_ ? own_folder_->path() : std::move(folder)),
        hosts_(server),
        folder_was_empty_(std::filesystem::is_empty(folder_)),
        program_(base::Paths(folder_), port, make_rules) {
    hosts_.Apply(program_.state().settings);
    program_.state().http.SetCaFile(TestCa().ca_cert.string());
  }

  std::unique_ptr<TempFolder> own_folder_;  // made first, removed last; none on the caller's
  std::filesystem::path folder_;
  FakeWeChatHosts hosts_;
  bool folder_was_empty_;
  app::Program program_;
};

// The service's side of one QR sign-in up to a signed-in session: one QR code, a confirmed scan
// and the tokens; webwxinit for "@me" with the given synchronisation keys, the groups as
// contacts, pinning, their members' details and the logout. The group read and the rounds of the
// synchronisation loop (webwxsync, synccheck) are the caller's.
struct FakeSignInToSession {
  FakeSignInToSession(FakeHttpsServer& server, const FakeWeChatHosts& hosts,
                      const std::vector<FakeGroup>& groups,
                      const std::vector<std::pair<std::string, std::string>>& init_sync_keys =
                          {{"1", "650"}, {"2", "651"}, {"3", "652"}, {"1000", "1480"}})
      : sign_in(server, hosts), session(server) {
    sign_in.ServeQrCodes({"uuid01"});
    sign_in.ServeLoginPolls({FakeWeChatSignIn::Poll(
        LoginConfirmedText(FakeWeChatSignIn::RedirectAddress(hosts.main_web)))});
    sign_in.ServeTokens({SessionTokens{}});
    session.ServeInit("@me", "我的昵称", init_sync_keys);
    session.ServeContacts(groups);
    session.ServePinning();
    session.ServeMemberDetails(groups);
    session.ServeLogout();
  }

  FakeWeChatSignIn sign_in;
  FakeWeChatSession session;
};

// A QR window that shows nothing, for runs that only need the sign-in to go through.
class SilentQrView : public webclient::QrSignInView {
 public:
  void SetCaption(const std::string&) override {}
  void ShowQrCode(const std::string&) override {}
  void ShowScannerAvatar(const std::string&) override {}
  void Close() override {}
};

// Waits until the condition holds, looking again whenever the fake service gets a request (and
// every 20 ms); false once the bound has passed.
inline bool WaitUntil(const FakeHttpsServer& server, const std::function<bool()>& condition,
                      std::chrono::milliseconds bound = std::chrono::seconds(30)) {
  return server.WaitUntil(condition, bound);
}

}  // namespace testing_support
