/*
 * Builds one rule-dialog context from the main window and connects each listed main-window button
 * to opening its family's rule dialog. The context carries the app state, the rule engine,
 * timed-send tick callbacks bound to that engine, a selected-row lookup and main-page switching.
 * Every button's click lambda holds its own copy of the context and its family.
 */
#include "ui/rule_dialog_buttons.h"

#include <QTreeView>

#include "ui/main_window.h"
#include "ui/rule_dialog.h"
#include "ui/table_model.h"
#include "webclient/web_client.h"

namespace ui {
namespace {

struct RuleButton {
  const char* button;
  rules::RuleFamilyId family;
};

// The last two entries name different buttons for the same family, so both open, or bring forward,
// the one fixed-api dialog.
constexpr RuleButton kRuleButtons[] = {
    {"超级按钮_群列表_自动回复", rules::RuleFamilyId::kGroupAnswer},
    {"超级按钮_好友_自动回复", rules::RuleFamilyId::kFriendAnswer},
    {"超级按钮_好友_验证_智能处理", rules::RuleFamilyId::kVerification},
    {"超级按钮_群列表_定时发送", rules::RuleFamilyId::kGroupTime},
    {"超级按钮_好友_列表_定时发送", rules::RuleFamilyId::kFriendTime},
    {"超级按钮_群列表_炸群保护", rules::RuleFamilyId::kGroupHarass},
    {"超级按钮_群列表_禁字过虑", rules::RuleFamilyId::kGroupAdvertisement},
    {"超级按钮_群列表_群名锁定", rules::RuleFamilyId::kGroupLock},
    {"超级按钮_群列表_成员锁定", rules::RuleFamilyId::kMemberLock},
    {"超级按钮_财务_自动回复", rules::RuleFamilyId::kTransferAnswer},
    {"超级按钮_财务_邀请加群", rules::RuleFamilyId::kTransferAddGroup},
    {"超级按钮_好友_固定接口", rules::RuleFamilyId::kFixedApi},
    {"超级按钮_好友_固定接口1", rules::RuleFamilyId::kFixedApi},
};

}  // namespace

void WireRuleDialogButtons(MainWindow& window) {
  RuleDialogContext context;
  context.app = &window.app();
  webclient::RuleEngine& engine = window.client().rules;
  context.rule_engine = &engine;
  // These lambdas, like the ones below, hold references into the main window, so it must outlive
  // every dialog built from this context.
  context.ticks = {[&engine] { engine.RunGroupTimedSendTick(); },
                   [&engine] { engine.RunFriendTimedSendTick(); }};
  context.selected_row = [&window](const base::Table& table) {
    // The main-window list is found by the table's name; no selected row there gives 0.
    return SelectedTableRowId(window.List(table.Name().c_str()));
  };
  context.show_main_page = [&window](const std::string& page) {
    if (page == ui::kMainFriendListPage) {
      window.超级按钮_主导航_好友管理_被单击();
      window.超级按钮_好友_好友列表_被单击();
    } else if (page == ui::kMainGroupPage) {
      window.超级按钮_主导航_群组管理_被单击();
    }
  };
  for (const RuleButton& entry : kRuleButtons) {
    window.WireButton(entry.button,
                      [context, family = entry.family] { RuleDialog::Open(context, family); });
  }
}

}  // namespace ui
