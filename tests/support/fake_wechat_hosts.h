#pragma once

#include <string>

#include "base/settings.h"
#include "support/fake_https_server.h"

namespace testing_support {

// Every host of the web interface on the fake server's port: the main web host is wx.localhost
// and the others are names under it, so that "file." before either web host stays a name the
// test certificate covers. One fake answers them all; the Host line tells them apart.
struct FakeWeChatHosts {
  explicit FakeWeChatHosts(const FakeHttpsServer& server)
      : main_web("wx.localhost:" + std::to_string(server.Port())),
        second_web(Name("wx2", server)),
        login(Name("login", server)),
        qr_image(Name("qr", server)),
        main_push(Name("webpush", server)),
        second_push(Name("webpush2", server)) {}

  // Points the settings at the fake (the trust in its test CA is the caller's: ca_file).
  void Apply(base::Settings& settings) const {
    settings.main_web_host = main_web;
    settings.second_web_host = second_web;
    settings.login_host = login;
    settings.qr_image_host = qr_image;
    settings.main_push_host = main_push;
    settings.second_push_host = second_push;
  }

  std::string main_web, second_web, login, qr_image, main_push, second_push;

 private:
  static std::string Name(const std::string& label, const FakeHttpsServer& server) {
    return label + ".wx.localhost:" + std::to_string(server.Port());
  }
};

}  // namespace testing_support
