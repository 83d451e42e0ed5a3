#pragma once

// The transport's side of HttpContext: only base/http_context.cpp and base/http_transfer.cpp
// include this.

#include <curl/curl.h>
#include <openssl/x509.h>

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/http_context.h"

namespace base {

// The CAs a context trusts: the system's and those of ca_file, in one store that every TLS
// connection of the context shares. Loading the system's bundle costs tens of milliseconds, so
// it happens once, at the first connection, instead of once per connection.
class TrustStore {
 public:
  explicit TrustStore(std::string extra_ca_file);
  TrustStore(const TrustStore&) = delete;
  TrustStore& operator=(const TrustStore&) = delete;
  ~TrustStore();

  // Null only when no store could be made.
  [[nodiscard]] X509_STORE* store() const;

 private:
  std::string extra_ca_file_;
  mutable std::once_flag loaded_;
  mutable X509_STORE* store_ = nullptr;
};

// TLS sessions and name look-ups, shared by the handles of a context under these locks.
class SessionCache {
 public:
  SessionCache();
  SessionCache(const SessionCache&) = delete;
  SessionCache& operator=(const SessionCache&) = delete;
  ~SessionCache();  // after every handle has let go of it

  [[nodiscard]] CURLSH* handle() const { return share_; }
  std::mutex& lock(curl_lock_data data) { return locks_.at(data); }

 private:
  CURLSH* share_ = nullptr;
  std::array<std::mutex, CURL_LOCK_DATA_LAST> locks_;
};

// What a transfer needs of its context's trust, taken whole at its start. A change of ca_file
// makes a fresh set, so that no TLS session or connection made under the old trust is reused.
struct TrustSnapshot {
  std::shared_ptr<SessionCache> sessions;
  std::shared_ptr<const TrustStore> trust;
  std::uint64_t generation = 0;
};

struct HttpContext::Internals {
  Internals();
  Internals(const Internals&) = delete;
  Internals& operator=(const Internals&) = delete;
  ~Internals();

  // A connection cache (a multi handle with its open connections) for one transfer. libcurl
  // does not support one connection cache used by concurrent threads, so each transfer takes
  // a cache of its own and gives it back afterwards; the next transfer to the same origin
  // takes that one again and reuses its connection.
  [[nodiscard]] CURLM* TakeConnectionCache(std::string_view origin);
  // A cache made under an older trust (`generation`) is closed instead of kept.
  void ReturnConnectionCache(CURLM* multi, std::string origin, std::uint64_t generation);

  // A transfer handle: one that an earlier request gave back, else a new one; null when none
  // can be made. Making one costs thousands of instructions and several allocations, which
  // every request would otherwise pay again. A handle keeps no TLS session (the transfers
  // switch libcurl's session cache off), so nothing of one thread's handshakes reaches another.
  [[nodiscard]] CURL* TakeTransferHandle();
  // The handle, out of every connection cache, for the next request of any thread.
  void ReturnTransferHandle(CURL* easy);

  [[nodiscard]] TrustSnapshot Trust() const;
  void SetCaFile(std::string path);
  [[nodiscard]] std::string CaFile() const;

 private:
  struct IdleCache {
    CURLM* multi;
    std::string origin;
  };

  mutable std::mutex mutex_;  // guards everything below
  std::string ca_file_;
  TrustSnapshot trust_;
  std::vector<IdleCache> idle_;
  std::vector<CURL*> idle_handles_;
};

}  // namespace base
