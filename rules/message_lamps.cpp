/*
 * Colours and hints the main window's lamps. SetLamp paints all three button colours in one colour
 * and picks the hint from the state, GreyLampBackground greys only the normal and hot colours, and
 * StatusLampText reads the status lamp's normal colour back.
 */
#include "rules/message_lamps.h"

namespace rules {
namespace {

void SetLamp(base::WindowPort& port, base::Control lamp, int state, const char* on_hint,
             const char* off_hint) {
  // Only exactly 1 lights the lamp; 0, 2 and -1 all leave it grey.
  const base::Rgb colour = state == 1 ? kLampPink : kLampGrey;
  port.SetButtonColours(lamp, {colour, colour, colour});
  port.SetHint(lamp, state == 1 ? on_hint : off_hint);
}

}  // namespace

void SetFriendMessageLamp(base::WindowPort& port, int state) {
  SetLamp(port, base::Controls::超级按钮_灯_好友消息, state, "新好友消息", "无好友消息");
}

void SetGroupMessageLamp(base::WindowPort& port, int state) {
  SetLamp(port, base::Controls::超级按钮_灯_群组消息, state, "新群消息", "无群消息");
}

void SetTransferMessageLamp(base::WindowPort& port, int state) {
  SetLamp(port, base::Controls::超级按钮_灯_转帐消息, state, "新转帐消息", "无转帐消息");
}

void GreyLampBackground(base::WindowPort& port, base::Control lamp) {
  base::ButtonColours colours = port.GetButtonColours(lamp);
  colours.normal = kLampGrey;
  colours.hot = kLampGrey;
  port.SetButtonColours(lamp, colours);
}

std::string StatusLampText(const base::WindowPort& port) {
  // The colour must equal kLampGrey exactly; any other colour reads as working.
  if (port.GetButtonColours(base::Controls::超级按钮_灯_状态).normal == kLampGrey)
    return "软件已停止工作，请重新登录";
  return "软件各项功能工作正常，祝您工作愉快！";
}

}  // namespace rules
