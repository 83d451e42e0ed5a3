/*
 * Lays out the groups page. A narrow group list with its own three buttons sits between the side
 * buttons and an inner tab widget. The tab widget's pages hold the member list, the live group
 * messages, the log and a settings timer. The group list's popup menu has the title "群组列表". The
 * member and message lists are given no menu title, so List sets no popup menu on them. Every
 * button starts disabled.
 */
#include <QTabWidget>

#include "ui/page_kit.h"

namespace ui {
namespace {

constexpr int kGroupListWidth = 184;

}  // namespace

void BuildGroupsPage(const PageKit& kit, QWidget* page) {
  kit.SideButton(page, "超级按钮_群_群成员", "成员管理", 0);
  kit.SideButton(page, "超级按钮_群_群聊天", "聊天消息", 1);
  kit.SideButton(page, "超级按钮_群_操作日志", "操作日志", 2);

  // Each of the three buttons is 58 px wide and starts 63 px after the previous one, at offsets 0,
  // 63 and 126. The last one ends at 126 + 58 = 184, which is exactly kGroupListWidth.
  const int list_x = kSideWidth + 4;
  kit.List(page, "超级列表框_群列表", QRect(list_x, 0, kGroupListWidth, kListHeight),
           {"序号", "群名", "总人数"}, "群组列表");
  kit.Button(page, "超级按钮_群列表_反选", "反选", QRect(list_x, kButtonRowY, 58, 28), false);
  kit.Button(page, "超级按钮_群列表_全选", "全选", QRect(list_x + 63, kButtonRowY, 58, 28), false);
  kit.Button(page, "超级按钮_群列表_刷新群", "刷新", QRect(list_x + 126, kButtonRowY, 58, 28),
             false);

  // The tabs start 4 px after the end of the group list and take the rest of the page, less 2 px
  // on the right and at the bottom.
  const int tabs_x = list_x + kGroupListWidth + 4;
  const QRect place(tabs_x, 0, kPageWidth - tabs_x - 2, kPageHeight - 2);
  QTabWidget* tabs =
      kit.InnerTabs(page, "高级选择夹_群组管理", place, {"群成员", "群消息", "群守护", "设置"});
  const QRect list(0, 0, place.width(), kListHeight);

  QWidget* members = tabs->widget(0);
  // No menu argument is given here, so right-clicking a member row opens nothing.
  kit.List(members, "超级列表框_群成员", list,
           {"序号", "昵称", "群名片", "帐号", "好友", "性别", "所在地"});
  kit.ButtonRow(members, kButtonRowY, list.width(),
                {{"超级按钮_群列表_群名锁定", "群名锁定"},
                 {"超级按钮_群列表_成员锁定", "成员锁定"},
                 {"超级按钮_群列表_批量群发", "批量群发"},
                 {"超级按钮_好友_列表_定时发送1", "添加成员"},
                 {"超级按钮_群成员_移出成员", "移出成员"},
                 {"超级按钮_群成员_加为好友", "加为好友"}});

  QWidget* messages = tabs->widget(1);
  kit.List(messages, "超级列表框_群组_实时消息", list,
           {"序号", "发送人", "接收群", "内容", "处理时间"});
  kit.ButtonRow(messages, kButtonRowY, list.width(),
                {{"超级按钮_群列表_禁字过虑", "禁字过虑"},
                 {"超级按钮_群列表_炸群保护", "炸群保护"},
                 {"超级按钮_群列表_定时发送", "定时发送"},
                 {"超级按钮_好友_固定接口1", "回复接口"},
                 {"超级按钮_群列表_自动回复", "自动回复"},
                 {"超级按钮_群消息_消息筛选", "消息筛选"}});

  QWidget* log = tabs->widget(2);
  // With a null notice, LogPage returns before it adds the label. The log box starts with the text
  // "操作日志" followed by a line break.
  kit.LogPage(log, "编辑框_群组日志", "操作日志\n", "超级按钮_好友_清空日志1", nullptr);
  kit.Timer(tabs->widget(3), "时钟_群定时");
}

}  // namespace ui
