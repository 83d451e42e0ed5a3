#pragma once

#include <string>
#include <string_view>

#include "base/encoding.h"
#include "base/http_context.h"
#include "support/fake_https_server.h"
#include "support/recording_window_port.h"
#include "support/test_ca.h"

namespace testing_support {

// A fake forum on forum.wx.localhost that the client trusts, and a recording window port.
struct ForumFixture {
  ForumFixture() { http.SetCaFile(TestCa().ca_cert.string()); }

  [[nodiscard]] std::string Root() const { return server.Origin(kForumHost); }

  // A page as the forum serves it: GBK bytes under a Content-Type that names no charset.
  static ScriptedReply GbkPage(std::string_view utf8_page) {
    return ScriptedReply{.body = base::Utf8ToGb18030(utf8_page), .content_type = "text/html"};
  }

  static constexpr std::string_view kForumHost = "forum.wx.localhost";

  FakeHttpsServer server;
  base::HttpContext http;
  RecordingWindowPort port;
};

}  // namespace testing_support
