/*
 * Checks the group-guard rule dialogs of the flood, member-lock and name-lock families by driving
 * their widgets. The fixture hands a recording rule engine to the shared context; each test opens
 * a filled dialog, finds children by object name, and changes or clicks them. Refusals are checked
 * by pumping the event loop until a QMessageBox child appears, then accepting it. The name-lock
 * tests hold the rule file's path lock to pause the worker save. They then check that the dialog
 * stays hidden and registered until the write ends, and that a failed write shows it again with
 * its rows.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <mutex>

#include "rule_window_fixture.h"
#include "support/recording_rule_engine.h"

namespace {

using rules::RuleFamilyId;
using ui_test::PumpUntil;

class GroupGuardDialogsTest : public ui_test::RuleWindowFixture {
 protected:
  // The engine is set before any dialog is opened, because dialogs are opened with context_ and
  // take the engine from it.
  GroupGuardDialogsTest() { context_.rule_engine = &engine_; }
  // A save still running holds the engine, which goes before the fixture's own teardown.
  ~GroupGuardDialogsTest() override { app_->threads.StopAll(std::chrono::seconds(10)); }

  // Tries QLabel, then QLineEdit, then QPlainTextEdit, and the first match wins. When no widget
  // has the name, a non-fatal failure naming it is recorded and an empty string returned, so the
  // test still runs to its end.
  static QString Text(QWidget* dialog, const char* name) {
    if (auto* label = dialog->findChild<QLabel*>(QString::fromUtf8(name))) return label->text();
    if (auto* line = dialog->findChild<QLineEdit*>(QString::fromUtf8(name))) return line->text();
    if (auto* edit = dialog->findChild<QPlainTextEdit*>(QString::fromUtf8(name)))
      return edit->toPlainText();
    ADD_FAILURE() << name;
    return {};
  }
  std::string FileText(const std::string& name) const {
    // An unreadable file gives "<missing>" rather than an empty string, so a find() for expected
    // contents fails instead of going unnoticed.
    return base::ReadFileBytes(RuleFile(name)).value_or("<missing>");
  }

  // Destroyed only after the destructor body has run, so StopAll still finds the engine alive
  // while it waits for savers.
  testing_support::RecordingRuleEngine engine_;
};

TEST_F(GroupGuardDialogsTest, FloodKindSwitchesTheUnitLabels) {
  ui::RuleDialog* dialog = OpenFilled(RuleFamilyId::kGroupHarass);
  // The first box shows 1 and cannot be edited; only the count box below it takes input.
  EXPECT_EQ(Text(dialog, "编辑框1"), "1");
  EXPECT_TRUE(Child<QLineEdit>(dialog, "编辑框1")->isReadOnly());
  EXPECT_EQ(Text(dialog, "编辑框2"), "30");
  // Kind 1 and kind 0 each give their own pair of unit labels, and switching back restores the
  // first pair.
  Choose(dialog, "组合框_类型", 1);
  EXPECT_EQ(Text(dialog, "标签2"), QStringLiteral(" 条/发送"));
  EXPECT_EQ(Text(dialog, "标签3"), QStringLiteral(" 行"));
  Choose(dialog, "组合框_类型", 0);
  EXPECT_EQ(Text(dialog, "标签2"), QStringLiteral(" 秒/发送"));
  EXPECT_EQ(Text(dialog, "标签3"), QStringLiteral(" 条"));
}

TEST_F(GroupGuardDialogsTest, MemberLockDefaultsAndLockType) {
  ui::RuleDialog* dialog = OpenFilled(RuleFamilyId::kMemberLock);
  EXPECT_EQ(Child<QComboBox>(dialog, "组合框4")->currentText(), QStringLiteral("移出被邀人"));
  EXPECT_EQ(Child<QComboBox>(dialog, "组合框3")->currentText(), QStringLiteral("群内提示"));
  auto* range = Child<QLineEdit>(dialog, "编辑框1");
  EXPECT_EQ(range->text(), QStringLiteral("我"));
  EXPECT_TRUE(range->isReadOnly());

  Choose(dialog, "组合框2", 1);  // 锁定成员数
  EXPECT_FALSE(range->isReadOnly());
  EXPECT_EQ(range->text(), "");
  ASSERT_NE(range->validator(), nullptr);
  // The 'x' makes the text invalid outright, not merely incomplete, so the validator refuses the
  // keystroke.
  QString typed = "5x0";
  int at = 0;
  EXPECT_EQ(range->validator()->validate(typed, at), QValidator::Invalid);

  // Going back to kind 0 restores the fixed text and drops the validator again, so no stale check
  // stays on the read-only box.
  Choose(dialog, "组合框2", 0);
  EXPECT_TRUE(range->isReadOnly());
  EXPECT_EQ(range->text(), QStringLiteral("我"));
  EXPECT_EQ(range->validator(), nullptr);
}

// A count left empty is refused and said, not stored to be read as 0 (every message a flood).
TEST_F(GroupGuardDialogsTest, FloodCountThatIsNoNumberIsRefusedAndSaid) {
  ui::RuleDialog* dialog = OpenFilled(RuleFamilyId::kGroupHarass);
  Child<QLineEdit>(dialog, "编辑框2")->clear();
  Child<QPushButton>(dialog, "超级按钮_创建规则")->click();
  QMessageBox* message = nullptr;
  // The message box does not exist straight after the click. The loop is pumped until the dialog
  // owns one, and the ASSERT stops the test if none comes, because message is used afterwards.
  ASSERT_TRUE(PumpUntil([&] { return (message = dialog->findChild<QMessageBox*>()) != nullptr; }));
  EXPECT_EQ(message->text(), QStringLiteral("出现数量请填写数字"));
  EXPECT_EQ(dialog->List().RowCount(), 0);
  // Closing the box keeps it from staying open into the next step or into teardown.
  message->accept();
}

// The name box starts empty; a rule without a name would rename its group to nothing: the
// dialog says so and adds nothing until a name is typed.
TEST_F(GroupGuardDialogsTest, NameLockRefusesARuleWithoutAName) {
  app_->state.WxSignedIn = 1;
  ui::RuleDialog* dialog = OpenFilled(RuleFamilyId::kGroupLock);
  EXPECT_EQ(Text(dialog, "编辑框1"), "");
  Child<QPushButton>(dialog, "超级按钮3")->click();
  QMessageBox* message = nullptr;
  ASSERT_TRUE(PumpUntil([&] { return (message = dialog->findChild<QMessageBox*>()) != nullptr; }));
  EXPECT_EQ(message->text(), QStringLiteral("锁定的群名称不能为空！"));
  EXPECT_EQ(dialog->List().RowCount(), 0);
  message->accept();

  // Once a name is typed, the same button adds exactly one row carrying that name in the title
  // column.
  Child<QLineEdit>(dialog, "编辑框1")->setText(QStringLiteral("青岚交流群"));
  Child<QPushButton>(dialog, "超级按钮3")->click();
  EXPECT_EQ(dialog->List().RowCount(), 1);
  EXPECT_EQ(dialog->List().GetCell(0, base::group_lock_rule::kTitle), "青岚交流群");
}

TEST_F(GroupGuardDialogsTest, NameLockClickLoadsTheRuleTexts) {
  CopyGolden("GroupLock.ini");
  ui::RuleDialog* dialog = OpenFilled(RuleFamilyId::kGroupLock);
  QTreeView* view = dialog->ListView();
  // Clicking the centre of row 0, column 1 selects the golden file's first rule, which fills both
  // edit boxes.
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                    view->visualRect(view->model()->index(0, 1)).center());
  EXPECT_EQ(Text(dialog, "编辑框1"), QStringLiteral("青岚交流群"));
  EXPECT_EQ(Text(dialog, "编辑框2"), QStringLiteral("{name}请勿修改群名"));
}

// The name lock saves on a worker: until the file is written the dialog stays, hidden, as the
// family's open dialog, so that no second one reads the old file meanwhile.
TEST_F(GroupGuardDialogsTest, NameLockWaitsHiddenUntilTheFileIsWritten) {
  CopyGolden("GroupLock.ini");
  ui::RuleDialog* dialog = OpenFilled(RuleFamilyId::kGroupLock);
  // Removing a row makes the list differ from the file, so closing has something to save. The
  // check below finds total=1, one row fewer than the golden file.
  dialog->List().DeleteRow(0);
  QPointer<ui::RuleDialog> alive = dialog;
  {
    // Every writer of the file takes its lock, so holding it holds the save.
    std::lock_guard hold(base::LockForPath(RuleFile("GroupLock.ini")));
    dialog->CloseButton()->click();
    // Gives the close time to run while the worker is blocked on the held lock.
    QTest::qWait(50);
    ASSERT_FALSE(alive.isNull());
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(dialog->IsSaving());
    // Asking for the family again returns the same hidden, saving dialog instead of building a
    // second one from the old file.
    EXPECT_EQ(ui::RuleDialog::Open(context_, RuleFamilyId::kGroupLock), dialog);
    EXPECT_FALSE(dialog->isVisible());
  }
  // Leaving the block frees the lock, so the save completes and the dialog deletes itself.
  ASSERT_TRUE(PumpUntil([&] { return alive.isNull(); }));
  EXPECT_NE(FileText("GroupLock.ini").find("total=1\r\n"), std::string::npos);
  // After the save, the main window's name-lock table is reloaded and shows the single remaining
  // row.
  EXPECT_TRUE(PumpUntil([&] { return app_->tables.超级列表框_群组_锁定群名规则.RowCount() == 1; }));
}

TEST_F(GroupGuardDialogsTest, NameLockFailedSaveShowsTheDialogAgain) {
  // A directory now sits at the rule file's own path, so writing the file there fails.
  std::filesystem::create_directories(RuleFile("GroupLock.ini") / "blocked");
  ui::RuleDialog* dialog = OpenFilled(RuleFamilyId::kGroupLock);
  dialog->List().AppendRow({"1", "甲", "乙", "只恢复群名", "否", "", "", ""}, 1);
  dialog->CloseButton()->click();
  QMessageBox* message = nullptr;
  ASSERT_TRUE(PumpUntil([&] { return (message = dialog->findChild<QMessageBox*>()) != nullptr; }));
  // On failure the dialog comes back visible and no longer saving, and keeps its row, so nothing
  // the user entered is lost.
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_FALSE(dialog->IsSaving());
  EXPECT_EQ(dialog->List().RowCount(), 1);
  message->accept();
}

}  // namespace
