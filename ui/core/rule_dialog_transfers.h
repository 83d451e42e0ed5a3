#pragma once

#include "ui/core/rule_dialog_description.h"

namespace ui {

// The dialogs of the transfer replies, the invitations after a transfer and the chats in which
// the chat commands answer.
[[nodiscard]] RuleDialogDescription TransferAnswerDialog();
[[nodiscard]] RuleDialogDescription TransferAddGroupDialog();
[[nodiscard]] RuleDialogDescription FixedApiDialog();

}  // namespace ui
