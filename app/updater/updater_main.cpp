// The updater that the program unpacks as xz.exe and starts from 检测更新. It tells the user
// which version runs and which one the forum publishes, and offers the forum's download page in
// the browser. It replaces no file and runs nothing it downloads: the user installs a new
// version by hand from the forum.
#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>
#include <cstdio>
#include <string_view>

#include "base/http_context.h"
#include "ui/core/updater_launcher.h"
#include "ui/core/updater_settings.h"

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || argv[1] != ui::kUpdaterArgument) {
    std::fprintf(stderr, "usage: xz.exe %s (started by the program's 检测更新)\n",
                 ui::kUpdaterArgument.data());
    return 2;
  }
  QApplication application(argc, argv);
  const ui::UpdaterSettings settings =
      ui::ReadUpdaterSettings((QCoreApplication::applicationDirPath() + "/gx.ini").toStdString());
  base::HttpContext http;
  // A short read before the window opens; the program that started us does not wait for it.
  const ui::PublishedVersion published = ui::FetchPublishedVersion(http, settings);

  const QString product = Q(settings.product.empty() ? "青岚群助" : settings.product);
  QString text = QStringLiteral("当前版本：") + Q(settings.version) + "\n" +
                 QStringLiteral("最新版本：") +
                 (published.version.empty() ? QStringLiteral("无法读取") : Q(published.version));
  if (!published.version.empty())
    text += "\n\n" + (published.version == settings.version
                          ? QStringLiteral("您使用的已是最新版本。")
                          : QStringLiteral("请到论坛下载新版本，关闭本程序后替换安装。"));
  QMessageBox box(QMessageBox::Information, product + QStringLiteral(" 在线更新"), text);
  box.setObjectName("UpdaterWindow");
  // The version is what the forum's page says: shown as written, never as markup.
  box.setTextFormat(Qt::PlainText);
  QPushButton* forum = nullptr;
  if (published.forum_root)
    forum = box.addButton(QStringLiteral("打开论坛"), QMessageBox::AcceptRole);
  box.addButton(QStringLiteral("关闭"), QMessageBox::RejectRole);
  box.exec();
  if (forum != nullptr && box.clickedButton() == forum)
    QDesktopServices::openUrl(QUrl::fromEncoded(QByteArray::fromStdString(*published.forum_root)));
  return 0;
}
