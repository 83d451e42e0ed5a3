/*
 * Lays out the friends page: four side buttons stacked by slot, a focus sink, and an inner tab
 * widget whose five pages hold the friend list, the live chat list, the request list, the log and
 * a settings page with only a timer. Every widget gets an object name, and the handlers use those
 * names to find lists, buttons and menus. Each List call passes a menu title, which becomes the
 * title of that list's popup menu. All ButtonRow buttons start disabled because ButtonRow creates
 * them with enabled set to false.
 */
#include <QTabWidget>

#include "ui/page_kit.h"

namespace ui {

void BuildFriendsPage(const PageKit& kit, QWidget* page) {
  kit.SideButton(page, "超级按钮_好友_好友列表", "好友列表", 0);
  kit.SideButton(page, "超级按钮_好友_聊天消息", "聊天消息", 1);
  kit.SideButton(page, "超级按钮_好友_验证消息", "验证消息", 2);
  kit.SideButton(page, "超级按钮_好友_操作日志", "操作日志", 3);
  // An off-screen 1×1 line edit at (-10, -10) that can take keyboard focus without being seen.
  kit.FocusSink(page, "编辑框_屏蔽导航焦点1");

  QTabWidget* tabs = kit.InnerTabs(page, "高级选择夹_好友管理", kInnerTabPlace,
                                   {"好友列表", "好友消息", "验证消息", "操作日志", "设置"});
  // One rectangle is shared by every list on the page: the full inner-tab width and kListHeight
  // tall, at the page origin. The button rows sit below it at kButtonRowY.
  const QRect list(0, 0, kInnerTabPlace.width(), kListHeight);

  QWidget* friends = tabs->widget(0);
  kit.List(friends, "超级列表框_好友_列表_名单", list,
           {"序号", "网名", "备注名", "帐号", "性别", "所在地", "签名"}, "好友列表");
  kit.ButtonRow(friends, kButtonRowY, list.width(),
                {{"超级按钮_好友_反选", "反选"},
                 {"超级按钮_好友_全选", "全选"},
                 {"超级按钮_好友_刷新好友", "刷新"},
                 {"超级按钮_好友_搜索", "搜索"},
                 {"超级按钮_群列表_创建群聊", "创建群聊"},
                 {"超级按钮_好友_固定接口", "固定接口"},
                 {"超级按钮_好友_自动回复", "自动回复"},
                 {"超级按钮_好友_列表_定时发送", "定时发送"},
                 {"超级按钮_好友_列表_删公众号3", "批量群发"},
                 {"超级按钮_好友_列表_发起聊天", "发起聊天"}});

  QWidget* messages = tabs->widget(1);
  kit.List(messages, "超级列表框_好友_聊天消息", list,
           {"序号", "发送人", "接收人", "内容", "处理时间"}, "好友聊天");
  kit.ButtonRow(messages, kButtonRowY, list.width(),
                {{"超级按钮_好友_清空聊天记录", "清空"}, {"超级按钮_好友_消息筛选", "消息筛选"}});

  QWidget* requests = tabs->widget(2);
  kit.List(requests, "超级列表框_好友_监控_验证消息", list,
           {"序号", "请求人", "帐号", "性别", "所在地", "消息内容", "处理时间", "处理状态"},
           "好友验证");
  kit.ButtonRow(requests, kButtonRowY, list.width(),
                {{"超级按钮_好友_清空聊天记录1", "清空"},
                 {"超级按钮_好友_删除选中1", "删除选中"},
                 {"超级按钮_好友_验证_智能处理", "自动处理"}});

  // The log starts empty and shows the kLogNotice label beside its clear button. The settings page
  // holds only the timer "时钟_好友定时".
  kit.LogPage(tabs->widget(3), "编辑框_好友日志", "", "超级按钮_好友_清空日志", kLogNotice);
  kit.Timer(tabs->widget(4), "时钟_好友定时");
}

}  // namespace ui
