#include "ui/chinese_translation.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTranslator>

namespace {

// Qt's own texts as the program shows them once it has started: in Chinese, in Qt's own file
// dialog. Put back afterwards, for the tests that run after this one in the same process.
class ChineseTranslationTest : public ::testing::Test {
 protected:
  ~ChineseTranslationTest() override {
    if (translator_ != nullptr) {
      QCoreApplication::removeTranslator(translator_);
      delete translator_;
    }
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, false);
    QLocale::setDefault(QLocale::c());
  }
  QTranslator* translator_ = nullptr;
};

TEST_F(ChineseTranslationTest, StandardDialogsSpeakChinese) {
  translator_ = ui::InstallChineseTranslation(*QCoreApplication::instance());
  ASSERT_NE(translator_, nullptr) << "Qt's Chinese translation (qt6-translations-l10n) is missing";

  // An input box's buttons, as the remark change and the group rename show them.
  QInputDialog input;
  input.setLabelText(QStringLiteral("输入新群名字"));
  input.show();
  QStringList buttons;
  for (QPushButton* button : input.findChildren<QPushButton*>()) buttons << button->text();
  EXPECT_TRUE(buttons.filter(QStringLiteral("确定")).size() == 1 &&
              buttons.filter(QStringLiteral("取消")).size() == 1)
      << buttons.join(QLatin1Char('|')).toStdString();

  // A save dialog, as the exports show it: Qt's own, labelled in Chinese.
  QFileDialog files;
  files.setAcceptMode(QFileDialog::AcceptSave);
  files.show();
  EXPECT_NE(files.findChild<QWidget*>(QStringLiteral("fileNameEdit")), nullptr)
      << "Qt's own dialog, not the desktop's";
  QStringList labels;
  for (QLabel* label : files.findChildren<QLabel*>()) labels << label->text();
  EXPECT_TRUE(labels.contains(QStringLiteral("查找范围：")))
      << labels.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(labels.filter(QStringLiteral("文件名称")).size(), 1)
      << labels.join(QLatin1Char('|')).toStdString();
}

}  // namespace
