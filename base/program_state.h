#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <stop_token>
#include <string>

#include "base/guarded.h"
#include "base/thread_host.h"

namespace base {

// The program-wide values, grouped by the part of the program that writes them. Groups of texts
// are replaced whole (Guarded); flags, counters and thread handles are atomics.

// Web session (sign-in and session start). The cookie jar keeps its own lock beside these.
struct WebSessionValues {
  std::string WxHost, WxPushHost, WxSkey, WxSid, WxUin, WxPassTicket;
  std::string MyUserName, MyNickName;
  std::string WxSyncKey;
};

struct QrSignInValues {
  std::string QrUuid, WxRedirectUri;
  std::string QrScannerAvatar;  // picture bytes
  // The shown code was confirmed, and the sign-in goes on with it (until it fails and shows a
  // new code): a QR fetch then writes neither the cookie jar nor QrUuid.
  bool confirmed = false;
  // Every confirmation so far: a fetch that sees one come while it runs writes nothing more.
  std::uint64_t confirmations = 0;
};

struct SendTemplateValues {
  std::string WxSendMsgUrl, WxSendMsgBodyTemplate, WxUploadBodyTemplate, WxUploadHeaderTemplate;
};

// Where the web session stands. The sign-in button acts on this, never on its own caption.
enum class SessionPhase {
  kSignedOut,   // no session: a click opens the QR window
  kStarting,    // the scan is confirmed and the session start runs, before it shows signed in
  kSignedIn,    // the session start has shown the signed-in button: a click signs out
  kSigningOut,  // a sign-out runs
};

struct ProgramState {
  Guarded<WebSessionValues> session;
  std::atomic<int> WxSignedIn{0};
  std::atomic<SessionPhase> session_phase{SessionPhase::kSignedOut};
  // The web session as the work that sends for it keeps it (webclient/session_scope.h): the
  // sign-out requests its stop and puts a new one in its place for the next sign-in.
  Guarded<std::stop_source> web_session;

  Guarded<QrSignInValues> qr;
  std::atomic<ThreadId> QrPollThreadHandle{0};

  std::atomic<ThreadId> SyncThreadHandle{0};

  Guarded<SendTemplateValues> send_templates;
  std::atomic<long long> WxUploadCounter{0};

  Guarded<std::string> WxVerifyUserBodyTemplate;

  // DatabaseFileName and DatabasePassword: the member database (AppState::database) and the
  // settings hold them.
  // What only windows use is kept by them: the chat partner and chosen picture (the main
  // window), the forum's news (its forum features), the feedback form's token (the feedback
  // client), the bulk sends' thread handles and stop flags, the message viewer's source, the
  // card-stock editor's row and file, and EmojiPageLoaded.

  // 1 while the chat window is open: the intakes then mirror every message into its list.
  std::atomic<int> ChatWindowExists{0};

  // The thread flashing the banner label 标签_帐户提示; a new flash replaces a running one.
  std::atomic<ThreadId> BannerFlashThreadHandle{0};

  // One sign-out at a time, and one friend-list load at a time (two loads would interleave the
  // rows of the same tables).
  std::mutex sign_out_mutex;
  std::mutex friend_list_load_mutex;
  // A rule table's refill reads its file, looks its chats up and replaces the rows under this
  // lock, so that of two refills the one that read the file and the lists last is the one that
  // stays.
  std::mutex rule_table_refill_mutex;

  // Back to the start values: every text empty, every number 0.
  void Clear();
};

}  // namespace base
