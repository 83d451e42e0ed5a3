/*
 * Holds an HttpContext's transport pools: idle connection caches tagged by origin, idle transfer
 * handles, and the current trust snapshot (shared DNS cache, CA store, generation). One mutex in
 * Internals guards all of them, and libcurl cleanup runs after it is released. SetCaFile bumps the
 * generation and empties the idle caches, so a cache handed back later under the old generation is
 * closed rather than kept. The constructor calls curl_global_init before making anything, and the
 * destructor frees every handle and cache before curl_global_cleanup.
 */
#include "base/http_context.h"

#include <openssl/err.h>
#include <openssl/x509.h>

#include "base/http_context_internals.h"

namespace base {
namespace {

// Idle caches kept beyond this many are closed: each holds a few open connections.
constexpr std::size_t kMaxIdleCaches = 32;
constexpr long kConnectionsPerCache = 8;
// Handles kept for reuse: as many as requests may run at once in a busy session.
constexpr std::size_t kMaxIdleHandles = 32;

// libcurl calls this around each use of shared data; the userdata set in the constructor is the
// SessionCache. Shared and exclusive access both take the same per-kind mutex.
void LockShare(CURL*, curl_lock_data data, curl_lock_access, void* cache) {
  static_cast<SessionCache*>(cache)->lock(data).lock();
}

void UnlockShare(CURL*, curl_lock_data data, void* cache) {
  static_cast<SessionCache*>(cache)->lock(data).unlock();
}

}  // namespace

TrustStore::TrustStore(std::string extra_ca_file) : extra_ca_file_(std::move(extra_ca_file)) {}

TrustStore::~TrustStore() {
  if (store_ != nullptr) X509_STORE_free(store_);
}

X509_STORE* TrustStore::store() const {
  // Built once, by whichever thread asks first. If X509_STORE_new fails, the lambda still returns
  // normally, so it is not retried and every call returns null.
  std::call_once(loaded_, [this] {
    store_ = X509_STORE_new();
    if (store_ == nullptr) return;
    X509_STORE_set_default_paths(store_);
    // A missing or unreadable file adds nothing; its requests then fail verification.
    if (!extra_ca_file_.empty()) X509_STORE_load_file(store_, extra_ca_file_.c_str());
    // Drops errors left by the loads so later OpenSSL calls on this thread do not see them.
    ERR_clear_error();
  });
  return store_;
}

SessionCache::SessionCache() : share_(curl_share_init()) {
  // With no share handle, handle() is null and transfers run without the shared DNS cache.
  if (share_ == nullptr) return;
  curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, LockShare);
  curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, UnlockShare);
  curl_share_setopt(share_, CURLSHOPT_USERDATA, this);
  // TLS sessions are not shared between threads: OpenSSL updates a session while a handshake
  // on another thread reads it. A session lives on in the pooled connection that made it.
  curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
}

SessionCache::~SessionCache() {
  if (share_ != nullptr) curl_share_cleanup(share_);
}

HttpContext::Internals::Internals() {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  trust_.sessions = std::make_shared<SessionCache>();
  // The first snapshot trusts the system CAs only and has generation 0.
  trust_.trust = std::make_shared<const TrustStore>("");
}

HttpContext::Internals::~Internals() {
  for (CURL* easy : idle_handles_) curl_easy_cleanup(easy);
  for (IdleCache& idle : idle_) curl_multi_cleanup(idle.multi);
  // The share handle goes before curl_global_cleanup, which must come last.
  trust_ = {};
  curl_global_cleanup();
}

CURLM* HttpContext::Internals::TakeConnectionCache(std::string_view origin) {
  {
    std::lock_guard lock(mutex_);
    if (!idle_.empty()) {
      // The newest cache that last spoke to this origin, else the newest of all.
      auto it = idle_.end() - 1;
      for (auto candidate = idle_.rbegin(); candidate != idle_.rend(); ++candidate) {
        if (candidate->origin == origin) {
          // Turns the reverse iterator into a forward one at the same element. For [A:x, B:y,
          // C:x], origin x takes C, y takes B, and z takes C.
          it = std::next(candidate).base();
          break;
        }
      }
      CURLM* multi = it->multi;
      idle_.erase(it);
      return multi;
    }
  }
  // Made outside the lock; a null result makes the transfer fail with CURLE_OUT_OF_MEMORY.
  CURLM* multi = curl_multi_init();
  if (multi != nullptr) curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, kConnectionsPerCache);
  return multi;
}

void HttpContext::Internals::ReturnConnectionCache(CURLM* multi, std::string origin,
                                                   std::uint64_t generation) {
  if (multi == nullptr) return;
  CURLM* closing = multi;
  {
    std::lock_guard lock(mutex_);
    // A mismatch means SetCaFile ran during the transfer, so the cache is closed.
    if (generation == trust_.generation) {
      idle_.push_back({multi, std::move(origin)});
      closing = nullptr;
      // The 33rd idle cache evicts the oldest, at the front.
      if (idle_.size() > kMaxIdleCaches) {
        closing = idle_.front().multi;
        idle_.erase(idle_.begin());
      }
    }
  }
  if (closing != nullptr) curl_multi_cleanup(closing);
}

CURL* HttpContext::Internals::TakeTransferHandle() {
  {
    std::lock_guard lock(mutex_);
    if (!idle_handles_.empty()) {
      CURL* easy = idle_handles_.back();
      idle_handles_.pop_back();
      return easy;
    }
  }
  return curl_easy_init();
}

void HttpContext::Internals::ReturnTransferHandle(CURL* easy) {
  if (easy == nullptr) return;
  {
    std::lock_guard lock(mutex_);
    if (idle_handles_.size() < kMaxIdleHandles) {
      idle_handles_.push_back(easy);
      return;
    }
  }
  curl_easy_cleanup(easy);
}

TrustSnapshot HttpContext::Internals::Trust() const {
  std::lock_guard lock(mutex_);
  return trust_;
}

void HttpContext::Internals::SetCaFile(std::string path) {
  auto trust = std::make_shared<const TrustStore>(path);
  auto sessions = std::make_shared<SessionCache>();
  std::vector<IdleCache> closing;
  {
    std::lock_guard lock(mutex_);
    ca_file_ = std::move(path);
    // Running transfers keep their old snapshot alive through its shared_ptrs.
    trust_ = {std::move(sessions), std::move(trust), trust_.generation + 1};
    // Idle caches are taken under the lock and closed after it is released.
    closing.swap(idle_);
  }
  for (IdleCache& idle : closing) curl_multi_cleanup(idle.multi);
}

std::string HttpContext::Internals::CaFile() const {
  std::lock_guard lock(mutex_);
  return ca_file_;
}

HttpContext::HttpContext() : internals_(std::make_unique<Internals>()) {}

HttpContext::~HttpContext() = default;

void HttpContext::SetCaFile(std::string path) { internals_->SetCaFile(std::move(path)); }

std::string HttpContext::CaFile() const { return internals_->CaFile(); }

}  // namespace base
