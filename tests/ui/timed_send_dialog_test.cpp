/*
 * Opens the group and friend timed-send rule dialogs and checks their titles, headers, choices and
 * defaults, what their buttons do signed out and signed in, and the INI text written on close.
 * TimedSendWindowTest uses the rule-window fixture: FileText reads a rule file as GBK text, and
 * Items and Headers list a combo box's entries and the list's column titles. TimedSendCloseTest
 * runs a signed-in session against the fake service, where engine ticks send a due rule. It checks
 * that opening and closing that rule's dialog within the same minute leaves the rule marked sent
 * and sends nothing more.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTreeView>

#include "rule_window_fixture.h"
#include "rules/group_rules_fixture.h"
#include "rules/rule_file.h"
#include "rules/rule_loaders.h"
#include "ui/rule_dialog.h"

namespace {

using rules::RuleFamilyId;
using ui_test::PumpUntil;
using Cells = std::vector<std::string>;

class TimedSendWindowTest : public ui_test::RuleWindowFixture {
 protected:
  std::string FileText(const std::string& name) const {
    // When the read gives no value, the text is <missing>, which no expectation matches.
    return base::ReadGbkTextFile(RuleFile(name)).value_or("<missing>");
  }
  static QStringList Items(QWidget* dialog, const char* combo_name) {
    QStringList items;
    auto* combo = Child<QComboBox>(dialog, combo_name);
    for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
    return items;
  }
  static QStringList Headers(ui::RuleDialog* dialog) {
    QStringList headers;
    // Column titles come from the list view's model, in column order.
    QAbstractItemModel* model = dialog->ListView()->model();
    for (int c = 0; c < model->columnCount(); ++c)
      headers << model->headerData(c, Qt::Horizontal).toString();
    return headers;
  }
};

TEST_F(TimedSendWindowTest, GroupDialogOpensFilledWithItsControls) {
  // Copying the golden file gives the dialog rules to fill its list with.
  CopyGolden("GroupTime.ini");
  ui::RuleDialog* dialog = ui::RuleDialog::Open(context_, RuleFamilyId::kGroupTime);
  ASSERT_NE(dialog, nullptr);
  // Filled on the window thread: full before the user can act.
  EXPECT_FALSE(dialog->IsFilling());
  EXPECT_GT(dialog->List().RowCount(), 0);
  EXPECT_EQ(dialog->objectName(), QStringLiteral("GroupTimedSendRulesWindow"));
  EXPECT_EQ(Child<QLabel>(dialog, "标签4")->text(), QStringLiteral("群列表-定时发送"));
  EXPECT_EQ(Headers(dialog).join('|'),
            QStringLiteral("序号|发送的群|定时类型|发送时间|发送类型|发送方式|发送内容|好友标识|"
                           "小时|分钟|固定标识"));
  EXPECT_EQ(Items(dialog, "组合框1").join('|'), QStringLiteral("发送选中群|发送勾选群|发送所有群"));
  EXPECT_EQ(Items(dialog, "组合框5").join('|'), QStringLiteral("按固定时间|最后发言超"));
  EXPECT_EQ(Items(dialog, "组合框3").join('|'), QStringLiteral("文本|图片"));
  EXPECT_EQ(Child<QComboBox>(dialog, "组合框2")->currentText(), QStringLiteral("0时"));
  EXPECT_EQ(Child<QLineEdit>(dialog, "编辑框1")->text(), QStringLiteral("30"));
  // The default text in the reply box has five lines.
  EXPECT_EQ(Child<QPlainTextEdit>(dialog, "编辑框_回复的内容")->toPlainText().split('\n').size(),
            5);
  // 超级按钮1 is the dialog's close button.
  EXPECT_EQ(Child<QPushButton>(dialog, "超级按钮1"), dialog->CloseButton());
}

// With the injected clock at 14:07:30, the hour box shows 14点 and the minute box shows 7, with no
// leading zero and the seconds dropped.
TEST_F(TimedSendWindowTest, FriendDialogOpensOnTheInjectedTime) {
  testing_support::ManualClock clock;
  clock.SetLocal(2026, 12, 14, 14, 7, 30);
  context_.clock = clock.Function();
  ui::RuleDialog* dialog = OpenFilled(RuleFamilyId::kFriendTime);
  EXPECT_EQ(Child<QLabel>(dialog, "标签4")->text(), QStringLiteral("好友-定时发送创建规则"));
  EXPECT_EQ(Headers(dialog).join('|'),
            QStringLiteral("序号|发送对象|发送时间|回复类型|发送方式|发送内容|好友标识|小时|分钟|"
                           "固定标识"));
  EXPECT_EQ(Items(dialog, "组合框1").join('|'), QStringLiteral("所有好友|选中好友|勾选好友"));
  EXPECT_EQ(Items(dialog, "组合框3").join('|'), QStringLiteral("文本内容|图片内容"));
  EXPECT_EQ(Child<QComboBox>(dialog, "组合框2")->currentText(), QStringLiteral("14点"));
  EXPECT_EQ(Child<QLineEdit>(dialog, "编辑框1")->text(), QStringLiteral("7"));
  EXPECT_EQ(Child<QPlainTextEdit>(dialog, "编辑框_回复的内容")->toPlainText().split('\n').first(),
            QStringLiteral("这里是回复的内容"));
}

// Signed out, "创建规则" and "修改规则" do nothing; the list, its menu and "×" still work.
TEST_F(TimedSendWindowTest, SignedOutTheButtonsDoNothingButTheListMenuAndCrossWork) {
  CopyGolden("GroupTime.ini");
  ui::RuleDialog* dialog = OpenFilled(RuleFamilyId::kGroupTime);
  const int rules_in_file = dialog->List().RowCount();
  // At least two rules are needed.
  ASSERT_GE(rules_in_file, 2);
  dialog->ListView()->setCurrentIndex(dialog->ListView()->model()->index(0, 1));
  const Cells first = dialog->List().GetRow(0)->cells;
  // Signed out, which is the state here, changing the hour and clicking 超级按钮3 and 超级按钮2 leaves
  // both the row count and the first row unchanged.
  Child<QComboBox>(dialog, "组合框2")->setCurrentIndex(5);
  Child<QPushButton>(dialog, "超级按钮3")->click();
  Child<QPushButton>(dialog, "超级按钮2")->click();
  EXPECT_EQ(dialog->List().RowCount(), rules_in_file);
  EXPECT_EQ(dialog->List().GetRow(0)->cells, first);

  // The list's menu still works signed out: its first action removes the selected row.
  Child<QMenu>(dialog, "菜单")->actions().at(0)->trigger();  // 删除选中
  EXPECT_EQ(dialog->List().RowCount(), rules_in_file - 1);
  ASSERT_TRUE(CloseWithCross(dialog));
  // The file written on close carries the reduced total as a CRLF-ended line; for example, five
  // rules give total=4\r\n.
  EXPECT_NE(FileText("GroupTime.ini").find("total=" + std::to_string(rules_in_file - 1) + "\r\n"),
            std::string::npos);
}

// Signed in, a rule for hour 0 is shown as 0 and stored as " 24"; the file takes the keys in the
// family's order.
TEST_F(TimedSendWindowTest, SignedInAFriendRuleForHourZeroReachesTheFile) {
  // Signing in is done by setting the state flag directly.
  app_->state.WxSignedIn = 1;
  ui::RuleDialog* dialog = OpenFilled(RuleFamilyId::kFriendTime);
  Child<QComboBox>(dialog, "组合框1")->setCurrentIndex(0);  // 所有好友
  Child<QComboBox>(dialog, "组合框2")->setCurrentIndex(0);
  Child<QLineEdit>(dialog, "编辑框1")->setText("05");
  Child<QPlainTextEdit>(dialog, "编辑框_回复的内容")->setPlainText("晚安\n好梦");
  Child<QPushButton>(dialog, "超级按钮3")->click();
  ASSERT_EQ(dialog->List().RowCount(), 1);
  // Hour item 0 appears as 0:05 in the time column but is stored as " 24" in the hour column. The
  // minute keeps the typed 05, and the line break in the text becomes <br/>.
  EXPECT_EQ(dialog->List().GetRow(0)->cells, (Cells{"1", "全部好友", "0:05", "文本内容", "固定",
                                                    "晚安<br/>好梦", "", " 24", "05", ""}));
  ASSERT_TRUE(CloseWithCross(dialog));
  // Keys are numbered by row and written in the family's order, the hour value is quoted, and
  // choice1=1 is stored although no cell shows it.
  EXPECT_EQ(FileText("FriendTime.ini"),
            "[configure]\r\ntotal=1\r\nNickName1=全部好友\r\ntime1=0:05\r\ntype1=文本内容\r\n"
            "fixed1=固定\r\ncontent1=晚安<br/>好梦\r\nUserName1=\r\nhour1=\" 24\"\r\n"
            "Minute1=05\r\nseq1=\r\nchoice1=1\r\n");
}

// A signed-in session against the fake service with the rule dialogs' window thread: a timed
// rule due this minute, sent by a tick, then its dialog opened and closed in the same minute.
class TimedSendCloseTest : public rules_testing::GroupRulesFixture {
 protected:
  // The friend 小明, with user name @f1 and 2001 in the last cell, matches the friend rule below.
  // context_ shares the fixture's app, ticks and clock, so the dialog's refill on close drives the
  // same engine that the ticks use.
  TimedSendCloseTest() {
    app().tables.超级列表框_好友_列表_后台.AppendRow(
        {"1", "小明", "", "", "", "", "", "@f1", "2001"});
    std::filesystem::create_directories(app().paths.rule_dir);
    context_.app = &app();
    context_.ticks = engine.Ticks();
    context_.clock = clock.Function();
  }
  ~TimedSendCloseTest() override {
    // Every top-level widget still open is deleted, so no dialog outlives the fixture.
    for (QWidget* window : QApplication::topLevelWidgets())
      if (window->parentWidget() == nullptr) delete window;
  }

  ui::RuleDialogContext context_;
};

// One family's case: its rule row, a member pointer to its rule table, the column that holds the
// rule's status, and the receiver whose sent texts are counted.
struct CloseCase {
  RuleFamilyId family;
  rules::RuleRow rule;
  base::Table base::Tables::*table;
  int status_column;
  const char* to;
};

TEST_F(TimedSendCloseTest, ClosingTheDialogInTheRulesMinuteDoesNotSendItAgain) {
  // Both rules fall due at 10:30. The status is the last cell of each row: column 11 for the group
  // rule and column 10 for the friend rule.
  const CloseCase cases[] = {
      {RuleFamilyId::kGroupTime,
       {{"", "读书会", "固定时间", "10:30", "文本", "固定", "早上好", "", "10", "30", "7001", ""},
        1},
       &base::Tables::超级列表框_群组_定时规则,
       11,
       "@@g1"},
      {RuleFamilyId::kFriendTime,
       {{"", "小明", "10:30", "文本内容", "固定", "晚安", "", "10", "30", "2001", ""}, 1},
       &base::Tables::超级列表框_好友_定时规则,
       10,
       "@f1"},
  };
  // At 10:30:05 both rules are due within the current minute.
  clock.SetLocal(2026, 12, 1, 10, 30, 5);
  for (const CloseCase& c : cases) {
    SCOPED_TRACE(c.to);
    const rules::RuleFamily& family = rules::GetRuleFamily(c.family);
    ASSERT_TRUE(rules::WriteRuleFile(family, rules::RuleFilePath(app().paths, family), {c.rule}));
    // Loading into the rule table is followed by a tick that sends the rule once and marks it 已发送.
    rules::LoadRules(app(), c.family, rules::kLoadIntoRuleTable, nullptr, engine.Ticks());
    WaitForWorkers();
    ASSERT_EQ(SentTexts(c.to).size(), 1u);
    base::Table& rule_table = app().tables.*c.table;
    ASSERT_EQ(rule_table.GetCell(0, c.status_column), "已发送");

    ui::RuleDialog* dialog = ui::RuleDialog::Open(context_, c.family);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return !dialog->IsFilling(); }));
    ASSERT_EQ(dialog->List().RowCount(), 1);
    QPointer<ui::RuleDialog> alive = dialog;
    dialog->CloseButton()->click();
    ASSERT_TRUE(PumpUntil([&] { return alive.isNull(); }));
    WaitForWorkers();  // the refill and its tick

    // The refill on close still leaves one rule, marked sent.
    EXPECT_EQ(rule_table.RowCount(), 1);
    EXPECT_EQ(rule_table.GetCell(0, c.status_column), "已发送");
    // Twenty seconds later the clock reads 10:30:25, still the same minute, so a tick must not
    // send again.
    clock.Advance(std::chrono::seconds(20));
    c.family == RuleFamilyId::kGroupTime ? engine.RunGroupTimedSendTick()
                                         : engine.RunFriendTimedSendTick();
    WaitForWorkers();
    EXPECT_EQ(SentTexts(c.to).size(), 1u);
  }
}

}  // namespace
