#include "support/fake_https_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

#include "support/test_ca.h"

namespace testing_support {
namespace {

// Carries the request's head, as received, from the parser to the handler.
constexpr const char* kRawHeadHeader = "X-Fake-Raw-Head";
// Idle waits poll in 20 ms slices; each socket read or write waits at most 5 s; a kept connection
// idles at most 5 s; one connection serves at most 10000 requests; the pool has 64 threads; a body
// may be 64 << 20 bytes, that is 64 MiB.
constexpr int kSliceMs = 20;
constexpr int kIoTimeoutMs = 5000;
constexpr auto kKeepAliveIdle = std::chrono::seconds(5);
constexpr int kMaxRequestsPerConnection = 10000;
constexpr std::size_t kWorkers = 64;
constexpr std::size_t kMaxPayload = 64 << 20;

// The four-iterator std::equal returns false when lengths differ, so "Host" never matches "Hos".
// Bytes go through unsigned char because passing a negative char to tolower is undefined.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

// Only spaces and tabs are stripped, at both ends; used on header values after the colon.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Retries on EINTR so a signal does not read as a time-out. Any returned event counts, so a
// hang-up or error also gives true and the following read reports it.
bool WaitFor(int sock, short events, int timeout_ms) {
  pollfd fd{sock, events, 0};
  int ready = 0;
  do {
    ready = ::poll(&fd, 1, timeout_ms);
  } while (ready < 0 && errno == EINTR);
  return ready > 0;
}

// Leaves ip and port as the caller passed them unless the socket has an IPv4 address.
void Address(int sock, bool peer, std::string& ip, int& port) {
  sockaddr_storage address{};
  socklen_t length = sizeof(address);
  const int got = peer ? getpeername(sock, reinterpret_cast<sockaddr*>(&address), &length)
                       : getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length);
  if (got != 0 || address.ss_family != AF_INET) return;
  const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &v4.sin_addr, text, sizeof(text));
  ip = text;
  port = ntohs(v4.sin_port);
}

// A TLS connection as a cpp-httplib stream that keeps the bytes it reads, so that the head of
// each request can be recorded exactly as it came (cpp-httplib's own header map sorts them).
class RecordingTlsStream : public httplib::Stream {
 public:
  RecordingTlsStream(SSL* ssl, int sock) : ssl_(ssl), sock_(sock) {}

  // Bytes OpenSSL has already decrypted are invisible to poll, so SSL_pending is checked before
  // the socket.
  bool is_readable() const override {
    return SSL_pending(ssl_) > 0 || WaitFor(sock_, POLLIN, kIoTimeoutMs);
  }
  bool is_writable() const override { return WaitFor(sock_, POLLOUT, kIoTimeoutMs); }

  // Each pass waits up to 5 s when nothing is pending, and reads at most 1 << 30 bytes because
  // SSL_read takes an int. Every byte returned is also appended to captured_. WANT_READ and
  // WANT_WRITE retry; a clean TLS close gives 0 and any other error gives -1.
  ssize_t read(char* ptr, size_t size) override {
    while (true) {
      if (SSL_pending(ssl_) <= 0 && !WaitFor(sock_, POLLIN, kIoTimeoutMs)) return -1;
      const int n = SSL_read(ssl_, ptr, static_cast<int>(std::min<size_t>(size, 1 << 30)));
      if (n > 0) {
        captured_.append(ptr, static_cast<size_t>(n));
        return n;
      }
      const int error = SSL_get_error(ssl_, n);
      if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) continue;
      return error == SSL_ERROR_ZERO_RETURN ? 0 : -1;
    }
  }

  // Loops until every byte is out, each chunk capped to fit SSL_write's int. Any error other than
  // WANT_READ or WANT_WRITE gives -1 even if part was written.
  ssize_t write(const char* ptr, size_t size) override {
    size_t written = 0;
    while (written < size) {
      if (!is_writable()) return -1;
      const int n = SSL_write(ssl_, ptr + written,
                              static_cast<int>(std::min<size_t>(size - written, 1 << 30)));
      if (n <= 0) {
        const int error = SSL_get_error(ssl_, n);
        if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) continue;
        return -1;
      }
      written += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(written);
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    Address(sock_, true, ip, port);
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    Address(sock_, false, ip, port);
  }
  socket_t socket() const override { return sock_; }

  // Called before each request. captured_ may still take in body bytes and a pipelined next
  // request, which is why CapturedHead cuts at the blank line. Without one, find gives npos and
  // the whole capture is returned.
  void StartCapture() { captured_.clear(); }
  // The request line and header lines read since StartCapture, up to the blank line.
  [[nodiscard]] std::string CapturedHead() const {
    return captured_.substr(0, captured_.find("\r\n\r\n"));
  }

 private:
  SSL* ssl_;
  int sock_;
  std::string captured_;
};

// The request line splits at its first and last space: "GET /a?x=1 HTTP/1.1" gives method GET,
// path /a and query x=1. Without two distinct spaces, path and query stay empty. Lines without a
// colon are skipped. Host drops everything from its last colon: "wx.localhost:4433" gives
// "wx.localhost", and a Host with no colon is kept whole.
RecordedRequest ParseHead(const std::string& head, std::string body) {
  RecordedRequest request;
  request.body = std::move(body);
  std::string_view rest = head;
  const auto next_line = [&rest] {
    const std::size_t end = rest.find("\r\n");
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 2);
    return line;
  };
  const std::string_view request_line = next_line();
  const std::size_t first_space = request_line.find(' ');
  const std::size_t last_space = request_line.rfind(' ');
  request.method = std::string(request_line.substr(0, first_space));
  if (first_space != std::string_view::npos && last_space > first_space) {
    const std::string_view target =
        request_line.substr(first_space + 1, last_space - first_space - 1);
    const std::size_t question = target.find('?');
    request.path = std::string(target.substr(0, question));
    if (question != std::string_view::npos)
      request.query = std::string(target.substr(question + 1));
  }
  while (!rest.empty()) {
    const std::string_view line = next_line();
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    request.headers.emplace_back(std::string(line.substr(0, colon)),
                                 std::string(Trim(line.substr(colon + 1))));
  }
  const std::string host = request.Header("Host");
  request.host = host.substr(0, host.rfind(':'));
  return request;
}

}  // namespace

// Replaces cpp-httplib's own connection handling so that requests are read through
// RecordingTlsStream.
class FakeHttpsServer::Server : public httplib::SSLServer {
 public:
  Server(const std::string& cert, const std::string& key)
      : httplib::SSLServer(cert.c_str(), key.c_str()) {}

  // cpp-httplib listens with a backlog of 5: a burst of connections from many client threads
  // would lose SYNs and wait a second for their retry.
  void WidenBacklog() { ::listen(svr_sock_, SOMAXCONN); }

 private:
  // Serves one connection: TLS, then requests in turn while the client keeps it open.
  bool process_and_close_socket(socket_t sock) override {
    // Headers and body leave in separate writes; Nagle would hold the second back until the
    // client's delayed acknowledgement.
    const int on = 1;
    setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    // Each connection gets its own SSL from the server's context. If creation or the handshake
    // fails, the socket is just closed.
    SSL* ssl = SSL_new(ssl_context());
    if (ssl != nullptr) {
      SSL_set_fd(ssl, sock);
      if (SSL_accept(ssl) == 1) {
        ServeConnection(ssl, sock);
        SSL_shutdown(ssl);
      }
      SSL_free(ssl);
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return true;
  }

  // Serves requests in turn on one connection. The callback runs on the parsed request and stores
  // the captured head under kRawHeadHeader, which the handler reads back.
  void ServeConnection(SSL* ssl, int sock) {
    RecordingTlsStream stream(ssl, sock);
    for (int served = 0; served < kMaxRequestsPerConnection; ++served) {
      if (!WaitForNextRequest(ssl, sock)) return;
      stream.StartCapture();
      bool closed = false;
      // The 10000th request is passed as the last, so cpp-httplib closes the connection after it.
      const bool last = served + 1 == kMaxRequestsPerConnection;
      const bool ok = process_request(stream, last, closed, [&stream](httplib::Request& request) {
        request.headers.emplace(kRawHeadHeader, stream.CapturedHead());
        // The body is recorded as bytes: keep cpp-httplib from parsing forms and multipart
        // bodies (it caps forms at 8 KiB) or unpacking them. The head above keeps both lines.
        request.headers.erase("Content-Type");
        request.headers.erase("Content-Encoding");
      });
      // Ends on a failed request, or when cpp-httplib marked the connection closed (the client
      // asked for it, or it was the last).
      if (!ok || closed) return;
    }
  }

  // Waits for the next request of a kept connection, in short slices so a stop is not held up.
  bool WaitForNextRequest(SSL* ssl, int sock) {
    // The 5 s idle limit counts from the end of the previous request. Stopping the server ends the
    // wait within one 20 ms slice.
    const auto idle_until = std::chrono::steady_clock::now() + kKeepAliveIdle;
    while (is_running() && std::chrono::steady_clock::now() < idle_until) {
      if (SSL_pending(ssl) > 0 || WaitFor(sock, POLLIN, kSliceMs)) return true;
    }
    return false;
  }
};

// Linear scan; the first match in received order wins.
std::string RecordedRequest::Header(std::string_view name) const {
  for (const auto& [key, value] : headers)
    if (EqualsIgnoringCase(key, name)) return value;
  return {};
}

bool RecordedRequest::HasHeader(std::string_view name) const {
  return std::any_of(headers.begin(), headers.end(),
                     [&](const auto& line) { return EqualsIgnoringCase(line.first, name); });
}

// Splits at '&', then at the first '=' of each pair. For "a=1&b&c=x=y", "c" gives "x=y" and "b"
// gives "". Values come back undecoded.
std::string RecordedRequest::QueryValue(std::string_view name) const {
  std::string_view rest = query;
  while (!rest.empty()) {
    const std::size_t end = rest.find('&');
    const std::string_view pair = rest.substr(0, end);
    const std::size_t equals = pair.find('=');
    if (pair.substr(0, equals) == name)
      return equals == std::string_view::npos ? std::string()
                                              : std::string(pair.substr(equals + 1));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return {};
}

FakeHttpsServer::FakeHttpsServer() : FakeHttpsServer(Options{}) {}

FakeHttpsServer::FakeHttpsServer(Options options) : options_(options) {
  const TestCertificates& ca = TestCa();
  // On any constructor failure server_ stays null and port_ stays 0, so the destructor has nothing
  // to stop.
  if (!ca.ok) {
    ADD_FAILURE() << "the test certificates could not be made with openssl";
    return;
  }
  server_ = options_.untrusted_certificate
                ? std::make_unique<Server>(ca.untrusted_cert.string(), ca.untrusted_key.string())
                : std::make_unique<Server>(ca.server_cert.string(), ca.server_key.string());
  if (!server_->is_valid()) {
    ADD_FAILURE() << "the fake HTTPS server could not load its certificate";
    server_.reset();
    return;
  }
  // cpp-httplib makes its workers only once it says it is running; until they are there, a
  // connection waits in the backlog, and a loaded sanitizer run takes seconds to start them.
  server_->new_task_queue = [this] {
    auto* workers = new httplib::ThreadPool(kWorkers);
    {
      std::lock_guard lock(mutex_);
      workers_started_ = true;
    }
    changed_.notify_all();
    return workers;
  };
  server_->set_payload_max_length(kMaxPayload);
  // The head is read back from the made-up header, not from cpp-httplib's map. A Content-Type
  // among the reply's headers replaces content_type, the last one winning. Other headers go into a
  // multimap, so a repeated Set-Cookie survives.
  const httplib::Server::Handler handler = [this](const httplib::Request& in,
                                                  httplib::Response& out) {
    ScriptedReply reply = Answer(ParseHead(in.get_header_value(kRawHeadHeader), in.body));
    out.status = reply.status;
    std::string content_type = reply.content_type;
    for (auto& [name, value] : reply.headers) {
      if (EqualsIgnoringCase(name, "Content-Type"))
        content_type = value;
      else
        out.headers.emplace(name, value);
    }
    // The provider is called again and again. Each call waits `every` unless stopping and then
    // writes up to two bytes. Body "hello" at 100 ms goes out as "he", "ll", "o" at about 100, 200
    // and 300 ms, then done. Returning false aborts the reply.
    if (reply.trickle.count() > 0) {
      out.set_chunked_content_provider(
          content_type, [this, body = std::move(reply.body), every = reply.trickle,
                         sent = std::size_t{0}](std::size_t, httplib::DataSink& sink) mutable {
            {
              std::unique_lock lock(mutex_);
              if (changed_.wait_for(lock, every, [&] { return stopping_; })) return false;
            }
            const std::size_t pair = std::min<std::size_t>(2, body.size() - sent);
            if (pair > 0 && !sink.write(body.data() + sent, pair)) return false;
            sent += pair;
            if (sent == body.size()) sink.done();
            return true;
          });
      return;
    }
    out.set_content(reply.body, content_type.c_str());
  };
  // Any path and all six methods reach the one handler. Replies are chosen in Answer by exact
  // path, with the query ignored.
  server_->Get(".*", handler)
      .Post(".*", handler)
      .Put(".*", handler)
      .Patch(".*", handler)
      .Delete(".*", handler)
      .Options(".*", handler);
  // Port 0 asks the system for an ephemeral port. A result of zero or below means no bind.
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) {
    ADD_FAILURE() << "the fake HTTPS server found no port";
    server_.reset();
    return;
  }
  // Listens again on the bound socket; on an already listening socket this only changes the
  // backlog.
  server_->WidenBacklog();
  listener_ = std::thread([this] { server_->listen_after_bind(); });
  // stop() before the listener runs would be lost; the port already accepts connections. A
  // request must not spend its time-out on the workers' start: the server serves before the
  // test goes on.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  bool started = false;
  {
    std::unique_lock lock(mutex_);
    // Both waits share one 30 s deadline. On failure the test is marked failed, but the object
    // stays usable for destruction.
    started = changed_.wait_until(lock, deadline, [&] { return workers_started_; });
  }
  while (!server_->is_running() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (!started || !server_->is_running()) ADD_FAILURE() << "the fake HTTPS server did not start";
}

// stopping_ is set first so delays, hangs and trickles in worker threads return. Without it, stop
// could wait on workers held up to the hang limit.
FakeHttpsServer::~FakeHttpsServer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (server_) server_->stop();
  if (listener_.joinable()) listener_.join();
}

std::string FakeHttpsServer::Origin(std::string_view host) const {
  return "https://" + std::string(host) + ":" + std::to_string(port_);
}

std::string FakeHttpsServer::Url(std::string_view path_and_query) const {
  return Url("wx.localhost", path_and_query);
}

std::string FakeHttpsServer::Url(std::string_view host, std::string_view path_and_query) const {
  return Origin(host) + std::string(path_and_query);
}

void FakeHttpsServer::Reply(std::string path, ScriptedReply reply) {
  ReplyInTurn(std::move(path), {std::move(reply)});
}

// Replaces any earlier script for the path, resetting its count and dropping a handler; Handle
// does the same the other way.
void FakeHttpsServer::ReplyInTurn(std::string path, std::vector<ScriptedReply> replies) {
  std::lock_guard lock(mutex_);
  scripts_[std::move(path)] = Script{std::move(replies), 0, nullptr};
}

void FakeHttpsServer::Handle(std::string path,
                             std::function<ScriptedReply(const RecordedRequest&)> handler) {
  std::lock_guard lock(mutex_);
  scripts_[std::move(path)] = Script{{}, 0, std::move(handler)};
}

std::vector<RecordedRequest> FakeHttpsServer::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

// Matches the exact path; query strings are not part of it.
std::vector<RecordedRequest> FakeHttpsServer::RequestsTo(std::string_view path) const {
  std::vector<RecordedRequest> found;
  for (RecordedRequest& request : Requests())
    if (request.path == path) found.push_back(std::move(request));
  return found;
}

bool FakeHttpsServer::WaitForRequests(std::size_t count, std::chrono::milliseconds deadline) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, deadline, [&] { return requests_.size() >= count; });
}

// Each pass waits at most 20 ms for one more request than there are now, then checks again. The
// condition runs without the mutex held, so it may call Requests.
bool FakeHttpsServer::WaitUntil(const std::function<bool()>& condition,
                                std::chrono::milliseconds deadline) const {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    (void)WaitForRequests(Requests().size() + 1, std::chrono::milliseconds(20));
  }
  return true;
}

void FakeHttpsServer::ClearRequests() {
  std::lock_guard lock(mutex_);
  requests_.clear();
}

// Each hang records the generation at its start and ends when it changes. So only hangs already
// waiting are released; later ones wait for the next call.
void FakeHttpsServer::ReleaseHangs() {
  {
    std::lock_guard lock(mutex_);
    ++release_generation_;
  }
  changed_.notify_all();
}

void FakeHttpsServer::SetRoundTripDelay(std::chrono::milliseconds delay) {
  std::lock_guard lock(mutex_);
  round_trip_delay_ = delay;
}

// The request is logged before its reply is chosen, so a test sees it even while the reply hangs.
ScriptedReply FakeHttpsServer::Answer(RecordedRequest request) {
  std::unique_lock lock(mutex_);
  requests_.push_back(request);
  changed_.notify_all();
  ScriptedReply reply;
  reply.status = 404;
  if (auto it = scripts_.find(request.path); it != scripts_.end()) {
    Script& script = it->second;
    if (script.handler) {
      // scripts_ may change while the handler runs, so `script` is not used after the lock is
      // taken again.
      auto handler = script.handler;  // may be slow or script the server: run it unlocked
      lock.unlock();
      reply = handler(request);
      lock.lock();
    } else if (!script.in_turn.empty()) {
      // The index stops at the last reply: with three replies, requests 1 to 3 get replies 0 to 2
      // and every later request gets reply 2. An empty list leaves the 404.
      reply = script.in_turn[std::min(script.served, script.in_turn.size() - 1)];
      ++script.served;
    }
  }
  // wait_for releases the mutex, so other requests and test calls go on while this one waits; a
  // stop ends the wait early.
  const std::chrono::milliseconds delay = reply.delay + round_trip_delay_;
  if (delay.count() > 0) changed_.wait_for(lock, delay, [&] { return stopping_; });
  // Ends on ReleaseHangs, the server's stop or options_.hang_limit, and the reply is then sent as
  // usual.
  if (reply.hang) {
    const std::uint64_t generation = release_generation_;
    changed_.wait_for(lock, options_.hang_limit,
                      [&] { return stopping_ || release_generation_ != generation; });
  }
  return reply;
}

}  // namespace testing_support
