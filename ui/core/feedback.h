#pragma once

#include <string>
#include <string_view>

#include "base/cookie_jar.h"
#include "base/guarded.h"
#include "base/http_context.h"
#include "base/window_port.h"

namespace ui {

inline constexpr std::string_view kFeedbackBoardPath = "forum-43-1.html";
inline constexpr std::string_view kFeedbackPostPath =
    "forum.php?mod=post&action=newthread&fid=43&extra=&topicsubmit=yes";
inline constexpr std::string_view kFeedbackSentText =
    "提交成功！非常感谢您的意见，我们会尽快回复，请在论坛查看回复结果！";
inline constexpr std::string_view kFeedbackFailedText = "提交失败！请在论坛提交，谢谢！";

// The form token on the feedback board page (UTF-8): the text between "formhash=" and the next
// double quote; empty when either is missing.
[[nodiscard]] std::string ParseFeedbackFormHash(std::string_view page);
// The form body of a new thread: the token, the millisecond time stamp, the title and the text,
// each percent-encoded as UTF-8.
[[nodiscard]] std::string BuildFeedbackPostBody(std::string_view form_hash,
                                                std::string_view time_stamp, std::string_view title,
                                                std::string_view text);
// True when the reply page (UTF-8) shows the new thread: "<title>" directly followed by the
// title as typed.
[[nodiscard]] bool FeedbackReplyShowsThread(std::string_view reply, std::string_view title);

// Posts feedback as a thread on the forum's feedback board. Both requests carry the forum's own
// cookie jar (never the web session's) and merge the replies' cookies into it. The form token
// and the jar live as long as the client, so one client serves every feedback window; any
// thread may call it.
class FeedbackClient {
 public:
  // The post, like every forum request, ends within its time-out whatever the forum does: in
  // seconds, 0 for the 15 s of SendHttpRequest.
  explicit FeedbackClient(base::HttpContext& http, int post_timeout_seconds = 0);

  // FetchFeedbackFormHash: reads the board page and stores its token (empty when unreadable).
  void FetchFormHash(const std::string& forum_root);
  // PostFeedback: posts the title and text with the stored token and writes the outcome to
  // 标签_提示; true when the forum shows the new thread. A reply still coming at the time-out,
  // or one past kOutsideReplyCeiling, is a failed post.
  bool Post(const std::string& forum_root, const std::string& title, const std::string& text,
            base::WindowPort& port);

  [[nodiscard]] base::CookieJar& Cookies() { return cookies_; }
  // The token of the last fetch; empty before the first.
  [[nodiscard]] std::string FormHash() const { return form_hash_.Get(); }

 private:
  base::HttpContext& http_;
  int post_timeout_seconds_;
  base::Guarded<std::string> form_hash_;
  base::CookieJar cookies_;
};

}  // namespace ui
