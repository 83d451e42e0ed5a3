/*
 * Builds the transfers page: three side buttons and an out-of-sight focus box on the left, and an
 * inner tab control. Its first two pages each hold a list above a row of four buttons, and its
 * third is a log page. The fourth tab, 设置, gets nothing here.
 */
#include <QTabWidget>

#include "ui/page_kit.h"

namespace ui {

void BuildTransfersPage(const PageKit& kit, QWidget* page) {
  kit.SideButton(page, "超级按钮_转帐_转帐消息", "转帐消息", 0);
  kit.SideButton(page, "超级按钮_转帐_转帐明细", "卡密管理", 1);
  kit.SideButton(page, "超级按钮_转帐_操作日志", "操作日志", 2);
  kit.FocusSink(page, "编辑框_屏蔽导航焦点2");

  QTabWidget* tabs = kit.InnerTabs(page, "高级选择夹_财务管理", kInnerTabPlace,
                                   {"转帐消息", "转帐明细", "操作日志", "设置"});
  // Both lists take this place: the inner tab area's full width, ending above the button row at
  // kButtonRowY.
  const QRect list(0, 0, kInnerTabPlace.width(), kListHeight);

  QWidget* transfers = tabs->widget(0);
  kit.List(transfers, "超级列表框_转帐_实时消息", list,
           {"序号", "交易类型", "收款人", "转帐人", "交易金额", "交易号", "交易时间", "收款状态"},
           "转帐列表");
  kit.ButtonRow(transfers, kButtonRowY, list.width(),
                {{"超级按钮_转帐_清空转帐记录", "清空"},
                 {"超级按钮_财务_自动回复2", "转帐明细"},
                 {"超级按钮_财务_自动回复", "自动回复"},
                 {"超级按钮_财务_邀请加群", "邀请加群"}});

  QWidget* cards = tabs->widget(1);
  kit.List(cards, "超级列表框_转帐_卡密_规则列表", list,
           {"序号", "卡名", "售价（元）", "库存（条）", "附加内容", "最后领卡人", "最后发送时间"},
           "卡密管理");
  kit.ButtonRow(cards, kButtonRowY, list.width(),
                {{"超级按钮_转帐_卡密_清空", "清空"},
                 {"超级按钮_好友_列表_定时发送3", "处理日志"},
                 {"超级按钮_转帐_卡密管理", "卡密管理"},
                 {"超级按钮_转帐_创建卡类", "创建卡类"}});

  kit.LogPage(tabs->widget(2), "编辑框_转帐日志", "", "超级按钮_好友_清空日志2", kLogNotice);
}

}  // namespace ui
