#include "rules/intake_display.h"

#include <utility>

#include "base/time_util.h"

namespace rules {
namespace {

constexpr base::Rgb kPink{255, 80, 128};
constexpr base::Rgb kGrey{192, 192, 192};
constexpr const char* kBanner = "标签_帐户提示";

constexpr int kBannerSwitches = 30;
constexpr int kBannerSwitchMilliseconds = 100;

void SetMessageLamp(base::WindowPort& port, const std::string& control, int state,
                    const std::string& lit_hint, const std::string& off_hint) {
  const base::Rgb colour = state == 1 ? kPink : kGrey;
  // Hot and focused as normal: the lamp shows its state, not the mouse.
  port.SetButtonColours(control, {colour, colour, colour});
  port.SetHint(control, state == 1 ? lit_hint : off_hint);
}

void RunBannerFlash(base::AppState& app) {
  base::Rgb colour = kGrey;
  for (int pass = 1; pass <= kBannerSwitches; ++pass) {
    colour = colour == kGrey ? kPink : kGrey;
    app.port.SetTextColour(kBanner, colour);
    if (!base::WaitWithMessagePump(app.port, kBannerSwitchMilliseconds)) return;
  }
  app.port.SetTextColour(kBanner, kGrey);
  app.port.SetText(kBanner, app.state.session.Get().MyNickName + " 您今天真棒！");
}

}  // namespace

void SetGroupMessageLamp(base::WindowPort& port, int state) {
  SetMessageLamp(port, "超级按钮_灯_群组消息", state, "新群消息", "无群消息");
}

void SetFriendMessageLamp(base::WindowPort& port, int state) {
  SetMessageLamp(port, "超级按钮_灯_好友消息", state, "新好友消息", "无好友消息");
}

base::ThreadId FlashAccountBanner(base::AppState& app) {
  // Two flashes at once would switch the colour against each other.
  const base::ThreadId running = app.state.BannerFlashThreadHandle.exchange(0);
  if (running != 0) app.threads.RequestStop(running);
  base::ThreadId started = 0;
  try {
    started = app.threads.Start("banner flash", [&app](std::stop_token) { RunBannerFlash(app); });
  } catch (...) {
    return 0;
  }
  app.state.BannerFlashThreadHandle = started;
  return started;
}

void AppendChatContentRow(base::AppState& app, const std::string& sender,
                          const std::string& message, const std::string& state,
                          const std::string& time) {
  (void)app.tables.超级列表框_聊天内容.InsertFilledRow(0, {"", sender, message, state, time}, 0,
                                                       base::Table::Numbering::kRowCount);
}

}  // namespace rules
