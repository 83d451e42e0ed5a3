#include "rules/intake_display.h"

#include <utility>

#include "base/tables.h"
#include "base/time_util.h"
#include "rules/message_lamps.h"

namespace rules {
namespace {

constexpr base::Control kBanner = base::Controls::标签_帐户提示;

constexpr int kBannerSwitches = 30;
constexpr int kBannerSwitchMilliseconds = 100;

// False when the flash was asked to stop.
bool FlashOnce(base::AppState& app) {
  base::Rgb colour = kLampGrey;
  for (int pass = 1; pass <= kBannerSwitches; ++pass) {
    colour = colour == kLampGrey ? kLampPink : kLampGrey;
    app.port.SetTextColour(kBanner, colour);
    if (!base::WaitWithMessagePump(app.port, kBannerSwitchMilliseconds)) return false;
  }
  return true;
}

void RunBannerFlash(base::AppState& app, const std::vector<std::string>& texts) {
  if (texts.empty() && !FlashOnce(app)) return;
  for (const std::string& text : texts) {
    app.port.SetText(kBanner, text);
    if (!FlashOnce(app)) return;
  }
  app.port.SetTextColour(kBanner, kLampGrey);
  app.port.SetText(kBanner, app.state.session.Get().MyNickName + " 您今天真棒！");
}

}  // namespace

base::ThreadId FlashAccountBanner(base::AppState& app) { return FlashAccountBanner(app, {}); }

base::ThreadId FlashAccountBanner(base::AppState& app, std::vector<std::string> texts) {
  // Tied to the banner's handle below rather than to this call: the next flash stops it.
  const base::ThreadId started =
      app.threads
          .Start("banner flash",
                 [&app, texts = std::move(texts)](std::stop_token) { RunBannerFlash(app, texts); })
          .Release();
  if (started == 0) return 0;
  // Two flashes at once would switch the colour against each other. The new one is stored and
  // the one it replaces taken in one step, so of two flashes started at the same moment the
  // later one stops the earlier: taking and storing apart, each would find none to stop.
  const base::ThreadId replaced = app.state.BannerFlashThreadHandle.exchange(started);
  if (replaced != 0) app.threads.RequestStop(replaced);
  return started;
}

void AppendChatContentRow(base::AppState& app, const std::string& sender,
                          const std::string& message, const std::string& state,
                          const std::string& time) {
  namespace line = base::chat_line;
  (void)app.tables.超级列表框_聊天内容.InsertFilledRow(0,
                                                       base::CellsByName({{line::kSender, sender},
                                                                          {line::kText, message},
                                                                          {line::kState, state},
                                                                          {line::kTime, time}}),
                                                       0, base::Table::Numbering::kRowCount);
}

}  // namespace rules
