#pragma once

#include <chrono>
#include <optional>

#include "ui/core/rule_dialog_description.h"
#include "ui/core/rule_dialog_editing.h"

namespace ui {

// The dialogs of the timed sends to groups and to friends.
[[nodiscard]] RuleDialogDescription GroupTimedSendDialog();
[[nodiscard]] RuleDialogDescription FriendTimedSendDialog();

// The value a control with a clock preset takes when its dialog opens at `now` (local time):
// the hour list's item of the current hour, or the current minute without a leading zero.
// nullopt for a control without a preset.
[[nodiscard]] std::optional<ControlValue> ClockPresetValue(
    const DialogControl& control, std::chrono::system_clock::time_point now);

}  // namespace ui
