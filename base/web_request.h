#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/app_state.h"
#include "base/http_context.h"
#include "base/http_transfer.h"
#include "base/window_port.h"

namespace base {

// One HTTP request object serving a sequence of requests to the web interface: open, set the
// headers and the cookie, send, read the reply, open again. It never follows a redirect, gives
// each phase 30000 ms, and leaves the cookie jar to its caller (SetCookie before the send,
// GetResponseCookies merged into the jar after it). An instance belongs to one thread. A send
// aborts at once when the calling thread is asked to stop, and counts as failed.
class WebRequest {
 public:
  // When no request object can be made, says so in a message box (ShowWarningBox, the one
  // message box); every later call then does nothing and every read is empty.
  explicit WebRequest(AppState& app);
  WebRequest(HttpContext& http, WindowPort& port);
  WebRequest(const WebRequest&) = delete;
  WebRequest& operator=(const WebRequest&) = delete;
  ~WebRequest();

  [[nodiscard]] bool IsCreated() const { return easy_ != nullptr; }

  // Puts "http://" before a url whose lower-cased text does not begin with "http" (in the
  // caller's variable too), and starts a new request; the previous request's headers and reply
  // are gone. The url becomes the default Referer.
  void Open(std::string_view method, std::string& url);
  // Completes the block with the default lines it lacks (written back to the caller) and sets
  // every line of it.
  void SetHeaders(std::string& header_block);
  // Sets every line of the block as it is, adding nothing.
  void SetHeaderLines(std::string_view header_block);
  // One request header. Refused, with false and nothing set, when the name is empty or holds
  // ":", or when the name or value holds CR, LF or NUL: such text would end the line early and
  // send a header of its own.
  bool SetCookie(std::string_view cookie_jar);
  bool SetHeader(std::string_view name, std::string_view value);
  // Milliseconds; 0 means no limit. libcurl has one limit for resolving and connecting and one
  // for a transfer that moves no byte: resolve and connect give the first, send and receive
  // the larger of them the second.
  void SetTimeouts(int resolve_ms, int connect_ms, int send_ms, int receive_ms);
  // The most body bytes a reply may bring, counted after decoding (kServiceReplyCeiling unless
  // set); a send whose reply grows past it fails as one without a reply does.
  void SetReplyCeiling(std::size_t max_bytes) { max_reply_bytes_ = max_bytes; }

  // Send and wait for the reply; true when one came (of any status) within the ceiling. GET and
  // HEAD without a body send none.
  bool SendText(const std::string& body = {});
  bool SendBytes(const std::string& bytes = {});

  [[nodiscard]] int GetStatus() const { return reply_.status; }
  [[nodiscard]] std::string GetResponseBody() const { return reply_.body; }
  // The body without a copy; the request holds an empty body afterwards.
  [[nodiscard]] std::string TakeResponseBody();
  // The body as text (the service speaks UTF-8, which is the program's own text), up to its
  // first zero byte.
  [[nodiscard]] std::string GetResponseBodyText() const;
  [[nodiscard]] std::string GetResponseText() const;
  // The value of the first reply header of that name, in any letter case.
  [[nodiscard]] std::string GetResponseHeader(std::string_view name) const;
  [[nodiscard]] std::string GetAllResponseHeaders() const { return reply_.headers; }
  // The cookies the reply sets, name=value joined by "; ".
  [[nodiscard]] std::string GetResponseCookies() const;

  // The text between the first left marker at or after the 1-based start and the right marker
  // after it; empty when either is missing. `found_position` gets the position right after the
  // left marker, `found_length` the length between the markers. With a maximum length the
  // result is cut to it, or empty when `empty_when_longer` and the text is longer.
  [[nodiscard]] static std::string GetTextBetween(std::string_view text, std::string_view left,
                                                  std::string_view right, int start = 1,
                                                  int* found_length = nullptr,
                                                  std::optional<int> max_length = std::nullopt,
                                                  int* found_position = nullptr,
                                                  bool empty_when_longer = false);

 private:
  bool Send(const std::string& body);

  HttpContext& http_;
  void* easy_ = nullptr;
  std::string method_;
  std::string url_;
  bool opened_ = false;
  RequestHeaders headers_;
  long connect_timeout_ms_ = 30000;
  long stall_timeout_s_ = 30;
  std::size_t max_reply_bytes_ = kServiceReplyCeiling;
  TransferResult reply_;
};

}  // namespace base
