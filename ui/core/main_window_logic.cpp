#include "ui/core/main_window_logic.h"

#include "base/first_start.h"
#include "rules/rule_loaders.h"

namespace ui {

using rules::kLoadIntoRuleTable;
using rules::LoadTransferAnswerRulesThread;
using rules::LoadTransferSellTicketRulesThread;
using rules::LoadVerificationRules;

std::string SelectedGroupHint(const std::string& group_name) {
  return "当前选中群为：" + group_name + " 点击下方对应按扭显示成员列表...";
}

void StartMainWindowWork(base::AppState& app) {
  // The folders and the database as at the program's start (this window may be made on a folder
  // that the start did not prepare). Failures show later, as loaders that find no rule files.
  (void)base::PrepareProgramFolder(app);
  (void)LoadTransferAnswerRulesThread(app, kLoadIntoRuleTable);
  (void)LoadTransferSellTicketRulesThread(app);
  LoadVerificationRules(app, kLoadIntoRuleTable);
}

}  // namespace ui
