#include "rules/prepaid_code_sale.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "base/ini_file.h"
#include "rule_test_fixture.h"
#include "rules/prepaid_code_journal.h"
#include "rules/prepaid_stock.h"
#include "support/read_observer.h"
#include "ui/core/prepaid_stock_edit.h"

namespace {

using rules::CodeSaleStep;
using webclient::SendOutcome;
using Codes = std::vector<std::string>;

class CodeSaleTest : public rules_testing::RuleFixture {
 protected:
  std::filesystem::path Stock() { return *rules::StockFilePath(app_.paths, "月卡"); }
  std::filesystem::path SentLog() { return folder_.path() / "sent.log"; }
  std::string Bytes(const std::filesystem::path& file) {
    return base::ReadFileBytes(file).value_or("");
  }
  rules::CodeSale Sale(const std::string& payer = "张三") {
    return {Stock(), "月卡", payer, "2024年5月1日12时"};
  }
  // What the buyer received: one code a line, appended by whichever process sent it.
  Codes Sent() { return rules::SplitStockCodes(Bytes(SentLog())); }
  rules::SendCode SendAndLog(SendOutcome outcome = SendOutcome::kConfirmed) {
    const std::string log = SentLog().string();
    return [log, outcome](const std::string& code) {
      const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
      const std::string line = code + "\n";
      const bool written =
          fd >= 0 && ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
      if (fd >= 0) ::close(fd);
      return written ? outcome : SendOutcome::kNotTaken;
    };
  }
  // One sale in a child process that is killed when it reaches `kill_at`.
  void SellInKilledChild(CodeSaleStep kill_at) {
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
      (void)rules::SellFirstCode(Sale(), SendAndLog(), [kill_at](CodeSaleStep reached) {
        if (reached == kill_at) std::raise(SIGKILL);
      });
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "no code left to sell?";
  }
};

// A process killed at any step of a sale, then started again (its start looks at the journals)
// and selling on: no code reaches a buyer twice, and every code is sold, still in stock or
// listed as unconfirmed. Each row kills three sales in a row at the same step.
TEST_F(CodeSaleTest, KilledAtEveryStepNoCodeIsSentTwiceOrLost) {
  struct Case {
    const char* name;
    CodeSaleStep kill_at;
    Codes unconfirmed;  // what the starts list
  } const cases[] = {
      {"before the journal write", CodeSaleStep::kChosen, {}},
      {"after the journal write", CodeSaleStep::kJournalled, {}},
      {"after the code left the stock", CodeSaleStep::kTaken, {"A", "B", "C"}},
      {"after the send", CodeSaleStep::kSent, {"A", "B", "C"}},
      {"after the record", CodeSaleStep::kRecorded, {}},
  };
  const Codes all{"A", "B", "C", "D"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(app_.paths.secret_key_dir);
    std::filesystem::create_directories(app_.paths.secret_key_dir);
    std::filesystem::remove(SentLog());
    ASSERT_TRUE(base::WriteFileAtomically(Stock(), "A\r\nB\nC\r\nD\r\n"));

    Codes unconfirmed;
    for (int round = 0; round < 3; ++round) {
      SellInKilledChild(c.kill_at);
      unconfirmed.clear();
      for (const rules::CodeJournalEntry& entry : rules::RecoverCodeJournals(app_.paths)) {
        unconfirmed.push_back(entry.code);
      }
    }
    EXPECT_EQ(unconfirmed, c.unconfirmed);
    // Started again, the sale path sells what is left and never an unconfirmed code.
    while (rules::SellFirstCode(Sale(), SendAndLog()).outcome == rules::CodeSaleOutcome::kSent) {
    }
    EXPECT_EQ(Bytes(Stock()), "");

    std::map<std::string, int> times_sent;
    for (const std::string& code : Sent()) ++times_sent[code];
    for (const std::string& code : all) {
      EXPECT_LE(times_sent[code], 1) << code;
      const bool listed =
          std::find(unconfirmed.begin(), unconfirmed.end(), code) != unconfirmed.end();
      EXPECT_TRUE(times_sent[code] == 1 || listed) << code << " is lost";
    }
    // Every confirmed sale that finished is counted once.
    const base::IniDocument counter = base::ReadIniFile(app_.paths.secret_key_dir / "月卡.ini");
    const int counted = std::stoi(counter.Get("configure", "total", "0"));
    const int finished = static_cast<int>(all.size() - unconfirmed.size());
    EXPECT_EQ(counted, c.kill_at == CodeSaleStep::kRecorded ? 4 : finished);
  }
}

// The unconfirmed codes stay listed at every start until the user settles them; the journal
// keeps their bytes, payer and time.
TEST_F(CodeSaleTest, UnconfirmedCodesStayListedUntilSettled) {
  ASSERT_TRUE(base::WriteFileAtomically(Stock(), "\xB0\xA1\t%1\r\nB\r\n"));  // "啊", a tab, "%1"
  SellInKilledChild(CodeSaleStep::kSent);
  for (int start = 0; start < 2; ++start) {
    const std::vector<rules::CodeJournalEntry> listed = rules::RecoverCodeJournals(app_.paths);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].code, "\xB0\xA1\t%1");
    EXPECT_EQ(rules::UnconfirmedCodeText(listed[0]),
              "未确认发送的卡密：卡类 月卡 卡密为：啊\t%1 转帐人：张三 时间：2024年5月1日12时");
  }
  rules::ListUnconfirmedCodeSales(app_);
  Codes logged;
  for (const auto& call : port_.Calls()) {
    if (call.what == "AppendLine" && call.control == base::Controls::编辑框_转帐日志)
      logged.push_back(call.text);
  }
  EXPECT_EQ(
      logged,
      Codes{"未确认发送的卡密：卡类 月卡 卡密为：啊\t%1 转帐人：张三 时间：2024年5月1日12时"});
  const ui::UnconfirmedCodes shown = ui::ListUnconfirmedCodes(app_, "月卡");
  EXPECT_EQ(shown.note, "未确认发送的卡密（不计入库存）：啊\t%1（张三 2024年5月1日12时）");

  EXPECT_EQ(rules::SettleUnconfirmedCodeSales(app_.paths, "月卡", shown.entries),
            rules::SettleOutcome::kSettled);
  EXPECT_TRUE(rules::RecoverCodeJournals(app_.paths).empty());
  EXPECT_EQ(ui::ListUnconfirmedCodes(app_, "月卡").note, "");
}

// "已处理" settles the entries the editor listed and no other. An entry is told by all its
// fields: a code can be in the journal twice (put back by the user and unconfirmed again), and
// hold any bytes.
TEST_F(CodeSaleTest, SettlingTakesOutExactlyTheListedEntries) {
  const rules::CodeJournalEntry k1{"a1", "", "月卡", "K\t%0D1", "张三", "9时"};
  rules::CodeJournalEntry k1_again = k1;
  k1_again.id = "a2";
  rules::CodeJournalEntry k2 = k1;
  k2.id = "a3";
  k2.code = "K2";
  rules::CodeJournalEntry on_its_way = k2;
  on_its_way.id = "a4";
  on_its_way.stock_hash = "0123456789ABCDEF";
  using Entries = std::vector<rules::CodeJournalEntry>;
  struct Case {
    const char* name;
    Entries listed;   // what the editor read
    Entries journal;  // what the journal holds when the user clicks
    Entries left;
  } const cases[] = {
      {"all listed", {k1, k2}, {k1, k2}, {}},
      {"unconfirmed after the list was read", {k1}, {k1, k2}, {k2}},
      {"the same code again after the list was read", {k1}, {k1, k1_again}, {k1_again}},
      {"the same code twice, both listed", {k1, k1_again}, {k1_again, k1}, {}},
      {"a code on its way", {k1}, {k1, on_its_way}, {on_its_way}},
      {"a listed entry settled meanwhile", {k1, k2}, {k2}, {}},
      {"nothing listed", {}, {k1}, {k1}},
  };
  const std::filesystem::path journal = rules::CodeJournalPath(Stock());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(rules::WriteCodeJournal(journal, c.journal));
    EXPECT_EQ(rules::SettleUnconfirmedCodeSales(app_.paths, "月卡", c.listed),
              rules::SettleOutcome::kSettled);
    EXPECT_EQ(rules::ReadCodeJournal(journal), c.left);
  }

  // A sale whose send got no answer while the editor listed K1: its code is no code of the list.
  ASSERT_TRUE(base::WriteFileAtomically(Stock(), "K2\r\n"));
  ASSERT_TRUE(rules::WriteCodeJournal(journal, {k1}));
  const Entries listed = ui::ListUnconfirmedCodes(app_, "月卡").entries;
  EXPECT_EQ(rules::SellFirstCode(Sale("李四"), SendAndLog(SendOutcome::kUnanswered)).outcome,
            rules::CodeSaleOutcome::kUnconfirmed);
  EXPECT_EQ(rules::SettleUnconfirmedCodeSales(app_.paths, "月卡", listed),
            rules::SettleOutcome::kSettled);
  const Entries left = ui::ListUnconfirmedCodes(app_, "月卡").entries;
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].code, "K2");
  EXPECT_EQ(left[0].payer, "李四");
}

// The stock editor counts and saves the stock only: a journalled code typed back, or still in
// the text the editor opened, stays out of the file until it is settled.
TEST_F(CodeSaleTest, EditorSaveKeepsJournalledCodesOut) {
  ASSERT_TRUE(base::WriteFileAtomically(Stock(), "A\r\nB\r\n"));
  const std::string opened = *ui::ReadCardStockText(app_, "月卡");
  SellInKilledChild(CodeSaleStep::kSent);
  ASSERT_EQ(rules::RecoverCodeJournals(app_.paths).size(), 1u);
  std::string edited = "A\nB\nC\n";
  EXPECT_EQ(ui::SaveCardStock(app_, "月卡", opened, edited).count, 2);
  EXPECT_EQ(Bytes(Stock()), "B\r\nC\r\n");

  ASSERT_EQ(rules::SettleUnconfirmedCodeSales(app_.paths, "月卡",
                                              ui::ListUnconfirmedCodes(app_, "月卡").entries),
            rules::SettleOutcome::kSettled);
  edited = "A\nB\nC\n";
  EXPECT_EQ(ui::SaveCardStock(app_, "月卡", *ui::ReadCardStockText(app_, "月卡"), edited).count, 3);
  EXPECT_EQ(Bytes(Stock()), "A\r\nB\r\nC\r\n");
}

// The stock editor opens while a code is being sent, so it never shows that code; the send
// fails and the code is put back. The editor's save keeps it, as the next code, since the user
// never saw it to delete it: only what the user deleted in the editor leaves the file.
TEST_F(CodeSaleTest, EditorOpenedDuringAFailedSendKeepsTheReturnedCode) {
  struct Case {
    const char* name;
    std::string edited;  // the editor's text at the save; it opened on "B"
    std::string after;
    int count;
  } const cases[] = {
      {"saved unchanged", "B\n", "A\r\nB\r\n", 2},
      {"a code added", "B\nC\n", "A\r\nB\r\nC\r\n", 3},
      {"the shown code deleted", "", "A\r\n", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(base::WriteFileAtomically(Stock(), "A\r\nB\r\n"));
    std::optional<std::string> opened;
    const rules::CodeSaleResult sale = rules::SellFirstCode(Sale(), [&](const std::string&) {
      opened = ui::ReadCardStockText(app_, "月卡");
      return SendOutcome::kNotTaken;
    });
    ASSERT_EQ(sale.outcome, rules::CodeSaleOutcome::kNotSent);
    ASSERT_EQ(opened, "B\r\n");
    ASSERT_EQ(Bytes(Stock()), "A\r\nB\r\n");  // the code is back

    std::string edited = c.edited;
    EXPECT_EQ(ui::SaveCardStock(app_, "月卡", *opened, edited).count, c.count);
    EXPECT_EQ(Bytes(Stock()), c.after);
  }
}

// A failed send puts the file back byte for byte and leaves no entry; a stock file that cannot
// be written sends nothing.
TEST_F(CodeSaleTest, FailedSendOrUnwritableStockLeavesNoEntry) {
  const std::string stock = "\r\nA\nB\xFF\r\n";
  ASSERT_TRUE(base::WriteFileAtomically(Stock(), stock));
  const rules::CodeSaleResult failed =
      rules::SellFirstCode(Sale(), SendAndLog(SendOutcome::kNotTaken));
  EXPECT_EQ(failed.outcome, rules::CodeSaleOutcome::kNotSent);
  EXPECT_EQ(failed.code, "A");
  EXPECT_EQ(Bytes(Stock()), stock);
  EXPECT_FALSE(std::filesystem::exists(rules::CodeJournalPath(Stock())));

  // A journal that can be neither read nor written (a folder in its place): the code is neither
  // sent nor taken.
  std::filesystem::create_directory(rules::CodeJournalPath(Stock()));
  EXPECT_EQ(rules::SellFirstCode(Sale(), SendAndLog()).outcome,
            rules::CodeSaleOutcome::kJournalUnreadable);
  EXPECT_EQ(Bytes(Stock()), stock);
  EXPECT_EQ(Sent(), (Codes{"A"}));
}

// The stock file is free while a code is sent, so the editor may save it or the user remove it
// meanwhile: a failed send then puts the code's line first, ahead of what the file holds now,
// and leaves no entry.
TEST_F(CodeSaleTest, FailedSendPutsTheCodeBackAheadOfWhatWasWrittenMeanwhile) {
  struct Case {
    const char* name;
    std::string stock;
    std::optional<std::string> written;  // by another hand during the send; nullopt: removed
    std::string after;
  } const cases[] = {
      {"editor saved", "A\r\nB\r\n", "B\r\nC\r\n", "A\r\nB\r\nC\r\n"},
      {"LF line, emptied", "A\nB\n", "", "A\n"},
      {"last line without an end", "\r\nA", "C\n", "A\r\nC\n"},
      {"stock file removed", "A\r\nB\r\n", std::nullopt, "A\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(base::WriteFileAtomically(Stock(), c.stock));
    const std::filesystem::path stock = Stock();
    const rules::CodeSaleResult sale =
        rules::SellFirstCode(Sale(), [&c, &stock](const std::string&) {
          std::unique_lock lock(base::LockForPath(stock), std::try_to_lock);
          // Held across the send: nobody can write.
          if (!lock.owns_lock()) return SendOutcome::kNotTaken;
          const bool changed = c.written ? base::WriteFileAtomically(stock, *c.written)
                                         : std::filesystem::remove(stock);
          return changed ? SendOutcome::kNotTaken : SendOutcome::kConfirmed;
        });
    EXPECT_EQ(sale.outcome, rules::CodeSaleOutcome::kNotSent);
    EXPECT_EQ(Bytes(Stock()), c.after);
    EXPECT_FALSE(std::filesystem::exists(rules::CodeJournalPath(Stock())));
  }
}

// A journal that exists but cannot be read (a disk error, a file restored with another owner) is
// no empty one: its entries may be codes that reached buyers. Nothing writes over it or removes
// it, and nothing lets its codes back into the stock: a sale takes and sends nothing, the start
// names the class, settling, renaming and the editor's save refuse, and a send that comes back
// to clear or mark its own entry leaves the journal as it is (the next start judges that entry).
TEST_F(CodeSaleTest, UnreadableJournalIsNoEmptyOne) {
  const std::filesystem::path journal = rules::CodeJournalPath(Stock());
  const std::vector<rules::CodeJournalEntry> earlier = {{"1", "", "月卡", "X", "李四", "8时"}};
  std::optional<testing_support::UnreadableFile> unreadable;
  const auto unreadable_from_now = [&] { unreadable.emplace(journal); };
  const auto transfer_log = [&] {
    Codes lines;
    for (const auto& call : port_.Calls())
      if (call.what == "AppendLine" && call.control == base::Controls::编辑框_转帐日志)
        lines.push_back(call.text);
    return lines;
  };
  struct Case {
    const char* what;
    std::function<void()> act;
    std::string stock;    // the stock file afterwards; it held A and B
    Codes journal_codes;  // in the journal afterwards
    Codes unconfirmed;    // listed by the next start
  };
  const Case cases[] = {
      {"a sale",
       [&] {
         unreadable_from_now();
         EXPECT_EQ(rules::SellFirstCode(Sale(), SendAndLog()).outcome,
                   rules::CodeSaleOutcome::kJournalUnreadable);
       },
       "A\r\nB\r\n",
       {"X"},
       {"X"}},
      {"the start",
       [&] {
         unreadable_from_now();
         std::vector<std::string> classes;
         EXPECT_EQ(rules::RecoverCodeJournals(app_.paths, &classes).size(), 0u);
         EXPECT_EQ(classes, Codes{"月卡"});
         const std::size_t logged = transfer_log().size();
         rules::ListUnconfirmedCodeSales(app_);
         const Codes log = transfer_log();
         EXPECT_EQ(Codes(log.begin() + static_cast<std::ptrdiff_t>(logged), log.end()),
                   Codes{rules::UnreadableJournalText("月卡")});
         EXPECT_EQ(rules::UnreadableJournalText("月卡"),
                   "卡类 月卡 的未确认卡密记录（月卡.journal）无法读取，该卡类不会售卡，"
                   "请检查该文件");
       },
       "A\r\nB\r\n",
       {"X"},
       {"X"}},
      {"settling its codes",
       [&] {
         unreadable_from_now();
         EXPECT_EQ(rules::SettleUnconfirmedCodeSales(app_.paths, "月卡", earlier),
                   rules::SettleOutcome::kUnreadable);
       },
       "A\r\nB\r\n",
       {"X"},
       {"X"}},
      {"the stock editor",
       [&] {
         const std::string opened = *ui::ReadCardStockText(app_, "月卡");
         unreadable_from_now();
         const ui::UnconfirmedCodes shown = ui::ListUnconfirmedCodes(app_, "月卡");
         EXPECT_EQ(shown.note, ui::kUnreadableJournalNote);
         EXPECT_TRUE(shown.entries.empty());
         std::string edited = "A\nB\nX\n";  // an unconfirmed code typed back
         EXPECT_EQ(ui::SaveCardStock(app_, "月卡", opened, edited).outcome,
                   ui::StockSave::Outcome::kJournalUnreadable);
       },
       "A\r\nB\r\n",
       {"X"},
       {"X"}},
      {"a rename",
       [&] {
         unreadable_from_now();
         const std::filesystem::path renamed = *rules::StockFilePath(app_.paths, "周卡");
         std::scoped_lock locks(base::LockForPath(Stock()), base::LockForPath(renamed));
         EXPECT_FALSE(rules::MoveStockAndJournal(Stock(), renamed, "周卡"));
         EXPECT_FALSE(std::filesystem::exists(renamed));
       },
       "A\r\nB\r\n",
       {"X"},
       {"X"}},
      {"a refused send clearing its entry",
       [&] {
         EXPECT_EQ(rules::SellFirstCode(Sale(),
                                        [&](const std::string&) {
                                          unreadable_from_now();
                                          return SendOutcome::kNotTaken;
                                        })
                       .outcome,
                   rules::CodeSaleOutcome::kNotSent);
       },
       "A\r\nB\r\n",
       {"X", "A"},
       {"X"}},  // A is back in the stock, as the next start sees
      {"an unanswered send marking its entry",
       [&] {
         EXPECT_EQ(rules::SellFirstCode(Sale(),
                                        [&](const std::string&) {
                                          unreadable_from_now();
                                          return SendOutcome::kUnanswered;
                                        })
                       .outcome,
                   rules::CodeSaleOutcome::kUnconfirmed);
       },
       "B\r\n",
       {"X", "A"},
       {"X", "A"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(SentLog());
    ASSERT_TRUE(base::WriteFileAtomically(Stock(), "A\r\nB\r\n"));
    ASSERT_TRUE(rules::WriteCodeJournal(journal, earlier));
    c.act();
    unreadable.reset();

    EXPECT_EQ(Sent(), Codes{});
    EXPECT_EQ(Bytes(Stock()), c.stock);
    Codes codes;
    const std::optional<std::vector<rules::CodeJournalEntry>> entries =
        rules::ReadCodeJournal(journal);
    ASSERT_TRUE(entries);
    for (const rules::CodeJournalEntry& entry : *entries) codes.push_back(entry.code);
    EXPECT_EQ(codes, c.journal_codes);
    Codes listed;
    for (const rules::CodeJournalEntry& entry : rules::RecoverCodeJournals(app_.paths))
      listed.push_back(entry.code);
    EXPECT_EQ(listed, c.unconfirmed);
  }
}

TEST(CodeJournal, EntriesKeepAnyBytes) {
  const std::vector<rules::CodeJournalEntry> entries = {
      {"0123456789ABCDEF", "", "月卡", std::string("a\tb\r\nc%41\0\xFF", 11), "张\"三\\", "时"},
      {"1", "FFFF", "", "", "", ""},
  };
  EXPECT_EQ(rules::ParseCodeJournal(rules::SerializeCodeJournal(entries)), entries);
  EXPECT_EQ(rules::SerializeCodeJournal(entries).find('\n'),
            rules::SerializeCodeJournal(entries).find("\r\n") + 1);
  // Hand-made lines: missing fields are empty, a broken escape stays as written.
  const std::vector<rules::CodeJournalEntry> read = rules::ParseCodeJournal("x\t\t类\t%4\n\n%zz");
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0], (rules::CodeJournalEntry{"x", "", "类", "%4", "", ""}));
  EXPECT_EQ(read[1].id, "%zz");
}

}  // namespace
