/*
 * Checks the transfer-reply, transfer-add-group and fixed-command rule dialogs: what their combo
 * boxes switch, which rows their buttons create, how the group search fills the picker, and that
 * the emoji picker appends to both transfer text boxes. Each test opens a filled dialog through
 * the rule-window fixture, sets controls by object name, presses buttons with Press and compares
 * whole tables through CellsOf.
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include "rule_window_fixture.h"
#include "rules/rule_loaders.h"
#include "ui/core/emoji_page.h"
#include "ui/emoji_picker_window.h"

namespace {

using rules::RuleFamilyId;
using ui_test::PumpUntil;
using Cells = std::vector<std::string>;

class TransferRuleDialogsTest : public ui_test::RuleWindowFixture {
 protected:
  static void Press(QWidget* dialog, const char* button) {
    Child<QPushButton>(dialog, button)->click();
  }
  static std::vector<Cells> CellsOf(const base::Table& table) {
    // Copies each row's cells in table order, so whole tables can be compared.
    std::vector<Cells> cells;
    for (const base::Row& row : table.GetAllRows()) cells.push_back(row.cells);
    return cells;
  }
};

TEST_F(TransferRuleDialogsTest, TransferReplyBoxAndRows) {
  ui::RuleDialog* dialog = OpenFilled(RuleFamilyId::kTransferAnswer);
  auto* reply = Child<QPlainTextEdit>(dialog, "编辑框3");
  EXPECT_TRUE(reply->toPlainText().startsWith(QStringLiteral("转帐金额：取值范围")));

  // Choosing image replies makes the box read-only and fills it with a prompt; creating a rule now
  // still adds a row, the first one expected below.
  Choose(dialog, "组合框1", 1);  // 回复图片
  EXPECT_TRUE(reply->isReadOnly());
  EXPECT_EQ(reply->toPlainText(), QStringLiteral("请选择图片保存的文件夹"));
  Child<QLineEdit>(dialog, "编辑框1")->setText("0.5");
  Child<QLineEdit>(dialog, "编辑框2")->setText("2");
  Press(dialog, "超级按钮_创建规则");
  // The create button stays enabled after creating a rule.
  EXPECT_TRUE(Child<QPushButton>(dialog, "超级按钮_创建规则")->isEnabled());

  // Set before the choose-file button is pressed, which then puts this path into the box.
  picked_file_ = "/home/me/图片/谢谢.jpg";
  Press(dialog, "超级按钮_t选择文件");
  EXPECT_EQ(reply->toPlainText(), picked_file_);
  Press(dialog, "超级按钮_创建规则");

  Choose(dialog, "组合框1", 0);  // 回复文本: editable and empty
  EXPECT_FALSE(reply->isReadOnly());
  EXPECT_EQ(reply->toPlainText(), "");
  // The 粘贴 button pastes the clipboard text into the box.
  QGuiApplication::clipboard()->setText("谢谢\n老板");
  Press(dialog, "超级按钮_清空1");  // 粘贴
  EXPECT_EQ(reply->toPlainText(), QStringLiteral("谢谢\n老板"));
  Choose(dialog, "组合框2", 1);
  Press(dialog, "超级按钮_创建规则");

  // The range column joins the two bounds as 0.5 - 2, and the text rule's line break becomes
  // "<br/> " with a blank after it.
  EXPECT_EQ(CellsOf(dialog->List()),
            (std::vector<Cells>{{"1", "0.5 - 2", "图片", "固定", "请选择图片保存的文件夹"},
                                {"2", "0.5 - 2", "图片", "固定", "/home/me/图片/谢谢.jpg"},
                                {"3", "0.5 - 2", "文本", "随机", "谢谢<br/> 老板"}}));
  Press(dialog, "超级按钮_清空");
  EXPECT_EQ(reply->toPlainText(), "");

  // Waits until the view's model shows all three rows before selecting by index.
  ASSERT_TRUE(PumpUntil([&] { return dialog->ListView()->model()->rowCount() == 3; }));
  dialog->ListView()->setCurrentIndex(dialog->ListView()->model()->index(1, 1));
  Press(dialog, "超级按钮_删除选中");
  // Row numbers are not rewritten: after the second row is deleted, index 1 holds the row numbered
  // 3.
  EXPECT_EQ(dialog->List().GetCell(1, 0), "3");
}

TEST_F(TransferRuleDialogsTest, InviteSearchFillsThePickerOnceAndOnlyWhileSignedIn) {
  // A second group named like the second one, and the first one listed twice.
  app_->tables.超级列表框_群列表.AppendRow({"4", "测试群", "8", "@@g7h8", "1004"});
  app_->tables.超级列表框_群列表.AppendRow({"1", "青岚交流群", "100", "@@a1b2", "1001"});
  ui::RuleDialog* dialog = OpenFilled(RuleFamilyId::kTransferAddGroup);
  base::Table& picker = *dialog->Picker();
  Choose(dialog, "组合框1", 1);  // 搜群名
  Child<QLineEdit>(dialog, "编辑框1")->setText("测试群");

  Press(dialog, "超级按钮1");  // signed out: no search
  QTest::qWait(50);
  EXPECT_EQ(picker.RowCount(), 0);
  Press(dialog, "超级按钮_创建规则");  // an empty picker adds nothing, and says nothing
  EXPECT_EQ(dialog->List().RowCount(), 0);

  app_->state.WxSignedIn = 1;
  Press(dialog, "超级按钮1");
  // Signed in, a name search finds both groups named 测试群: the one already in the list, with an
  // empty last cell, and the one appended above.
  ASSERT_TRUE(PumpUntil([&] { return picker.RowCount() == 2; }));
  EXPECT_EQ(CellsOf(picker), (std::vector<Cells>{{"2", "测试群", "50", "@@c3d4", ""},
                                                 {"4", "测试群", "8", "@@g7h8", "1004"}}));
  // The first hit ends up selected.
  ASSERT_TRUE(PumpUntil([&] { return ui::SelectedTableRow(dialog->PickerView()) == 0; }));

  Choose(dialog, "组合框1", 0);  // 搜序号: the group listed twice comes once
  Child<QLineEdit>(dialog, "编辑框1")->setText("1");
  Press(dialog, "超级按钮1");
  // Waits for the new result, then a short pause shows that the duplicate row for the group
  // numbered 1 was not added.
  ASSERT_TRUE(PumpUntil([&] { return picker.GetCell(0, 3) == "@@a1b2"; }));
  QTest::qWait(50);
  EXPECT_EQ(picker.RowCount(), 1);

  Child<QPlainTextEdit>(dialog, "编辑框4")->setPlainText("欢迎");
  Press(dialog, "超级按钮_创建规则");  // 选中群
  // The range cell reads 0.01 - 1, since the range boxes were never set in this dialog.
  EXPECT_EQ(CellsOf(dialog->List()),
            (std::vector<Cells>{{"1", "0.01 - 1", "青岚交流群", "欢迎", "@@a1b2", "1001"}}));

  // A search still running when the dialog closes delivers to nobody.
  Press(dialog, "超级按钮1");
  ASSERT_TRUE(CloseWithCross(dialog));
  QTest::qWait(50);
  // Only the rule created before the close is in the add-group table.
  EXPECT_EQ(app_->tables.超级列表框_转帐_加群规则.RowCount(), 1);
}

TEST_F(TransferRuleDialogsTest, ChatCommandTypeSwitchesTargetsAndMainPage) {
  std::vector<std::string> shown_pages;
  // Records each main page that the dialog asks to show.
  context_.show_main_page = [&](const std::string& page) { shown_pages.push_back(page); };
  ui::RuleDialog* dialog = OpenFilled(RuleFamilyId::kFixedApi);
  auto* targets = Child<QComboBox>(dialog, "组合框2");
  EXPECT_EQ(targets->itemText(0), QStringLiteral("所有的好友"));

  // With the third target selected, switching the type to 群组 rebuilds three target items and
  // selects 所有的群.
  Choose(dialog, "组合框2", 2);
  Choose(dialog, "组合框1", 1);  // 群组
  EXPECT_EQ(targets->count(), 3);
  EXPECT_EQ(targets->currentText(), QStringLiteral("所有的群"));
  // 超级按钮3 adds one row for each group, and the row added last is selected.
  Press(dialog, "超级按钮3");
  EXPECT_EQ(CellsOf(dialog->List()),
            (std::vector<Cells>{{"1", "群组", "青岚交流群", "@@a1b2", "1001"},
                                {"2", "群组", "测试群", "@@c3d4", ""},
                                {"3", "群组", "type", "@@e5f6", "1003"}}));
  EXPECT_EQ(ui::SelectedTableRow(dialog->ListView()), 2);

  Choose(dialog, "组合框2", 2);
  Choose(dialog, "组合框1", 0);  // 好友: the friend items again, from the first
  EXPECT_EQ(targets->currentText(), QStringLiteral("所有的好友"));
  // Each type switch asked for its matching main page, the group page first.
  EXPECT_EQ(shown_pages, (std::vector<std::string>{std::string(ui::kMainGroupPage),
                                                   std::string(ui::kMainFriendListPage)}));
}

TEST_F(TransferRuleDialogsTest, EmojiPickerAppendsToBothTransferBoxes) {
  // Writes the emoji page that the picker reads.
  ASSERT_TRUE(ui::WriteEmojiPageIfMissing(app_->paths, ""));
  std::vector<QPlainTextEdit*> boxes;
  for (auto [family, box] : {std::pair{RuleFamilyId::kTransferAnswer, "编辑框3"},
                             std::pair{RuleFamilyId::kTransferAddGroup, "编辑框4"}}) {
    ui::RuleDialog* dialog = OpenFilled(family);
    boxes.push_back(Child<QPlainTextEdit>(dialog, box));
    boxes.back()->setPlainText("好");
    // Both dialogs press insert-emoji, and afterwards a single picker window is found open.
    Press(dialog, "超级按钮_插入表情");
  }
  ui::EmojiPickerWindow* picker = ui::EmojiPickerWindow::FindOpen();
  ASSERT_NE(picker, nullptr);
  const ui::EmojiArea area = picker->View()->Page().areas.at(0);
  QPointer<ui::EmojiPickerWindow> alive = picker;
  // A click a few pixels inside the first area, offset by the sheet origin, picks that emoji and
  // closes the picker; both boxes then end with its link.
  QTest::mouseClick(picker->View(), Qt::LeftButton, {},
                    ui::EmojiSheetView::kSheetOrigin + QPoint(area.left + 3, area.top + 3));
  ASSERT_TRUE(PumpUntil([&] { return alive.isNull(); }));
  for (QPlainTextEdit* box : boxes)
    EXPECT_EQ(box->toPlainText(), QStringLiteral("好") + QString::fromStdString(area.link));
}

}  // namespace
