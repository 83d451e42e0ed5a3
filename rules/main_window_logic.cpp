/*
 * Prepares the main window's work: it builds the hint shown for a selected group and, at startup,
 * makes the record and rule folders, starts the rule loaders and opens or creates the database.
 */
#include "rules/main_window_logic.h"

#include "base/folders.h"
#include "rules/rule_loaders.h"

namespace rules {

// The group name is put in as given, so an empty name still yields the full hint around nothing.
std::string SelectedGroupHint(const std::string& group_name) {
  return "当前选中群为：" + group_name + " 点击下方对应按扭显示成员列表...";
}

void StartMainWindowWork(base::AppState& app) {
  // Failures show later, as loaders that find no rule files.
  (void)base::CreateDirectoryPath(app.paths.record_dir);
  (void)base::CreateDirectoryPath(app.paths.rule_dir);
  (void)LoadTransferAnswerRulesThread(app, kLoadIntoRuleTable);
  (void)LoadTransferSellTicketRulesThread(app);
  LoadVerificationRules(app, kLoadIntoRuleTable);
  (void)app.database.OpenOrCreateDatabase();
}

}  // namespace rules
