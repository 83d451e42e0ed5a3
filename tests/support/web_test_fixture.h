#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "base/app_state.h"
#include "support/fake_https_server.h"
#include "support/fake_wechat_hosts.h"
#include "support/recording_rule_engine.h"
#include "support/recording_window_port.h"
#include "support/temp_folder.h"
#include "support/test_ca.h"

namespace testing_support {

// A program folder of its own, an AppState whose hosts all point at one fake HTTPS service that
// it trusts, a recording window port and a recording rule engine. Web-client tests build on it.
// Window tests hand in the real port instead; it must outlive the fixture.
class WebTestFixture {
 public:
  explicit WebTestFixture(base::WindowPort* window_port = nullptr)
      : hosts_(server),
        app_(std::make_unique<base::AppState>(base::Paths(folder_.path()),
                                              window_port != nullptr ? *window_port : port)) {
    hosts_.Apply(app_->settings);
    app_->http.SetCaFile(TestCa().ca_cert.string());
  }
  ~WebTestFixture() { app_.reset(); }  // workers stop before the fake and the folder go
  WebTestFixture(const WebTestFixture&) = delete;
  WebTestFixture& operator=(const WebTestFixture&) = delete;

  [[nodiscard]] base::AppState& app() { return *app_; }
  [[nodiscard]] const FakeWeChatHosts& hosts() const { return hosts_; }
  [[nodiscard]] const std::filesystem::path& dir() const { return folder_.path(); }

  // Session values as after a sign-in on the main web host.
  void SignIn(std::string my_user_name = "@me") {
    app_->state.session.Update([&](base::WebSessionValues& s) {
      s.WxHost = hosts_.main_web;
      s.WxPushHost = hosts_.main_push;
      s.WxSkey = "@crypt_skey";
      s.WxSid = "sid123";
      s.WxUin = "2100123456";
      s.WxPassTicket = "ticket%2B1";
      s.MyUserName = my_user_name;
      s.MyNickName = "我的昵称";
    });
    app_->state.WxSignedIn = 1;
    app_->state.session_phase = base::SessionPhase::kSignedIn;
  }

  FakeHttpsServer server;
  RecordingWindowPort port;
  RecordingRuleEngine rules;

 private:
  TempFolder folder_;
  FakeWeChatHosts hosts_;
  std::unique_ptr<base::AppState> app_;
};

}  // namespace testing_support
