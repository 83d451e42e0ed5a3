#pragma once

#include "ui/core/rule_dialog_description.h"

namespace ui {

// The dialogs of the group guards: flood protection, the advertisement filter, the group-name
// lock and the member lock. Every rule names one group of the group list.
[[nodiscard]] RuleDialogDescription GroupFloodGuardDialog();
[[nodiscard]] RuleDialogDescription GroupAdFilterDialog();
[[nodiscard]] RuleDialogDescription GroupNameLockDialog();
[[nodiscard]] RuleDialogDescription MemberLockDialog();

}  // namespace ui
