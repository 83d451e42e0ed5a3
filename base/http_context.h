#pragma once

#include <memory>
#include <string>

#include "base/cookie_jar.h"

namespace base {

// What every HTTP request of the program shares: the cache that lets requests reuse
// connections and name look-ups, the extra trusted CAs, and the session's cookie
// jar. AppState owns one; tests build their own. Every member may be used from any thread.
class HttpContext {
 public:
  HttpContext();
  HttpContext(const HttpContext&) = delete;
  HttpContext& operator=(const HttpContext&) = delete;
  // Every request through this context has returned before it goes.
  ~HttpContext();

  // The web session's cookie jar: every request to the web interface sends it and merges the
  // reply's cookies back into it.
  CookieJar WxCookies;

  // A PEM file of CAs trusted beside the system's own (the setting ca_file); empty for none.
  // Read when set; requests that start afterwards trust them.
  void SetCaFile(std::string path);
  [[nodiscard]] std::string CaFile() const;

  // The transport's own state (base/http_transfer.cpp).
  struct Internals;
  [[nodiscard]] Internals& internals() const { return *internals_; }

 private:
  std::unique_ptr<Internals> internals_;
};

}  // namespace base
