/*
 * Drives each family's rule dialog the way a user would. A dialog opens on a copied golden file,
 * fills its list and, on "×" or a window-manager close, writes the file and refills the app's rule
 * table. The fixture adds a recording rule engine to the dialog context, and its helpers find
 * combos, buttons and text boxes by object name. The tests cover every family's round trip, a
 * program rename while a window is open, empty lists, closing during a fill, a failed save, one
 * dialog per family, and the target, reply-type, menu and request options. Most tests first call
 * OpenFilled, so the view shows every list row before they act.
 */
#include "ui/rule_dialog.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <cstring>
#include <mutex>

#include "rule_window_fixture.h"
#include "rules/group_rename.h"
#include "rules/rule_file.h"
#include "rules/rule_loaders.h"
#include "support/recording_rule_engine.h"

namespace {

using rules::RuleFamilyId;
using ui_test::PumpUntil;
using Cells = std::vector<std::string>;

// Each test builds a fresh fixture, so the program folder, the tables and any open dialogs start
// over and nothing carries between tests.
class RuleDialogTest : public ui_test::RuleWindowFixture {
 protected:
  // The dialog sends its engine work to engine_, so a test can check afterwards that
  // engine_.Calls() stayed empty, meaning the name lock sent nothing.
  RuleDialogTest() { context_.rule_engine = &engine_; }
  // A save still running holds the engine, which goes before the fixture's own teardown.
  ~RuleDialogTest() override { app_->threads.StopAll(std::chrono::seconds(10)); }

  // QComboBox::setCurrentIndex does not emit activated, which Qt emits only for a user's choice,
  // so the signal is raised by hand to make the dialog react.
  static void Choose(QWidget* dialog, const char* combo_name, int index) {
    auto* combo = Child<QComboBox>(dialog, combo_name);
    combo->setCurrentIndex(index);
    emit combo->activated(index);
  }
  // Child reports a missing object name as a test failure that names it.
  static void Click(QWidget* dialog, const char* button) {
    Child<QPushButton>(dialog, button)->click();
  }
  // The same object name is looked up as a QLineEdit and as a QPlainTextEdit, so one helper serves
  // either kind of box; a name matching neither changes nothing.
  static void SetText(QWidget* dialog, const char* box, const QString& text) {
    if (auto* line = dialog->findChild<QLineEdit*>(QString::fromUtf8(box))) line->setText(text);
    if (auto* edit = dialog->findChild<QPlainTextEdit*>(QString::fromUtf8(box)))
      edit->setPlainText(text);
  }
  // Selects the row as the user sees it, once the view shows every row of the list.
  static void SelectListRow(ui::RuleDialog* dialog, int row) {
    // The view's model follows the list table on the window thread, so a view row is the same list
    // row only once both counts match; column 1 of that row is then made current.
    ASSERT_TRUE(PumpUntil(
        [&] { return dialog->ListView()->model()->rowCount() == dialog->List().RowCount(); }));
    dialog->ListView()->setCurrentIndex(dialog->ListView()->model()->index(row, 1));
  }
  // "<missing>" lets a comparison fail with a readable value when the file is absent or
  // unreadable, instead of throwing on an empty optional.
  std::string FileText(const std::string& name) const {
    return base::ReadFileBytes(RuleFile(name)).value_or("<missing>");
  }

  // Records each call the dialogs make to the rule engine, for the empty-calls checks.
  testing_support::RecordingRuleEngine engine_;
};

// Every family's dialog as it opens on the family's golden file: its window, the label that
// titles it, its list menu ("" for none) and how many rules the file holds. A save writes the file
// as it was, but for a line the profile reading would change (the hour " 24"), which is quoted.
struct DialogCase {
  // The key FindDialogCase searches on; at most one row per family is expected.
  RuleFamilyId family;
  // The dialog's objectName.
  const char* window;
  // Object name of the QLabel whose text must equal title.
  const char* title_label;
  const char* title;
  // An empty string means the dialog has no child named 菜单, which MenuItems also returns as "".
  const char* menu;  // the items joined by "|"
  // Rows the list holds after filling from the golden file; also the rule table's row count after
  // the save.
  int rules;
  // Left empty, the saved file must equal the golden file byte for byte.
  const char* line_read = "";  // a line of the golden file, and how the save writes it
  const char* line_written = "";
};

// Only the two timed-send families use this pair: the test finds this line in the golden text and
// swaps in the quoted form before comparing.
constexpr const char* kHourZeroLine = "hour1= 24\r\n";
constexpr const char* kHourZeroQuoted = "hour1=\" 24\"\r\n";

// One row per family that has a dialog; order does not matter because lookups go by family id, and
// a family with no row must get no dialog at all.
const DialogCase kDialogs[] = {
    {RuleFamilyId::kGroupAnswer, "GroupAutoReplyRulesWindow", "标签1", "群自动回复",
     "删除选中|全部清空", 3},
    {RuleFamilyId::kGroupTime, "GroupTimedSendRulesWindow", "标签4", "群列表-定时发送",
     "删除选中|全部消空", 2, kHourZeroLine, kHourZeroQuoted},
    {RuleFamilyId::kGroupHarass, "GroupFloodGuardRulesWindow", "标签1", "炸群保护",
     "删除选中|全部清空", 2},
    {RuleFamilyId::kGroupAdvertisement, "GroupAdFilterRulesWindow", "标签1", "群列表广告过虑",
     "删除选中|全部清空", 2},
    {RuleFamilyId::kGroupLock, "GroupNameLockRulesWindow", "标签2", "群消息筛选",
     "删除选中|全部清空", 2},
    {RuleFamilyId::kMemberLock, "MemberLockRulesWindow", "标签2", "锁定成员", "删除选中|全部清空",
     2},
    {RuleFamilyId::kFriendAnswer, "FriendAutoReplyRulesWindow", "标签1", "好友自动回复 - 创建规则",
     "删除选中|全部清空", 2},
    {RuleFamilyId::kFriendTime, "FriendTimedSendRulesWindow", "标签4", "好友-定时发送创建规则",
     "删除选中|全部清空", 2, kHourZeroLine, kHourZeroQuoted},
    {RuleFamilyId::kVerification, "FriendRequestRulesWindow", "标签2", "好友验证-自动处理",
     "删除选中|全部清空", 2},
    {RuleFamilyId::kTransferAnswer, "TransferAutoReplyRulesWindow", "标签4", "转帐自动回复", "", 2},
    {RuleFamilyId::kTransferAddGroup, "TransferInviteRulesWindow", "标签4", "转帐邀请加群", "", 2},
    {RuleFamilyId::kFixedApi, "FixedApiRulesWindow", "标签2", "固定接口", "删除选中|全部清空", 3},
};

// Linear search; nullptr tells the main test that the family should have no dialog.
const DialogCase* FindDialogCase(RuleFamilyId family) {
  for (const DialogCase& c : kDialogs) {
    if (c.family == family) return &c;
  }
  return nullptr;
}

// Joins the action texts of the 菜单 child in order, for example "删除选中|全部清空"; with no such child the
// result is "", matching the empty menu field of the transfer families.
QString MenuItems(QWidget* dialog) {
  QStringList items;
  if (auto* menu = dialog->findChild<QMenu*>(QStringLiteral("菜单"))) {
    for (const QAction* action : menu->actions()) items << action->text();
  }
  return items.join('|');
}

// Walks the catalogue, so a family that gains a dialog without a row here fails. The golden
// files name groups whose names equal their locked names, so the name lock sends nothing.
TEST_F(RuleDialogTest, EveryDialogRewritesItsFileAsItWasAndRefillsTheRuleTable) {
  for (const rules::RuleFamily& family : rules::AllRuleFamilies()) {
    const std::string file(family.file_name);
    SCOPED_TRACE(file);
    const DialogCase* c = FindDialogCase(family.id);
    if (c == nullptr) {
      // A family left out of kDialogs must make Open return nullptr, so a new dialog without a row
      // fails here.
      EXPECT_EQ(ui::RuleDialog::Open(context_, family.id), nullptr) << "no row in kDialogs";
      continue;
    }
    // Copied before opening, so the fill reads the golden rules rather than an absent file.
    CopyGolden(file);
    ui::RuleDialog* dialog = OpenFilled(family.id);
    EXPECT_EQ(dialog->objectName(), QString::fromUtf8(c->window));
    EXPECT_EQ(Child<QLabel>(dialog, c->title_label)->text(), QString::fromUtf8(c->title));
    EXPECT_EQ(MenuItems(dialog), QString::fromUtf8(c->menu));
    // The list's rows are kept before "×" destroys the dialog; they are the reference for the rule
    // table refilled after the save.
    const std::vector<base::Row> rules = dialog->List().GetAllRows();
    ASSERT_EQ(rules.size(), static_cast<std::size_t>(c->rules));

    ASSERT_TRUE(CloseWithCross(dialog));
    std::string expected = base::ReadFileBytes(GoldenPath(file)).value();
    // Only the time families set line_read; find locates its first occurrence in the golden text,
    // and that is the one replaced, for example " 24" becoming "\" 24\"".
    if (*c->line_read != '\0') {
      const std::size_t at = expected.find(c->line_read);
      ASSERT_NE(at, std::string::npos);
      expected.replace(at, std::strlen(c->line_read), c->line_written);
    }
    EXPECT_EQ(FileText(file), expected);
    // A member pointer: family.table names which of app_->tables holds this family's rules.
    base::Table& rule_table = app_->tables.*family.table;
    // The rule table is refilled after the save rather than inside it, so the test pumps events
    // until the count arrives.
    ASSERT_TRUE(PumpUntil([&] { return rule_table.RowCount() == c->rules; }));
    for (std::size_t i = 0; i < rules.size(); ++i) {
      const base::Row row = *rule_table.GetRow(static_cast<int>(i));
      EXPECT_EQ(row.check, rules[i].check) << i;
      // Only the leading cells are compared, as many as the list row has, so any further columns
      // of the rule table are not checked.
      EXPECT_EQ(Cells(row.cells.begin(), row.cells.begin() + rules[i].cells.size()), rules[i].cells)
          << i;
    }
  }
  EXPECT_TRUE(engine_.Calls().empty());
}

// A window of a group family open while the program renamed a group keeps the rename when it
// saves at "×", instead of writing the old names back over the renamed file.
TEST_F(RuleDialogTest, AWindowOpenDuringAProgramRenameKeepsTheRename) {
  // The fixture's row 0 is 青岚交流群 with id @@a1b2, which the golden group files name.
  base::Table& groups = app_->tables.超级列表框_群列表;
  for (const RuleFamilyId id : rules::GroupRenameFamilies()) {
    const rules::RuleFamily& family = rules::GetRuleFamily(id);
    const std::string file(family.file_name);
    SCOPED_TRACE(file);
    CopyGolden(file);
    // Each pass renames row 0 to 青岚新群, so its old name is put back first for the next family's
    // file to match.
    groups.SetCell(0, base::group_list::kName, "青岚交流群");
    ui::RuleDialog* dialog = OpenFilled(id);
    // What a rename confirmed by the service does to the files, then to the group list.
    rules::RenameGroupInRuleFiles(*app_, "@@a1b2", "青岚新群");
    groups.SetCell(0, base::group_list::kName, "青岚新群");
    // Confirms that the rename reached the file in the family's name column before the dialog
    // saves over it.
    const std::vector<rules::RuleRow> renamed = rules::ReadRuleFile(family, RuleFile(file));
    ASSERT_FALSE(renamed.empty());
    ASSERT_EQ(renamed[0].cells[static_cast<std::size_t>(family.name_column)], "青岚新群");

    // The save at "×" must leave the file exactly as the rename left it, with the same cells and
    // checks in every row.
    ASSERT_TRUE(CloseWithCross(dialog));
    const std::vector<rules::RuleRow> saved = rules::ReadRuleFile(family, RuleFile(file));
    ASSERT_EQ(saved.size(), renamed.size());
    for (std::size_t i = 0; i < saved.size(); ++i) {
      EXPECT_EQ(saved[i].cells, renamed[i].cells) << i;
      EXPECT_EQ(saved[i].check, renamed[i].check) << i;
    }
  }
  EXPECT_TRUE(engine_.Calls().empty()) << "the name lock renamed nothing more";
}

// No golden file is copied, so each family opens on a file that does not exist.
TEST_F(RuleDialogTest, ClosingAnEmptyListWritesNoRulesAndEmptiesTheRuleTable) {
  for (const DialogCase& c : kDialogs) {
    const rules::RuleFamily& family = rules::GetRuleFamily(c.family);
    const std::string file(family.file_name);
    SCOPED_TRACE(file);
    base::Table& rule_table = app_->tables.*family.table;
    // A stale row in the rule table, so the refill to zero rows is observable.
    rule_table.AppendRow({"1", "旧规则"}, 1);
    ui::RuleDialog* dialog = OpenFilled(c.family);
    EXPECT_EQ(dialog->List().RowCount(), 0);
    ASSERT_TRUE(CloseWithCross(dialog));
    // An empty list still writes the configure header with total=0 and CRLF line ends.
    EXPECT_EQ(FileText(file), "[configure]\r\ntotal=0\r\n");
    EXPECT_TRUE(PumpUntil([&] { return rule_table.RowCount() == 0; }));
  }
}

TEST_F(RuleDialogTest, CloseWaitsUntilTheFillHasEnded) {
  CopyGolden("GroupAnswer.ini");
  ui::RuleDialog* dialog = nullptr;
  {
    // The loader reads the file under the file's lock, so holding it holds the fill.
    std::lock_guard hold(base::LockForPath(RuleFile("GroupAnswer.ini")));
    // Open returns while the worker is blocked on the held lock, so the fill is still running.
    dialog = ui::RuleDialog::Open(context_, RuleFamilyId::kGroupAnswer);
    ASSERT_TRUE(dialog->IsFilling());
    // "×" stays disabled for as long as the fill runs.
    EXPECT_FALSE(dialog->CloseButton()->isEnabled());
    dialog->close();  // the window manager's close runs "×", which waits too
    // 50 ms of event processing gives the close a chance to act; the dialog must still be showing.
    QTest::qWait(50);
    EXPECT_TRUE(dialog->isVisible());
  }
  // The lock_guard released the file lock at the end of the block, so the fill can now finish.
  ASSERT_TRUE(PumpUntil([&] { return !dialog->IsFilling(); }));
  EXPECT_TRUE(dialog->CloseButton()->isEnabled());
  // The three rules of the GroupAnswer golden file.
  EXPECT_EQ(dialog->List().RowCount(), 3);
  ASSERT_TRUE(CloseWithCross(dialog));
  // A save right after the fill writes the golden file back unchanged.
  EXPECT_EQ(FileText("GroupAnswer.ini"), base::ReadFileBytes(GoldenPath("GroupAnswer.ini")).value());
}

// Once the program stops its workers no fill thread starts; a list left empty would empty the
// file at "×".
TEST_F(RuleDialogTest, WithoutAWorkerTheListIsFilledAtOnce) {
  CopyGolden("Verification.ini");
  // With every worker stopped, Open must fill the list on the calling thread before it returns.
  ASSERT_TRUE(app_->threads.StopAll(std::chrono::seconds(5)));
  ui::RuleDialog* dialog = ui::RuleDialog::Open(context_, RuleFamilyId::kVerification);
  EXPECT_FALSE(dialog->IsFilling());
  EXPECT_EQ(dialog->List().RowCount(), 2);
}

TEST_F(RuleDialogTest, WindowManagerCloseSavesLikeTheCross) {
  ui::RuleDialog* dialog = OpenFilled(RuleFamilyId::kVerification);
  // With the request dialog's defaults, this button adds one rule (see
  // RequestDialogDefaultsAndSwitches), so keyword1= appears in the file only if close() went
  // through the save.
  Click(dialog, "超级按钮1");
  // QPointer becomes null once the dialog is deleted, which marks the end of the save and close.
  QPointer<ui::RuleDialog> alive = dialog;
  dialog->close();
  ASSERT_TRUE(PumpUntil([&] { return alive.isNull(); }));
  EXPECT_NE(FileText("Verification.ini").find("keyword1="), std::string::npos);
}

TEST_F(RuleDialogTest, OneDialogPerFamily) {
  ui::RuleDialog* group = OpenFilled(RuleFamilyId::kGroupAnswer);
  // A second Open of an open family returns the same window instead of a new one.
  EXPECT_EQ(ui::RuleDialog::Open(context_, RuleFamilyId::kGroupAnswer), group);
  ui::RuleDialog* friends = OpenFilled(RuleFamilyId::kFriendAnswer);
  EXPECT_NE(friends, group);
  ASSERT_TRUE(CloseWithCross(group));
  // After "×" has destroyed the first window, Open builds a new one and registers it again for
  // FindOpen.
  ui::RuleDialog* again = ui::RuleDialog::Open(context_, RuleFamilyId::kGroupAnswer);
  EXPECT_NE(again, nullptr);
  EXPECT_NE(ui::RuleDialog::FindOpen(RuleFamilyId::kGroupAnswer), nullptr);
}

TEST_F(RuleDialogTest, FailedSaveShowsTheDialogAgainAndLosesNothing) {
  // A folder where the file belongs: the file can be neither read nor replaced.
  std::filesystem::create_directories(RuleFile("GroupAnswer.ini") / "blocked");
  // The path is a folder, so the list opens empty.
  ui::RuleDialog* dialog = OpenFilled(RuleFamilyId::kGroupAnswer);
  SetText(dialog, "编辑框_收到关键字", "价格");
  // With the default target, one rule is added per group in the list, which gives three rows.
  Click(dialog, "超级按钮3");
  ASSERT_EQ(dialog->List().RowCount(), 3);

  // Clicked directly rather than through CloseWithCross, because the dialog must stay open after
  // the failure.
  dialog->CloseButton()->click();
  QMessageBox* message = nullptr;
  // The failure message is a child QMessageBox of the dialog; the loop waits until it exists.
  ASSERT_TRUE(PumpUntil([&] { return (message = dialog->findChild<QMessageBox*>()) != nullptr; }));
  EXPECT_EQ(message->text(), QStringLiteral("规则文件保存失败！"));
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(dialog->List().RowCount(), 3);
  // The failed save leaves the dialog registered as its family's open window.
  EXPECT_EQ(ui::RuleDialog::FindOpen(RuleFamilyId::kGroupAnswer), dialog);

  message->accept();
  // Removing the folder lets the next save replace the path with a real file holding the three
  // rules kept in the list.
  std::filesystem::remove_all(RuleFile("GroupAnswer.ini"));
  ASSERT_TRUE(CloseWithCross(dialog));
  EXPECT_NE(FileText("GroupAnswer.ini").find("total=3\r\n"), std::string::npos);
}

TEST_F(RuleDialogTest, GroupTargetsFromTheGroupList) {
  // The main window's group list, where the user selects and checks groups.
  ui::TableModel groups_model(app_->tables.超级列表框_群列表);
  QTreeView groups_view;
  ui::ConfigureTableView(&groups_view, &groups_model);
  // The dialog asks the context for the selected row id; this lambda answers from the test's view
  // and ignores the table it is passed.
  context_.selected_row = [&](const base::Table&) { return ui::SelectedTableRowId(&groups_view); };
  ui::RuleDialog* dialog = OpenFilled(RuleFamilyId::kGroupAnswer);
  base::Table& list = dialog->List();
  SetText(dialog, "编辑框_收到关键字", "你好");
  // Typed with no-break spaces, Shift+Enter and Enter: stored as typed, each line break "<br/>".
  SetText(dialog, "编辑框_回复的内容",
          QStringLiteral("第一行\u00A0\u00A0价格\u2028第二行\n第三行"));

  Choose(dialog, "组合框1", 0);  // 全部群
  Click(dialog, "超级按钮3");
  ASSERT_EQ(list.RowCount(), 3);
  // The cells hold the number, the group's name, the keyword, the defaults 精准, 文本 and 固定, the
  // reply with each line break stored as "<br/>", the group id and the last group-list column.
  EXPECT_EQ(list.GetRow(0)->cells,
            (Cells{"1", "青岚交流群", "你好", "精准", "文本",
                   "第一行\u00A0\u00A0价格<br/>第二行<br/>第三行", "固定", "@@a1b2", "1001"}));
  // 全部群 adds one rule per group, in group-list order: 青岚交流群, 测试群, type.
  EXPECT_EQ(list.GetCell(1, 1), "测试群");
  EXPECT_EQ(list.GetCell(2, 8), "1003");

  Choose(dialog, "组合框1", 1);  // 选中群
  groups_view.setCurrentIndex(groups_model.index(2, 1));
  // 选中群 takes the group selected in the view, here row 2 (type); the new rule gets the next
  // number, 4.
  Click(dialog, "超级按钮3");
  ASSERT_EQ(list.RowCount(), 4);
  EXPECT_EQ(list.GetCell(3, 1), "type");
  EXPECT_EQ(list.GetCell(3, 0), "4");

  // 修改规则 on two checked groups: the selected rule ends with the second.
  app_->tables.超级列表框_群列表.SetCheck(0, 1);
  app_->tables.超级列表框_群列表.SetCheck(1, 1);
  Choose(dialog, "组合框1", 2);
  SetText(dialog, "编辑框_收到关键字", "改");
  SelectListRow(dialog, 2);
  Click(dialog, "超级按钮1");
  // Modifying rewrites the selected rule in place instead of adding one, so the count stays 4.
  // With two checked groups, row 2 takes the second one (测试群) with keyword 改 and keeps its number
  // 3, while row 1 still holds 你好.
  ASSERT_EQ(list.RowCount(), 4);
  EXPECT_EQ(list.GetCell(2, 1), "测试群");
  EXPECT_EQ(list.GetCell(2, 2), "改");
  EXPECT_EQ(list.GetCell(2, 0), "3");
  EXPECT_EQ(list.GetCell(1, 2), "你好");
}

TEST_F(RuleDialogTest, ReplyBoxHelpTypeAndButtons) {
  ui::RuleDialog* dialog = OpenFilled(RuleFamilyId::kGroupAnswer);
  // The reply box opens holding the help text shown below.
  auto* reply = Child<QPlainTextEdit>(dialog, "编辑框_回复的内容");
  auto* mode = Child<QComboBox>(dialog, "组合框4");
  EXPECT_EQ(reply->toPlainText(),
            QStringLiteral("匹配方式 精准：好友的内容必须和规则关键字完全一样。\n"
                           "匹配方式 模糊：好友的内容含有规则关键字即可。\n"
                           "回复方式 固定：即回复所有输入内容。\n"
                           "回复方式 随机：在输入的内容中随机取出某行内容作为回复。\n"
                           "规则创建完成后，关闭本窗口生效，只对勾选的规则进行监控。"));

  // The match mode is moved off 固定 first, so the switch to 图片 can be seen putting it back.
  Choose(dialog, "组合框4", 1);
  Choose(dialog, "组合框3", 1);  // 图片
  // For 图片 the reply box only takes a picked file: it is read-only and emptied, the mode is forced
  // to 固定 and locked, and the box's Base colour changes.
  EXPECT_TRUE(reply->isReadOnly());
  EXPECT_EQ(reply->toPlainText(), "");
  EXPECT_EQ(mode->currentText(), QStringLiteral("固定"));
  EXPECT_FALSE(mode->isEnabled());
  EXPECT_NE(reply->palette().color(QPalette::Base), QColor(Qt::white));

  // The fixture's pick_file returns picked_file_, standing in for the file dialog's choice.
  picked_file_ = "/home/me/图片/价格表.jpg";
  Click(dialog, "超级按钮_好友_列表_发起聊天6");
  EXPECT_EQ(reply->toPlainText(), picked_file_);
  picked_file_.clear();  // a cancelled file dialog changes nothing
  Click(dialog, "超级按钮_好友_列表_发起聊天6");
  EXPECT_EQ(reply->toPlainText(), QStringLiteral("/home/me/图片/价格表.jpg"));

  Choose(dialog, "组合框3", 0);  // 文本: editable again, the text kept
  EXPECT_FALSE(reply->isReadOnly());
  EXPECT_TRUE(mode->isEnabled());
  EXPECT_EQ(reply->palette().color(QPalette::Base), QColor(Qt::white));
  EXPECT_EQ(reply->toPlainText(), QStringLiteral("/home/me/图片/价格表.jpg"));

  Click(dialog, "超级按钮_选择文件1");  // 清空
  EXPECT_EQ(reply->toPlainText(), "");
}

TEST_F(RuleDialogTest, MissingInputsTakeTheFocus) {
  ui::RuleDialog* dialog = OpenFilled(RuleFamilyId::kFriendAnswer);
  // The window must be active for QApplication::focusWidget to report where the dialog put the
  // focus.
  dialog->activateWindow();
  // With an empty keyword, the click only moves the focus to the keyword box.
  Click(dialog, "超级按钮3");
  EXPECT_EQ(QApplication::focusWidget(), Child<QWidget>(dialog, "编辑框_收到关键字"));
  SetText(dialog, "编辑框_收到关键字", "在吗");
  // The reply box is emptied so that it is the missing input on the next click.
  SetText(dialog, "编辑框_回复的内容", "");
  Click(dialog, "超级按钮3");
  EXPECT_EQ(QApplication::focusWidget(), Child<QWidget>(dialog, "编辑框_回复的内容"));
  // Neither click added a rule.
  EXPECT_EQ(dialog->List().RowCount(), 0);
}

TEST_F(RuleDialogTest, FriendTargets) {
  ui::TableModel friends_model(app_->tables.超级列表框_好友_列表_名单);
  QTreeView friends_view;
  ui::ConfigureTableView(&friends_view, &friends_model);
  context_.selected_row = [&](const base::Table&) { return ui::SelectedTableRowId(&friends_view); };
  ui::RuleDialog* dialog = OpenFilled(RuleFamilyId::kFriendAnswer);
  base::Table& list = dialog->List();
  SetText(dialog, "编辑框_收到关键字", "在吗");

  // The default target 全部好友 adds one rule with empty id cells.
  Click(dialog, "超级按钮3");  // 全部好友
  Choose(dialog, "组合框1", 1);
  // The selected friend is named by column 1 (小明).
  friends_view.setCurrentIndex(friends_model.index(0, 1));
  Click(dialog, "超级按钮3");
  app_->tables.超级列表框_好友_列表_名单.SetCheck(0, 1);
  app_->tables.超级列表框_好友_列表_名单.SetCheck(1, 1);
  Choose(dialog, "组合框1", 2);
  // Checked friends are named by their remark name, column 2 of the shown list: 明哥 for @f1, and ""
  // for @f2, whose remark is empty.
  Click(dialog, "超级按钮3");

  ASSERT_EQ(list.RowCount(), 4);
  const std::vector<Cells> targets = {{"全部好友", "", ""}, {"小明", "@f1", "2001"},
                                      {"明哥", "@f1", "2001"}, {"", "@f2", "2002"}};
  for (int row = 0; row < 4; ++row) {
    const Cells cells = list.GetRow(row)->cells;
    // Cells 1, 7 and 8 are the target's name, id and number.
    EXPECT_EQ((Cells{cells[1], cells[7], cells[8]}), targets[static_cast<std::size_t>(row)]) << row;
  }
}

TEST_F(RuleDialogTest, FriendDialogPassesACheckToTheSameRuleAfterADeletion) {
  CopyGolden("FriendAnswer.ini");  // 全部好友 checked, then 小明 unchecked
  base::Table& rule_table = app_->tables.超级列表框_好友_回复规则;
  // The rule table is loaded from the same file, so its row 0 is 全部好友 (checked) and row 1 is 小明
  // (unchecked).
  rules::LoadFriendAnswerRules(*app_, rules::kLoadIntoRuleTable);
  ui::RuleDialog* dialog = OpenFilled(RuleFamilyId::kFriendAnswer);
  QTreeView* view = dialog->ListView();

  SelectListRow(dialog, 0);
  auto* menu = Child<QMenu>(dialog, "菜单");
  menu->actions().at(0)->trigger();  // 删除选中
  // Once 全部好友 is deleted in the dialog, 小明 is the dialog's row 0 but still row 1 in the rule
  // table.
  ASSERT_TRUE(PumpUntil([&] { return view->model()->rowCount() == 1; }));
  EXPECT_EQ(dialog->List().GetCell(0, 1), "小明");

  // Check the rule in the dialog, then click it.
  view->model()->setData(view->model()->index(0, 0), Qt::Checked, Qt::CheckStateRole);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                    view->visualRect(view->model()->index(0, 1)).center());
  // The check reaches the rule table's row 1, the same rule and not the same index, while row 0
  // keeps its check.
  EXPECT_EQ(rule_table.GetCheck(1), 1);
  EXPECT_EQ(rule_table.GetCheck(0), 1);
  // choice2=0 is still in the file, so the check reached the rule table without a save.
  EXPECT_NE(FileText("FriendAnswer.ini").find("choice2=0"), std::string::npos);  // not saved yet

  view->model()->setData(view->model()->index(0, 0), Qt::Unchecked, Qt::CheckStateRole);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                    view->visualRect(view->model()->index(0, 1)).center());
  // Unchecking goes the same way: only 小明's row changes.
  EXPECT_EQ(rule_table.GetCheck(1), 0);
  EXPECT_EQ(rule_table.GetCheck(0), 1);
}

TEST_F(RuleDialogTest, MenuDeletesTheSelectedRowOrAll) {
  CopyGolden("GroupAnswer.ini");
  ui::RuleDialog* dialog = OpenFilled(RuleFamilyId::kGroupAnswer);
  auto* menu = Child<QMenu>(dialog, "菜单");
  ASSERT_EQ(menu->actions().size(), 2);
  EXPECT_EQ(menu->actions().at(0)->text(), QStringLiteral("删除选中"));
  EXPECT_EQ(menu->actions().at(1)->text(), QStringLiteral("全部清空"));

  // Triggering 删除选中 with nothing selected must leave all three rows.
  menu->actions().at(0)->trigger();  // nothing selected: nothing deleted
  EXPECT_EQ(dialog->List().RowCount(), 3);
  SelectListRow(dialog, 1);
  menu->actions().at(0)->trigger();
  ASSERT_EQ(dialog->List().RowCount(), 2);
  // Deleting row 1 of "1","2","3" leaves "1","3", with no renumbering.
  EXPECT_EQ(dialog->List().GetCell(1, 0), "3");  // the others keep their numbers
  menu->actions().at(1)->trigger();
  EXPECT_EQ(dialog->List().RowCount(), 0);
}

// A dialog with a row of title labels over its list shows that row as the list's one heading;
// the others show the list's own.
TEST_F(RuleDialogTest, OneHeadingRowOverTheList) {
  struct Case {
    RuleFamilyId family;
    bool title_row;
  };
  for (const Case& c :
       {Case{RuleFamilyId::kVerification, true}, Case{RuleFamilyId::kGroupLock, true},
        Case{RuleFamilyId::kMemberLock, true}, Case{RuleFamilyId::kGroupAnswer, false}}) {
    SCOPED_TRACE(static_cast<int>(c.family));
    ui::RuleDialog* dialog = OpenFilled(c.family);
    // The header is hidden exactly where the dialog has its own title row.
    EXPECT_EQ(dialog->ListView()->isHeaderHidden(), c.title_row);
    ASSERT_TRUE(CloseWithCross(dialog));
  }
}

TEST_F(RuleDialogTest, RequestDialogDefaultsAndSwitches) {
  ui::RuleDialog* dialog = OpenFilled(RuleFamilyId::kVerification);
  // The window title and the 标签2 label carry different texts.
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("好友验证智能处理"));
  EXPECT_EQ(Child<QLabel>(dialog, "标签2")->text(), QStringLiteral("好友验证-自动处理"));
  auto* text = Child<QLineEdit>(dialog, "编辑框1");
  auto* reply = Child<QLineEdit>(dialog, "编辑框2");
  // Both boxes are disabled while their combos are on the first item.
  EXPECT_FALSE(text->isEnabled());
  EXPECT_FALSE(reply->isEnabled());

  Click(dialog, "超级按钮1");  // 创建规则 at once
  ASSERT_EQ(dialog->List().RowCount(), 1);
  // The defaults alone make a complete rule, with the cells number, request text, action and
  // reply.
  EXPECT_EQ(dialog->List().GetRow(0)->cells, (Cells{"1", "所有内容", "通过验证", "无"}));

  Choose(dialog, "组合框1", 1);
  EXPECT_TRUE(text->isEnabled());
  // Switching 组合框1 to 1 enables the text box and empties it, so the next click finds no text.
  EXPECT_EQ(text->text(), "");
  dialog->activateWindow();
  Click(dialog, "超级按钮1");  // no request text: focus, nothing added
  EXPECT_EQ(QApplication::focusWidget(), text);
  EXPECT_EQ(dialog->List().RowCount(), 1);

  Choose(dialog, "组合框2", 1);
  EXPECT_TRUE(reply->isEnabled());
  EXPECT_EQ(reply->text(), "");
  text->setText("我是小明");
  reply->setText("你好");
  Click(dialog, "超级按钮1");
  ASSERT_EQ(dialog->List().RowCount(), 2);
  // The new rule gets number 2, after the existing one.
  EXPECT_EQ(dialog->List().GetRow(1)->cells, (Cells{"2", "我是小明", "通过并回复", "你好"}));

  Choose(dialog, "组合框2", 0);
  // Going back to index 0 refills each box with its fixed text and disables it again.
  EXPECT_EQ(reply->text(), QStringLiteral("不回复"));
  EXPECT_FALSE(reply->isEnabled());
  Choose(dialog, "组合框1", 0);
  EXPECT_EQ(text->text(), QStringLiteral("所有内容"));
  EXPECT_FALSE(text->isEnabled());

  SelectListRow(dialog, 1);
  Click(dialog, "超级按钮2");  // 修改规则
  // The fourth cell now takes the reply box's text, 不回复, not the 无 of a rule created on a fresh
  // dialog.
  EXPECT_EQ(dialog->List().GetRow(1)->cells, (Cells{"2", "所有内容", "通过验证", "不回复"}));
}

}  // namespace
