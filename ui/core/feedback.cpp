/*
 * Posts feedback to the forum's board in two steps. FetchFormHash reads the board page and keeps
 * its token. Post then sends the token, a time stamp, the title and the text as a form, and counts
 * as sent only when the reply's page title starts with the title. Both requests pass the same
 * cookie jar, so cookies set by the board page go with the post, and the token sits in a Guarded
 * value, so the two steps may run on different threads.
 */
#include "ui/core/feedback.h"

#include "base/http_request.h"
#include "base/text.h"
#include "base/time_util.h"
#include "ui/core/forum_page.h"

namespace ui {

std::string ParseFeedbackFormHash(std::string_view page) {
  // The first "formhash=" counts: 'formhash=ab12"' gives ab12.
  return base::GetTextBetween(page, "formhash=", "\"");
}

std::string BuildFeedbackPostBody(std::string_view form_hash, std::string_view time_stamp,
                                  std::string_view title, std::string_view text) {
  // The token comes from the page; encoded, it can add no field of its own to the form.
  return "formhash=" + base::UrlEncodeText(form_hash) + "&posttime=" + std::string(time_stamp) +
         "&wysiwyg=1&subject=" + base::UrlEncodeText(title) +
         "&message=" + base::UrlEncodeText(text);
}

bool FeedbackReplyShowsThread(std::string_view reply, std::string_view title) {
  return reply.find("<title>" + std::string(title)) != std::string_view::npos;
}

FeedbackClient::FeedbackClient(base::HttpContext& http, int post_timeout_seconds)
    : http_(http), post_timeout_seconds_(post_timeout_seconds) {}

void FeedbackClient::FetchFormHash(const std::string& forum_root) {
  const auto url = ResolveForumAddress(forum_root, kFeedbackBoardPath);
  // An unresolvable address stores an empty token, replacing any earlier one.
  const std::string page = url ? FetchForumPage(http_, *url, PageCharset::Utf8, &cookies_) : "";
  form_hash_.Set(ParseFeedbackFormHash(page));
}

bool FeedbackClient::Post(const std::string& forum_root, const std::string& title,
                          const std::string& text, base::WindowPort& port) {
  bool sent = false;
  // An unresolvable root sends nothing and still shows the failure text.
  if (const auto url = ResolveForumAddress(forum_root, kFeedbackPostPath)) {
    base::HttpReply reply;
    const std::string body = base::SendHttpRequest(
        http_,
        base::HttpRequestArgs{.url = *url,
                              .method = 1,
                              .text_body = BuildFeedbackPostBody(
                                  form_hash_.Get(), base::GetUnixTimestamp(), title, text),
                              .cookies = &cookies_,
                              .timeout_seconds = post_timeout_seconds_,
                              // The window's 提交 stays disabled while the post runs.
                              .time_out_whole_request = true,
                              .max_reply_bytes = base::kOutsideReplyCeiling},
        &reply);
    // The body is decoded by the reply's headers before the title is searched.
    sent = FeedbackReplyShowsThread(DecodeForumPage(body, reply.headers, PageCharset::Utf8), title);
  }
  port.SetText(base::Controls::标签_提示,
               std::string(sent ? kFeedbackSentText : kFeedbackFailedText));
  return sent;
}

}  // namespace ui
