#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "rules/group_rules_fixture.h"
#include "rules/prepaid_code_journal.h"
#include "rules/prepaid_sale.h"
#include "rules/prepaid_stock.h"
#include "rules/rule_test_fixture.h"
#include "support/read_observer.h"
#include "ui/core/prepaid_classes.h"
#include "ui/core/prepaid_stock_edit.h"
#include "ui/core/stock_editor_binding.h"

namespace {

using ui::CardClassField;
using ui::CardClassInput;
using ui::CardClassWrite;
namespace fake = testing_support::fake_send;

const CardClassInput kDefaults{"月卡", "0.01", "1",
                               "这里是发卡成功后再次发送的附加内容，如果不需留空即可\n"
                               "卡密名称：卡密分类名称，不可为空，如：月卡，年卡等\n"
                               "转帐金额：取值范围为最小金额，中间金额，最大金额"};

class PrepaidClasses : public rules_testing::RuleFixture {
 protected:
  base::Table& cards() { return app_.tables.超级列表框_转帐_卡密_规则列表; }
  std::filesystem::path Stock(const std::string& name) {
    return *rules::StockFilePath(app_.paths, name);
  }
  std::filesystem::path RuleFile() { return app_.paths.rule_dir / "TransferSellTicket .ini"; }
  int Add(const std::string& name) {
    CardClassInput input = kDefaults;
    input.name = name;
    return ui::WriteTransferSellTicketRuleRow(app_, CardClassWrite::kAdd, -1, input);
  }
  int Rename(int row, const std::string& name) {
    CardClassInput input = kDefaults;
    input.name = name;
    return ui::WriteTransferSellTicketRuleRow(app_, CardClassWrite::kChange, row, input);
  }
};

TEST_F(PrepaidClasses, FirstEmptyOrUnsafeBoxTakesTheFocus) {
  const std::pair<CardClassInput, CardClassField> cases[] = {
      {{"月卡", "0.01", "1", ""}, CardClassField::kNone},
      {{"", "", "", ""}, CardClassField::kLow},
      {{"", "0.01", "", ""}, CardClassField::kHigh},
      {{"", "0.01", "1", ""}, CardClassField::kName},
      {{"../x", "0.01", "1", ""}, CardClassField::kName},
      {{"a/b", "0.01", "1", ""}, CardClassField::kName},
      // Prices are plain numbers, as the transfer dialogs take amounts: the sale could not read
      // these.
      {{"月卡", "￥5", "10", ""}, CardClassField::kLow},
      {{"月卡", "¥5", "10", ""}, CardClassField::kLow},
      {{"月卡", "５", "10", ""}, CardClassField::kLow},
      {{"月卡", "5", "１０", ""}, CardClassField::kHigh},
      {{"月卡", "5", "10元", ""}, CardClassField::kHigh},
  };
  for (const auto& [input, field] : cases) {
    EXPECT_EQ(ui::ValidateTransferSellTicketRule(input), field) << input.name;
    EXPECT_EQ(ui::WriteTransferSellTicketRuleRow(app_, CardClassWrite::kAdd, -1, input) >= 0,
              field == CardClassField::kNone);
  }
  EXPECT_EQ(cards().RowCount(), 1);
}

TEST_F(PrepaidClasses, AddedDefaultClassIsSavedAsTheGoldenFile) {
  ASSERT_EQ(Add("月卡"), 0);
  const base::Row row = *cards().GetRow(0);
  EXPECT_EQ(row.check, 1);
  EXPECT_EQ(row.cells[0], "1");
  EXPECT_EQ(row.cells[3], "0");
  ASSERT_TRUE(ui::SaveTransferSellTicketRules(app_));
  std::string golden =
      rules_testing::BytesOf(rules_testing::GoldenPath("TransferSellTicket new class.ini"));
  const std::string marker = "@PROGRAM@";
  golden.replace(golden.find(marker), marker.size(), folder_.path().string());
  EXPECT_EQ(rules_testing::BytesOf(RuleFile()), golden);

  cards().DeleteAllRows();
  ASSERT_TRUE(ui::SaveTransferSellTicketRules(app_));
  EXPECT_EQ(rules_testing::BytesOf(RuleFile()), "[configure]\r\ntotal=0\r\n");
}

TEST_F(PrepaidClasses, RenameMovesTheStockFileOnlyToAFreeName) {
  ASSERT_EQ(Add("月卡"), 0);
  WriteText(Stock("月卡"), "M1\r\n");
  ASSERT_EQ(Rename(0, "周卡"), 0);
  EXPECT_FALSE(std::filesystem::exists(Stock("月卡")));
  EXPECT_EQ(rules_testing::BytesOf(Stock("周卡")), "M1\r\n");
  EXPECT_EQ(cards().GetCell(0, 1), "周卡");
  EXPECT_EQ(cards().GetCell(0, 8), Stock("周卡").string());

  // Refused: an unsafe name, a name another row holds, a name whose file exists.
  ASSERT_EQ(Add("季卡"), 1);
  WriteText(Stock("年卡"), "Y1\r\n");
  for (const std::string name : {"../x", "季卡", "年卡"}) {
    EXPECT_EQ(Rename(0, name), -1) << name;
    EXPECT_EQ(cards().GetCell(0, 1), "周卡");
    EXPECT_EQ(rules_testing::BytesOf(Stock("周卡")), "M1\r\n");
  }
  EXPECT_EQ(rules_testing::BytesOf(Stock("年卡")), "Y1\r\n");
  // Same name, other fields: no move needed.
  EXPECT_EQ(Rename(0, "周卡"), 0);
  EXPECT_EQ(ui::WriteTransferSellTicketRuleRow(app_, CardClassWrite::kChange, -1, kDefaults), -1);
}

// Codes whose sale was never confirmed belong to the class, not to its file's old name: after a
// rename they are listed, kept out of the stock and settled under the new name.
TEST_F(PrepaidClasses, RenameTakesTheUnconfirmedCodesAlong) {
  const auto journal_of = [&](const std::string& name) {
    return rules::CodeJournalPath(Stock(name));
  };
  const auto unconfirmed = [&](const std::string& name) {
    std::vector<std::string> listed;
    const auto entries = rules::UnconfirmedCodeSales(app_.paths, name);
    EXPECT_TRUE(entries);
    for (const rules::CodeJournalEntry& entry :
         entries.value_or(std::vector<rules::CodeJournalEntry>()))
      listed.push_back(entry.class_name + ":" + entry.code);
    return listed;
  };
  ASSERT_EQ(Add("月卡"), 0);
  WriteText(Stock("月卡"), "M1\r\n");
  ASSERT_TRUE(rules::WriteCodeJournal(journal_of("月卡"),
                                      {{"a1", "", "月卡", "U1", "张三", "2026-1-1 9:0:0"}}));
  // An earlier class of the new name left a code unsettled, and no stock file.
  ASSERT_TRUE(rules::WriteCodeJournal(journal_of("周卡"),
                                      {{"a0", "", "周卡", "U0", "李四", "2025-1-1 9:0:0"}}));

  ASSERT_EQ(Rename(0, "周卡"), 0);
  EXPECT_FALSE(std::filesystem::exists(journal_of("月卡")));
  EXPECT_EQ(unconfirmed("周卡"), (std::vector<std::string>{"周卡:U0", "周卡:U1"}));
  std::string edited = "M1\nU1\nN1\n";
  EXPECT_EQ(ui::SaveCardStock(app_, "周卡", "M1\r\n", edited).count, 2);
  EXPECT_EQ(rules_testing::BytesOf(Stock("周卡")), "M1\r\nN1\r\n");

  // A refused rename moves nothing.
  WriteText(Stock("年卡"), "Y1\r\n");
  EXPECT_EQ(Rename(0, "年卡"), -1);
  EXPECT_EQ(unconfirmed("周卡"), (std::vector<std::string>{"周卡:U0", "周卡:U1"}));
  EXPECT_FALSE(std::filesystem::exists(journal_of("年卡")));

  // Nor does one whose codes cannot reach the new name's journal: the class keeps its name, its
  // stock file and its codes.
  std::filesystem::create_directory(journal_of("半年卡"));
  EXPECT_EQ(Rename(0, "半年卡"), -1);
  EXPECT_EQ(cards().GetCell(0, 1), "周卡");
  EXPECT_EQ(rules_testing::BytesOf(Stock("周卡")), "M1\r\nN1\r\n");
  EXPECT_FALSE(std::filesystem::exists(Stock("半年卡")));
  EXPECT_EQ(unconfirmed("周卡"), (std::vector<std::string>{"周卡:U0", "周卡:U1"}));
}

struct TidyCase {
  std::string text;
  std::string tidy;
  int count;
};

TEST(PrepaidStockTidy, OneCodePerCrLfLine) {
  const TidyCase cases[] = {
      {"A1\r\n\r\n\r\nB2\r\n\r\nC3", "A1\r\nB2\r\nC3\r\n", 3},  // blank lines, no final break
      {"A1\nB2\nC3\n", "A1\r\nB2\r\nC3\r\n", 3},                // LF only, as an edit box gives
      {"A1\n \nC3", "A1\r\n \r\nC3\r\n", 3},                    // a blank code stays a code
      {"\r\n\n", "", 0},
      {"", "", 0},
  };
  for (const TidyCase& c : cases) {
    std::string text = c.text;
    EXPECT_EQ(ui::TidyCardStockText(text), c.count) << c.text;
    EXPECT_EQ(text, c.tidy);
  }
  EXPECT_EQ(ui::CardStockCountText(3), "当前共有：3 条，请每行添加一条卡密，否则无法识别。");
}

TEST_F(PrepaidClasses, SavedStockCountReachesTheClassRowWhereverItMoved) {
  ASSERT_EQ(Add("月卡"), 0);
  ASSERT_EQ(Add("周卡"), 1);
  const std::string opened = *ui::ReadCardStockText(app_, "周卡");
  EXPECT_EQ(opened, "");
  cards().DeleteRow(0);  // the row above the edited one goes while the editor is open
  std::string edited = "W1\n\nW2\nW3";
  EXPECT_EQ(ui::SaveCardStock(app_, "周卡", opened, edited).count, 3);
  EXPECT_EQ(edited, "W1\r\nW2\r\nW3\r\n");
  EXPECT_EQ(rules_testing::BytesOf(Stock("周卡")), "W1\r\nW2\r\nW3\r\n");
  EXPECT_EQ(cards().GetCell(0, 3), "3");
  EXPECT_EQ(cards().GetCell(0, 9), "W1");

  // A stock file that cannot be written (its folder gone) keeps the count; a folder in the
  // file's place, which can be neither read nor replaced, stays as it was.
  std::filesystem::remove_all(app_.paths.secret_key_dir);
  edited = "X1";
  EXPECT_EQ(ui::SaveCardStock(app_, "周卡", opened, edited).outcome,
            ui::StockSave::Outcome::kNotWritten);
  EXPECT_EQ(cards().GetCell(0, 3), "3");
  std::filesystem::create_directories(app_.paths.secret_key_dir / "周卡.txt");
  EXPECT_EQ(ui::SaveCardStock(app_, "周卡", opened, edited).outcome,
            ui::StockSave::Outcome::kUnreadable);
  EXPECT_TRUE(std::filesystem::is_directory(Stock("周卡")));
  EXPECT_EQ(cards().GetCell(0, 3), "3");
}

// A buyer's code is on its way to him, held by the service, while the stock editor opens and
// saves the class's stock: the editor does not wait for the service (the fake answers the send
// only once the editor has returned), and the code on its way is neither counted nor written
// back, whether the editor opened before the sale took it or while it was being sent. A rename
// does not wait either: the class keeps its name while a code of it is unsettled.
class StockEditorBesideASale : public rules_testing::GroupRulesFixture {
 protected:
  StockEditorBesideASale() {
    app().tables.超级列表框_好友_列表_后台.AppendRow(
        {"1", "张三", "", "zs", "1", "", "", "@p1", "9001"});
    std::filesystem::create_directories(app().paths.secret_key_dir);
  }
  std::filesystem::path Stock(const std::string& name) {
    return *rules::StockFilePath(app().paths, name);
  }
  std::vector<std::string> TransferLog() const {
    std::vector<std::string> lines;
    for (const auto& call : port.Calls())
      if (call.what == "AppendLine" && call.control == base::Controls::编辑框_转帐日志)
        lines.push_back(rules_testing::WithoutTime(call.text));
    return lines;
  }
};

TEST_F(StockEditorBesideASale, EditorNeverWaitsForACodesSend) {
  struct Case {
    const char* name;
    bool opened_before_the_sale;
  } const cases[] = {
      {"editor opened before the sale", true},
      {"editor opened while the code is sent", false},
  };
  base::Table& classes = app().tables.超级列表框_转帐_卡密_规则列表;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(base::WriteFileAtomically(Stock("月卡"), "A\r\nB\r\n"));
    classes.ReplaceAllRows({});
    const base::RowId id =
        classes.InsertFilledRow(-1, {"", "月卡", "0 - 100", "2", "", "", "", "", "", "A"}, 1,
                                base::Table::Numbering::kPosition);
    std::string opened = c.opened_before_the_sale ? *ui::ReadCardStockText(app(), "月卡") : "";
    testing_support::ScriptedReply held;
    held.body = fake::SendMsgText(0);
    held.hang = true;
    server.Reply(fake::kSendMsgPath, held);
    server.ClearRequests();
    const std::size_t logged = TransferLog().size();
    const base::RowId transfer = app().tables.超级列表框_转帐_实时消息.AppendNumberedRow(
        {"", "收入", "我", "张三", "10", "42", "9:30", "未收款", "@p1"});
    ASSERT_NE(rules::ApplyTransferSellTicketRulesThread(engine.Client(), transfer), 0u);
    ASSERT_TRUE(server.WaitForRequests(1));  // the code's send, held by the fake

    if (!c.opened_before_the_sale) opened = *ui::ReadCardStockText(app(), "月卡");
    EXPECT_EQ(ui::ListUnconfirmedCodes(app(), "月卡").note, "");  // on its way, not unconfirmed
    std::string edited = opened + "A\nC\n";                 // the code typed back, one added
    EXPECT_EQ(ui::SaveCardStock(app(), "月卡", opened, edited).count, 2);
    EXPECT_EQ(rules_testing::BytesOf(Stock("月卡")), "B\r\nC\r\n");
    EXPECT_EQ(classes.GetRowById(id)->cells[3], "2");
    {
      std::scoped_lock locks(base::LockForPath(Stock("月卡")), base::LockForPath(Stock("周卡")));
      EXPECT_FALSE(rules::MoveStockAndJournal(Stock("月卡"), Stock("周卡"), "周卡"));
    }
    EXPECT_FALSE(std::filesystem::exists(Stock("周卡")));
    // All of this returned while the service still held the send: the sale has logged nothing.
    EXPECT_EQ(TransferLog().size(), logged);

    server.ReleaseHangs();
    WaitForWorkers();
    EXPECT_EQ(SentTexts("@p1"), std::vector<std::string>{"A"});
    EXPECT_EQ(rules_testing::BytesOf(Stock("月卡")), "B\r\nC\r\n");
    EXPECT_EQ(classes.GetRowById(id)->cells[3], "2");
    EXPECT_EQ(classes.GetRowById(id)->cells[9], "B");
    EXPECT_FALSE(std::filesystem::exists(rules::CodeJournalPath(Stock("月卡"))));
    EXPECT_EQ(rules::UnconfirmedCodeSales(app().paths, "月卡"),
              std::vector<rules::CodeJournalEntry>());
  }
}

// A stock editor edits the class it was opened on. Whatever happens to that class while it is
// open, no code is lost and none lands in a file that no class owns: a save that cannot reach its
// class writes nothing and says why. Nor is a stock file it cannot read (a disk error, a file
// restored with another owner) ever written over: its codes are not known to be none.
TEST_F(PrepaidClasses, StockEditorSavesOnlyIntoTheClassItWasOpenedOn) {
  using Outcome = ui::StockSave::Outcome;
  std::optional<testing_support::UnreadableFile> unreadable;
  struct Case {
    const char* what;
    std::function<void()> meanwhile;  // while the editor of 月卡 (row 0) is open
    Outcome outcome;
    std::vector<std::pair<std::string, std::string>> files;  // class name, stock afterwards
    bool unreadable_when_opened = false;
  };
  const Case cases[] = {
      {"renamed", [&] { ASSERT_EQ(Rename(0, "周卡"), 0); }, Outcome::kClassRenamed,
       {{"周卡", "M1\r\n"}, {"月卡", ""}}},
      {"renamed, and a new class of the old name made",
       [&] {
         ASSERT_EQ(Rename(0, "周卡"), 0);
         ASSERT_EQ(Add("月卡"), 1);
         WriteText(Stock("月卡"), "N1\r\n");
       },
       Outcome::kClassRenamed, {{"周卡", "M1\r\n"}, {"月卡", "N1\r\n"}}},
      {"deleted", [&] { cards().DeleteRow(0); }, Outcome::kClassDeleted, {{"月卡", "M1\r\n"}}},
      {"stock file unreadable from the opening on", [] {}, Outcome::kUnreadable,
       {{"月卡", "M1\r\n"}}, true},
      {"stock file unreadable at the save", [&] { unreadable.emplace(Stock("月卡")); },
       Outcome::kUnreadable, {{"月卡", "M1\r\n"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cards().DeleteAllRows();
    std::filesystem::remove_all(app_.paths.secret_key_dir);
    std::filesystem::create_directories(app_.paths.secret_key_dir);
    ASSERT_EQ(Add("月卡"), 0);
    WriteText(Stock("月卡"), "M1\r\n");
    const std::optional<ui::StockEditorBinding> editor =
        ui::BindStockEditor(cards(), cards().GetRow(0)->id);
    ASSERT_TRUE(editor);
    if (c.unreadable_when_opened) unreadable.emplace(Stock("月卡"));
    const std::optional<std::string> opened = ui::ReadCardStockText(app_, editor->class_name);
    EXPECT_EQ(opened.has_value(), !c.unreadable_when_opened);

    c.meanwhile();
    std::string edited = "M1\nE1\n";
    const ui::StockSave saved = ui::SaveBoundCardStock(app_, *editor, opened, edited);
    unreadable.reset();
    EXPECT_EQ(saved.outcome, c.outcome);
    EXPECT_NE(ui::StockSaveRefusalText(saved.outcome), "");  // every refusal is said
    for (const auto& [name, stock] : c.files) {
      EXPECT_EQ(std::filesystem::exists(Stock(name)) ? rules_testing::BytesOf(Stock(name)) : "",
                stock)
          << name;
    }
  }
}

// One editor per class: opening a class's stock again finds the editor already open, also
// through a second row of the same name (one stock file); an editor whose class was renamed edits
// nothing any more, so the new class of the old name gets its own.
TEST_F(PrepaidClasses, ClassHasOneStockEditor) {
  ASSERT_EQ(Add("月卡"), 0);
  ASSERT_EQ(Add("周卡"), 1);
  ASSERT_EQ(Add("周卡"), 2);
  const auto bind = [&](int row) { return *ui::BindStockEditor(cards(), cards().GetRow(row)->id); };
  const std::vector<ui::StockEditorBinding> open = {bind(0), bind(1)};
  EXPECT_EQ(ui::FindStockEditorOf(cards(), open, bind(0)), 0);
  EXPECT_EQ(ui::FindStockEditorOf(cards(), open, bind(1)), 1);
  EXPECT_EQ(ui::FindStockEditorOf(cards(), open, bind(2)), 1);  // the same stock file

  ASSERT_EQ(Rename(0, "季卡"), 0);
  ASSERT_EQ(Add("月卡"), 3);
  EXPECT_EQ(ui::FindStockEditorOf(cards(), open, bind(3)), -1);
  EXPECT_EQ(ui::FindStockEditorOf(cards(), open, bind(0)), -1);  // its editor is stale
  cards().DeleteRow(1);
  EXPECT_EQ(ui::FindStockEditorOf(cards(), open, bind(1)), -1);  // the other 周卡 row's editor went
  EXPECT_FALSE(ui::BindStockEditor(cards(), 0));  // no row selected
}

}  // namespace
