#pragma once

#include <filesystem>

namespace testing_support {

// Certificates for the fake HTTPS services, made with the openssl command once per test
// process in a temporary folder that goes with the process.
struct TestCertificates {
  bool ok = false;  // every file below was made
  std::filesystem::path dir;
  // The test CA: give it to HttpContext::SetCaFile to trust the fakes.
  std::filesystem::path ca_cert;
  // Signed by the test CA for wx.localhost, *.wx.localhost, localhost and *.localhost. TLS name
  // checks accept a wildcard only over two labels, so use names under wx.localhost
  // (file.wx.localhost, login.wx.localhost, ...) for other hosts.
  std::filesystem::path server_cert, server_key;
  // Self-signed for the same names: trusted by nobody.
  std::filesystem::path untrusted_cert, untrusted_key;
};

[[nodiscard]] const TestCertificates& TestCa();

}  // namespace testing_support
