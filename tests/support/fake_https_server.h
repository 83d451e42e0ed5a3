#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace testing_support {

using HeaderLines = std::vector<std::pair<std::string, std::string>>;

// One request as the fake service received it.
struct RecordedRequest {
  std::string method;
  std::string host;     // the Host header without its port
  std::string path;     // as sent, before "?"
  std::string query;    // as sent, after "?" (empty without one)
  HeaderLines headers;  // every header line in the order received, names as spelled
  std::string body;

  // The value of the first header of that name in any letter case; empty when there is none.
  [[nodiscard]] std::string Header(std::string_view name) const;
  [[nodiscard]] bool HasHeader(std::string_view name) const;
  // The value of a query parameter as sent (no decoding); empty when there is none.
  [[nodiscard]] std::string QueryValue(std::string_view name) const;
};

// What the fake answers on a path.
struct ScriptedReply {
  int status = 200;
  std::string body;
  HeaderLines headers;  // sent as given; Set-Cookie may repeat. A Content-Type here wins.
  std::string content_type = "text/plain; charset=UTF-8";
  std::chrono::milliseconds delay{0};  // waited before answering
  // Held until ReleaseHangs(), the server's end or its hang limit, then answered.
  bool hang = false;
  // Set: the body goes out chunked, two bytes per this much (a service that trickles its
  // reply), until it is all sent, the client goes or the server ends.
  std::chrono::milliseconds trickle{0};
};

// An HTTPS service on 127.0.0.1 with an ephemeral port, certified by the test CA for
// wx.localhost and the names under it. Records every request; answers each path as scripted,
// 404 with an empty body where nothing is. Every wait is bounded; the destructor releases
// hanging requests and stops.
class FakeHttpsServer {
 public:
  struct Options {
    bool untrusted_certificate = false;  // serve a certificate no CA vouches for
    std::chrono::milliseconds hang_limit = std::chrono::seconds(20);
  };

  FakeHttpsServer();
  explicit FakeHttpsServer(Options options);
  FakeHttpsServer(const FakeHttpsServer&) = delete;
  FakeHttpsServer& operator=(const FakeHttpsServer&) = delete;
  ~FakeHttpsServer();

  [[nodiscard]] int Port() const { return port_; }
  // "https://host:PORT".
  [[nodiscard]] std::string Origin(std::string_view host = "wx.localhost") const;
  // "https://wx.localhost:PORT" followed by the path (and query).
  [[nodiscard]] std::string Url(std::string_view path_and_query) const;
  [[nodiscard]] std::string Url(std::string_view host, std::string_view path_and_query) const;

  // Every request to the path gets this reply.
  void Reply(std::string path, ScriptedReply reply);
  // The replies in turn, the last one again for every later request.
  void ReplyInTurn(std::string path, std::vector<ScriptedReply> replies);
  // The reply is made from the request.
  void Handle(std::string path, std::function<ScriptedReply(const RecordedRequest&)> handler);

  [[nodiscard]] std::vector<RecordedRequest> Requests() const;
  [[nodiscard]] std::vector<RecordedRequest> RequestsTo(std::string_view path) const;
  // Waits until at least `count` requests have arrived; false after the deadline.
  bool WaitForRequests(std::size_t count,
                       std::chrono::milliseconds deadline = std::chrono::seconds(30)) const;
  // Waits until the condition holds, looking again whenever a request arrives (and every
  // 20 ms); false once the deadline has passed.
  bool WaitUntil(const std::function<bool()>& condition,
                 std::chrono::milliseconds deadline = std::chrono::seconds(30)) const;
  void ClearRequests();
  // Answers every request that hangs now.
  void ReleaseHangs();
  // Every later answer waits this much longer, as a service far away does (benchmarks).
  void SetRoundTripDelay(std::chrono::milliseconds delay);

  class Server;  // the cpp-httplib server underneath

 private:
  struct Script {
    std::vector<ScriptedReply> in_turn;
    std::size_t served = 0;
    std::function<ScriptedReply(const RecordedRequest&)> handler;
  };

  // Records the request, then returns its reply after the reply's delay or hang.
  ScriptedReply Answer(RecordedRequest request);

  Options options_;
  std::unique_ptr<Server> server_;
  std::thread listener_;
  int port_ = 0;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<RecordedRequest> requests_;
  std::map<std::string, Script, std::less<>> scripts_;
  std::uint64_t release_generation_ = 0;
  std::chrono::milliseconds round_trip_delay_{0};
  bool stopping_ = false;
  bool workers_started_ = false;
};

}  // namespace testing_support
