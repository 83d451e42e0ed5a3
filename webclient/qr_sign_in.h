#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/thread_host.h"
#include "webclient/web_client.h"

namespace webclient {

// The QR window's texts.
inline constexpr std::string_view kQrCaptionScan = "请用手机微信扫描二维码";
inline constexpr std::string_view kQrCaptionScanned = "扫描成功，请确认登录";
inline constexpr std::string_view kQrCaptionExpired = "登录超时，请重新扫描二维码";
inline constexpr std::string_view kQrCaptionTokensFailed = "登录失败请重扫描二维码";

// The login service's status codes; 0 stands for no answer or any other code.
inline constexpr int kLoginExpired = 408;
inline constexpr int kLoginScanned = 201;
inline constexpr int kLoginConfirmed = 200;

// What the sign-in shows, implemented by the QR window. Called from the sign-in's threads; an
// implementation hands each call to its window thread and never waits for it, and must stay
// harmless once its window is gone.
class QrSignInView {
 public:
  virtual ~QrSignInView() = default;
  // The title and status line (标签1).
  virtual void SetCaption(const std::string& text) = 0;
  // A QR code's picture file (PNG or JPEG) in 图片框1; empty when none could be fetched.
  virtual void ShowQrCode(const std::string& picture) = 0;
  // The scanner's avatar in 图片框1; empty when the scan came without one, which shows the
  // placeholder avatar.
  virtual void ShowScannerAvatar(const std::string& picture) = 0;
  // The sign-in is done: the window goes.
  virtual void Close() = 0;
};

struct QrSignInOptions {
  // Between two polls of the login status.
  std::chrono::milliseconds poll_pause{1000};
  // Starts the session once signed in; empty: InitializeWebSessionThread.
  std::function<void(WebClient&)> start_session;
};

// What a QR fetch came to.
enum class QrFetchOutcome {
  kFetched,  // a new code and its picture
  kFailed,   // no uuid or no picture came
  // Its writes were refused (it was stopped, or the code shown was confirmed while it ran): it
  // wrote nothing from then on and brought no code; the one on screen is the one to scan.
  kRefused,
};

struct QrFetch {
  QrFetchOutcome outcome = QrFetchOutcome::kFailed;
  std::string picture;  // the picture file; empty unless fetched
};

// A new QR code: the main web host's home page (no cookie; its cookies replace the jar), then
// jslogin for the uuid (QrUuid), then the picture. Unless refused, sets the caption to the scan
// request.
[[nodiscard]] QrFetch FetchQrCode(WebClient& client, QrSignInView& view);

// FetchQrCode, and its picture shown in the view (empty when the fetch failed); a refused fetch
// shows nothing.
void ShowNewQrCode(WebClient& client, QrSignInView& view);

// One login status request for QrUuid: 408, 201 (QrScannerAvatar stored), 200 (WxRedirectUri,
// WxHost and WxPushHost stored; the hosts only when the address names a session host) or 0.
[[nodiscard]] int PollQrSignInStatus(WebClient& client);

// The session host that the redirect address of a confirmed sign-in names, spelled as the
// settings spell it: the address read the way libcurl reads it when it connects (scheme, host,
// port), https, no user part, and its host and port those of one of the two web hosts of the
// settings. Empty when the address names none of them.
[[nodiscard]] std::string RedirectSessionHost(const base::Settings& settings,
                                              std::string_view address);

// Whether the redirect address may be followed: it names a session host as above.
[[nodiscard]] bool RedirectAllowed(const base::Settings& settings, std::string_view address);

// Follows WxRedirectUri and stores the four tokens; the status lamp then shows that all works.
// True on success. When the service refuses, or the address is no web host of the settings
// (nothing is asked then), signs out and returns false; when the request was
// abandoned because the thread is asked to stop, returns false and changes nothing else.
[[nodiscard]] bool FetchSessionTokens(WebClient& client);

// The QR thread's body: a QR code, then polls until the scan is confirmed and the tokens are
// stored; then marks the program signed in, starts the session and closes the view. A stop
// request of the calling thread ends it at its next step, the request in flight abandoned,
// without signing in.
void RunQrSignIn(WebClient& client, QrSignInView& view, const QrSignInOptions& options = {});

// Starts RunQrSignIn on a thread of the thread host and keeps its id in QrPollThreadHandle
// (0 when none could be started, and the worker empty). The view is kept until the thread
// returns. Dropping the worker stops the sign-in, as closing its window does.
base::Worker RunQrSignInThread(WebClient client, std::shared_ptr<QrSignInView> view,
                               QrSignInOptions options = {});

// What a click on the main window's sign-in button does, decided by where the session stands:
// signed out it opens the QR window, signed in it signs out, and while a session starts or a
// sign-out runs it does nothing (a new sign-in then would replace the running one's cookies).
enum class SignInClick { kOpenQrWindow, kSignOut, kNothing };
[[nodiscard]] SignInClick DecideSignInClick(const base::ProgramState& state);

// The uuid as it goes into an address: the service's own characters (letters, digits, "-",
// ".", "_", "~", "=", "+") as they are, any other byte percent-encoded, so that no reply can
// change which address is asked.
[[nodiscard]] std::string UuidForAddress(std::string_view uuid);

}  // namespace webclient
