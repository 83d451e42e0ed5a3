/*
 * Makes the test certificates by running the openssl command: a self-signed CA, a server key whose
 * request that CA signs for the names in kNames, and a separate self-signed certificate for the
 * same names. TestCa builds them once, on first call, into a function-local static
 * CertificateFolder, and the folder is removed when that static is destroyed at process exit. If
 * the folder cannot be made or any openssl step fails, ok stays false, and the steps stop at the
 * first failure.
 */
#include "support/test_ca.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

extern char** environ;

namespace testing_support {
namespace {

// This one extension line goes into the server's extension file and is also passed through -addext
// for the untrusted certificate.
constexpr const char* kNames =
    "subjectAltName=DNS:wx.localhost,DNS:*.wx.localhost,DNS:*.wx2.wx.localhost,DNS:localhost,DNS:*.localhost";

// Runs openssl with the arguments, its output thrown away; true when it succeeded.
bool RunOpenssl(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  std::string program = "openssl";
  argv.push_back(program.data());
  // argv needs writable char pointers, so it points into these copies, which must outlive the
  // spawn.
  std::vector<std::string> copies = args;
  for (std::string& arg : copies) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Standard output and standard error go to /dev/null; standard input is inherited.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  // posix_spawnp searches PATH for openssl and returns an error number rather than setting errno.
  const int spawned = posix_spawnp(&pid, "openssl", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  // Waits again when a signal interrupts the wait.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  // A child killed by a signal counts as a failure.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Makes a new P-256 key; -nodes writes it unencrypted so later steps need no passphrase.
std::vector<std::string> NewKey(const std::filesystem::path& key) {
  return {"-newkey", "ec",      "-pkeyopt",  "ec_paramgen_curve:prime256v1",
          "-nodes",  "-keyout", key.string()};
}

class CertificateFolder {
 public:
  CertificateFolder() {
    // mkdtemp replaces the XXXXXX with a unique suffix.
    std::string pattern = (std::filesystem::temp_directory_path() / "qinglan-test-ca-XXXXXX");
    // On failure dir stays empty, ok stays false and the destructor removes nothing.
    if (mkdtemp(pattern.data()) == nullptr) return;
    TestCertificates& c = certificates_;
    c.dir = pattern;
    c.ca_cert = c.dir / "ca.pem";
    c.server_cert = c.dir / "server.pem";
    c.server_key = c.dir / "server.key";
    c.untrusted_cert = c.dir / "untrusted.pem";
    c.untrusted_key = c.dir / "untrusted.key";
    const auto ca_key = c.dir / "ca.key";
    const auto request = c.dir / "server.csr";
    const auto extensions = c.dir / "server.ext";
    {
      // The inner scope closes the stream, so the file is complete before openssl reads it.
      std::ofstream out(extensions);
      out << kNames << "\nbasicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\n"
          << "extendedKeyUsage=serverAuth\n";
    }
    std::vector<std::string> ca = {"req", "-x509"};
    ca.insert(ca.end(), {"-days", "3", "-subj", "/CN=Qinglan Test CA", "-out", c.ca_cert.string(),
                         "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
                         "keyUsage=critical,keyCertSign,cRLSign"});
    for (auto& arg : NewKey(ca_key)) ca.push_back(arg);
    std::vector<std::string> server_request = {"req", "-subj", "/CN=wx.localhost", "-out",
                                               request.string()};
    for (auto& arg : NewKey(c.server_key)) server_request.push_back(arg);
    const std::vector<std::string> sign = {"x509",        "-req",
                                           "-in",         request.string(),
                                           "-CA",         c.ca_cert.string(),
                                           "-CAkey",      ca_key.string(),
                                           "-set_serial", "4242",
                                           "-days",       "3",
                                           "-out",        c.server_cert.string(),
                                           "-extfile",    extensions.string()};
    std::vector<std::string> untrusted = {"req",     "-x509",
                                          "-days",   "3",
                                          "-subj",   "/CN=wx.localhost",
                                          "-out",    c.untrusted_cert.string(),
                                          "-addext", kNames};
    for (auto& arg : NewKey(c.untrusted_key)) untrusted.push_back(arg);
    // The order matters: signing needs both the CA files and the server request made by the two
    // earlier steps.
    c.ok =
        RunOpenssl(ca) && RunOpenssl(server_request) && RunOpenssl(sign) && RunOpenssl(untrusted);
  }
  CertificateFolder(const CertificateFolder&) = delete;
  CertificateFolder& operator=(const CertificateFolder&) = delete;
  ~CertificateFolder() {
    std::error_code ignored;
    if (!certificates_.dir.empty()) std::filesystem::remove_all(certificates_.dir, ignored);
  }

  [[nodiscard]] const TestCertificates& certificates() const { return certificates_; }

 private:
  TestCertificates certificates_;
};

}  // namespace

const TestCertificates& TestCa() {
  // A function-local static is initialised once even when threads call at the same time.
  static const CertificateFolder folder;
  return folder.certificates();
}

}  // namespace testing_support
