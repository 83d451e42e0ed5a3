// The popup menus of the main window. Items whose work belongs to windows not wired yet stay
// disabled until they are.
#include <QMenu>

#include "ui/main_window.h"

namespace ui {
namespace {

struct MenuSpec {
  const char* title;
  std::initializer_list<const char*> items;
};

constexpr MenuSpec kMenus[] = {
    {"设置", {"意见反馈", "使用教程", "快捷方式", "检测更新", "官方网站", "关于我们", "退出软件"}},
    {"好友列表",
     {"与好友聊天", "修改好友备注", "移除选中好友", "移除公众号", "查看公众号", "显示全部好友"}},
    {"好友聊天", {"与该好友聊天", "查看选中消息内容", "删除选中聊天消息"}},
    {"好友验证", {"通过选中好友验证", "删除选中验证消息"}},
    {"群组列表", {"与群组聊天", "查看群成员", "修改群名字", "查看所有群成员", "清空所有成员积分"}},
    {"转帐列表", {"与转帐人聊天", "与收款人聊天", "删除选中消息"}},
    {"卡密管理", {"添加删除卡密", "删除选中卡类"}},
    {"精品推荐", {"打开链接", "复制标题", "复制链接", "刷新内容", "查看更多"}},
};

}  // namespace

void MainWindow::BuildMenus() {
  for (const MenuSpec& spec : kMenus) {
    auto* menu = new QMenu(QString::fromUtf8(spec.title), this);
    menu->setObjectName(QStringLiteral("菜单_") + QString::fromUtf8(spec.title));
    for (const char* item : spec.items) menu->addAction(QString::fromUtf8(item))->setEnabled(false);
  }
  WireMenuItem("设置", "退出软件", [this] { ShowExitConfirmation(); });
}

}  // namespace ui
