#pragma once

#include <string>

#include "base/window_port.h"

namespace rules {

inline constexpr base::Rgb kLampGrey{192, 192, 192};
inline constexpr base::Rgb kLampPink{255, 80, 128};

// The three message lamps of the main window: 1 lights the lamp (pink, "new" hint), any other
// value switches it off (grey). Hot and focused colours follow the normal one, so a lamp does
// not change colour under the mouse.
void SetFriendMessageLamp(base::WindowPort& port, int state);
void SetGroupMessageLamp(base::WindowPort& port, int state);
void SetTransferMessageLamp(base::WindowPort& port, int state);

// Greys the normal and hot background of a lamp and keeps its focused one (what opening a
// message page does to its lamp).
void GreyLampBackground(base::WindowPort& port, base::Control lamp);

// What a click on the status lamp says: grey means the program is signed out; any other colour
// (either colour of the blinking synchronisation) means it works.
[[nodiscard]] std::string StatusLampText(const base::WindowPort& port);

}  // namespace rules
