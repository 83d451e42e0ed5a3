#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/encoding.h"
#include "base/file_io.h"
#include "base/ini_file.h"
#include "group_rules_fixture.h"
#include "rules/message_lamps.h"
#include "rules/prepaid_code_journal.h"
#include "rules/prepaid_sale.h"
#include "rules/prepaid_stock.h"
#include "rules/rule_file.h"
#include "rules/rule_loaders.h"
#include "rules/transfer_notice.h"
#include "rules/transfer_rules.h"
#include "support/read_observer.h"
#include "ui/core/prepaid_stock_edit.h"
#include "ui/core/rule_dialog_description.h"
#include "ui/core/rule_dialog_editing.h"

namespace {

using rules::RuleFamilyId;
using rules_testing::GroupRulesFixture;
using rules_testing::WithoutTime;
using Lines = std::vector<std::string>;
namespace fake = testing_support::fake_send;

// Type-49 contents as the service sends them (the notice's XML, escaped).
std::string PaymentNotice(const std::string& amount, const std::string& id = "100005000120161205") {
  return "&lt;msg&gt;&lt;appmsg appid=\"\" sdkver=\"\"&gt;&lt;title&gt;&lt;![CDATA[微信转账]]&gt;"
         "&lt;/title&gt;&lt;type&gt;2000&lt;/type&gt;&lt;wcpayinfo&gt;&lt;paysubtype&gt;1&lt;/"
         "paysubtype&gt;&lt;feedesc&gt;&lt;![CDATA[￥" +
         amount + "]]&gt;&lt;/feedesc&gt;&lt;transcationid&gt;&lt;![CDATA[" + id +
         "]]&gt;&lt;/transcationid&gt;&lt;/wcpayinfo&gt;&lt;/appmsg&gt;&lt;/msg&gt;";
}
const std::string kRefundNotice =
    "&lt;msg&gt;&lt;appmsg&gt;&lt;title&gt;&lt;![CDATA[转账过期退还通知]]&gt;&lt;/title&gt;"
    "&lt;des&gt;&lt;![CDATA[退还金额：25.50元]]&gt;&lt;/des&gt;&lt;/appmsg&gt;&lt;/msg&gt;";
const std::string kLinkNotice =
    "&lt;msg&gt;&lt;appmsg&gt;&lt;title&gt;一篇文章&lt;/title&gt;&lt;url&gt;https://example.com/a"
    "&lt;/url&gt;&lt;type&gt;5&lt;/type&gt;&lt;/appmsg&gt;&lt;/msg&gt;";

// A file as the service sends it: an app message of its own type, with no money in it.
const std::string kFileNotice =
    "&lt;msg&gt;&lt;appmsg&gt;&lt;title&gt;报价.xlsx&lt;/title&gt;&lt;type&gt;6&lt;/type&gt;"
    "&lt;appattach&gt;&lt;totallen&gt;1024&lt;/totallen&gt;&lt;/appattach&gt;&lt;/appmsg&gt;&lt;/"
    "msg&gt;";

// Transfers and refunds are told by their markers; anything else is no money, whatever its words.
// Money comes in a friend's chat only: in a group, the markers are anyone's to post.
TEST(TransferNoticeTest, ReadsKindAmountAndTransaction) {
  using rules::TransferKind;
  struct Case {
    const char* name;
    std::string content;
    TransferKind kind;
    std::string amount, id;
    std::string from = "@p1", to = "@me";
  } const cases[] = {
      {"payment", PaymentNotice("10.00", "42"), TransferKind::kTransfer, "10.00", "42"},
      {"payment with an empty amount", PaymentNotice(""), TransferKind::kTransfer, "",
       "100005000120161205"},
      {"refund", kRefundNotice, TransferKind::kRefund, "25.50", "24小时内未确认收款自动退回"},
      {"shared link", kLinkNotice, TransferKind::kNone, "", ""},
      {"file", kFileNotice, TransferKind::kNone, "", ""},
      {"amount cut off", "feedesc&gt;&lt;![CDATA[￥10.00", TransferKind::kNone, "", ""},
      {"link titled as a refund",
       "&lt;msg&gt;&lt;appmsg&gt;&lt;title&gt;转账过期退还通知&lt;/title&gt;&lt;type&gt;5&lt;/"
       "type&gt;&lt;/appmsg&gt;&lt;/msg&gt;",
       TransferKind::kNone, "", ""},
      {"payment from a group", PaymentNotice("10.00", "42"), TransferKind::kNone, "", "", "@@g1"},
      {"refund from a group", kRefundNotice, TransferKind::kNone, "", "", "@@g1"},
      {"payment to a group", PaymentNotice("10.00", "42"), TransferKind::kNone, "", "", "@me",
       "@@g1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const rules::TransferNotice notice = rules::ParseTransferNotice(c.from, c.to, c.content);
    EXPECT_EQ(notice.kind, c.kind);
    EXPECT_EQ(notice.amount, c.amount);
    EXPECT_EQ(notice.transaction_id, c.id);
    EXPECT_EQ(notice.IsPayment(), c.kind == TransferKind::kTransfer);
  }
}

// Only money as it is written reads as an amount.
TEST(TransferNoticeTest, PlainAmounts) {
  struct Case {
    std::string amount;
    bool plain;
  } const cases[] = {
      {"10.00", true},
      {"0.01", true},
      {"10", true},
      {"25.5", true},
      {"999999999.99", true},
      {"", false},
      {"abc", false},
      {"NaN", false},
      {"inf", false},
      {"-5.00", false},
      {"+5.00", false},
      {"1e20", false},
      {"1E2", false},
      {" 10.00", false},
      {"10.00 ", false},
      {"10.", false},
      {".5", false},
      {"10.000", false},
      {"1.2.3", false},
      {"1,000.00", false},
      {"１０.００", false},
      {"1000000000", false},
      {std::string(401, '9'), false},
  };
  for (const Case& c : cases) EXPECT_EQ(rules::IsPlainAmount(c.amount), c.plain) << c.amount;
}

TEST(TransferNoticeTest, AmountRangesIncludeBothEnds) {
  struct Case {
    std::string range;
    double amount;
    bool in;
  } const cases[] = {
      {"0.01 - 10", 10.00, true},
      {"10 - 20", 10.00, true},
      {"10 - 20", 9.99, false},
      {"10 - 20", 20.01, false},
      {"0.01 - 1", 0, false},
      {"5 - 10", 5, true},
      {"5 - 10", 4.99, false},
      // An end that is no plain number names no amount: it is never read as 0.
      {"5元 - 8元", 6, false},
      {"1e3 - 2e3", 1500, false},
      {"- 5", 3, false},
      {"- 5", 0, false},
      {"", 0, false},
      {"￥5 - 10", 0.01, false},
      {"￥5 - 10", 6, false},
      {"¥5 - 10", 0.01, false},
      {"５ - 10", 0.01, false},
      {"abc - 10", 0, false},
      // An end past the range of a double is the largest one, not 0.
      {"0.01 - 1" + std::string(400, '0'), 10.00, true},
      {"-1" + std::string(400, '0') + " - 0", -5, false},
      {"0.01 - 0." + std::string(400, '0') + "1", 10.00, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(rules::AmountInRange(c.range, c.amount), c.in) << c.range << " / " << c.amount;
  EXPECT_EQ(rules::LeadingAmount(" 12.5元"), 12.5);
  EXPECT_EQ(rules::LeadingAmount("abc"), 0);
  EXPECT_EQ(rules::LeadingAmount(std::string(401, '9')), std::numeric_limits<double>::max());
}

// A signed-in session with the friend 张三 (@p1); every send and invitation succeeds unless a test
// says otherwise.
class TransferTest : public GroupRulesFixture {
 protected:
  TransferTest() {
    app().tables.超级列表框_好友_列表_后台.AppendRow(
        {"1", "张三", "", "zs", "1", "", "", "@p1", "9001"});
    std::filesystem::create_directories(app().paths.secret_key_dir);
  }

  webclient::WebClient client = engine.Client();
  base::Table& list = app().tables.超级列表框_转帐_实时消息;
  base::Table& classes = app().tables.超级列表框_转帐_卡密_规则列表;

  base::RowId ListTransfer(const std::string& amount, const std::string& time = "12:00:00") {
    return list.AppendNumberedRow({"", "收入", "我", "张三", amount, "42", time, "未收款", "@p1"});
  }
  std::filesystem::path StockFile(const std::string& name) {
    return app().paths.secret_key_dir / (name + ".txt");
  }
  void WriteStock(const std::string& name, const std::string& bytes) {
    ASSERT_TRUE(base::WriteFileAtomically(StockFile(name), bytes));
  }
  std::string Stock(const std::string& name) {
    return base::ReadFileBytes(StockFile(name)).value_or("<missing>");
  }
  // A class as the loader lists it: the stock count and next code from its file.
  base::RowId AddClass(const std::string& name, const std::string& range,
                       const std::string& extra = "", const std::string& address = "") {
    const std::vector<std::string> codes = rules::SplitStockCodes(Stock(name));
    return classes.InsertFilledRow(-1,
                                   {"", name, range, std::to_string(codes.size()), extra, "", "",
                                    "", address, codes.empty() ? "" : codes.front()},
                                   1, base::Table::Numbering::kPosition);
  }
  std::vector<std::string> ClassCells(base::RowId id) const {
    return classes.GetRowById(id)->cells;
  }
  base::IniDocument Counter(const std::string& name) {
    return base::ReadIniFile(app().paths.secret_key_dir / (name + ".ini"));
  }
  Lines TransferLog() const {
    Lines lines;
    for (const auto& call : port.Calls())
      if (call.what == "AppendLine" && call.control == base::Controls::编辑框_转帐日志)
        lines.push_back(WithoutTime(call.text));
    return lines;
  }
  Lines Banners() const {
    Lines texts;
    for (const auto& call : port.Calls())
      if (call.what == "SetText" && call.control == base::Controls::标签_帐户提示)
        texts.push_back(call.text);
    return texts;
  }
  // Waits for the banners' flashing thread too: up to two flashes of three seconds, after
  // whatever holds them.
  void WaitForBanners(std::size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(40);
    while (Banners().size() < count && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::vector<std::string> Invitations() const {
    std::vector<std::string> invited;
    for (const auto& request : server.RequestsTo(fake::kUpdateChatRoomPath)) {
      const nlohmann::json body = nlohmann::json::parse(request.body);
      invited.push_back(body.value("AddMemberList", std::string()) + " in " +
                        body.value("ChatRoomName", std::string()));
    }
    return invited;
  }
};

// Rows as listed: "收入" from anyone else, "支出" when the user pays; names from the full friend
// list; a refund shows its refunded amount and the refund text.
TEST_F(TransferTest, IntakeListsTransfersAndRefunds) {
  struct Case {
    const char* name;
    std::string from, to, content;
    Lines row;
  } const cases[] = {
      {"incoming",
       "@p1",
       "@me",
       PaymentNotice("10.00", "42"),
       {"1", "收入", "我", "张三", "10.00", "42", "9:30", "未收款", "@p1"}},
      {"outgoing",
       "@me",
       "@p1",
       PaymentNotice("3.00", "43"),
       {"2", "支出", "张三", "我", "3.00", "43", "9:30", "未收款", "@p1"}},
      {"refund",
       "@p1",
       "@me",
       kRefundNotice,
       {"3", "收入", "我", "张三", "25.50", "24小时内未确认收款自动退回", "9:30", "未收款", "@p1"}},
      {"from a stranger",
       "@x",
       "@me",
       PaymentNotice("1.00", "44"),
       {"4", "收入", "我", "", "1.00", "44", "9:30", "未收款", "@x"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine.HandleTransferMessage(c.from, c.to, c.content, "9:30");
    EXPECT_EQ(list.GetRow(list.RowCount() - 1)->cells, c.row);
  }
}

// The user's own payment is only listed: no worker, lamp or banner.
TEST_F(TransferTest, OutgoingPaymentStartsNothing) {
  app().tables.超级列表框_转帐_回复规则.AppendRow({"", "0 - 100", "文本", "固定", "谢谢"}, 1);
  engine.HandleTransferMessage("@me", "@p1", PaymentNotice("3.00"), "9:30");
  EXPECT_EQ(app().threads.RunningCount(), 0u);
  for (const auto& call : port.Calls()) {
    EXPECT_NE(call.control, base::Controls::超级按钮_灯_转帐消息);
    EXPECT_NE(call.control, base::Controls::标签_帐户提示);
  }
  EXPECT_TRUE(server.Requests().empty());
}

// An incoming payment lights the lamp and shows both banners in order while its workers run at
// once: the synchronisation thread is not held by the flash.
TEST_F(TransferTest, IncomingPaymentLightsLampShowsBothBannersAndRunsWorkers) {
  app().tables.超级列表框_转帐_回复规则.AppendRow({"", "0 - 100", "文本", "固定", "谢谢"}, 1);
  WriteStock("月卡", "A\r\nB\r\nC\r\nD\r\nE\r\nF\r\n");
  AddClass("月卡", "1 - 100");
  app().tables.超级列表框_转帐_加群规则.AppendRow({"", "0 - 100", "读书会", "", "@@g1", "7001"}, 1);
  // The replies go out while the first banner still flashes: the flash is held at it until
  // they have (a worker that waited for the banners would not come, and the wait would end).
  const auto replies_during_first_banner = std::make_shared<std::atomic<bool>>(false);
  port.OnText([this, replies_during_first_banner](base::Control control, const std::string& text) {
    if (control == base::Controls::标签_帐户提示 && text == "发财啦！收到一笔转帐，赶快用手机领取吧")
      *replies_during_first_banner = server.WaitForRequests(3, std::chrono::seconds(30));
  });
  engine.HandleTransferMessage("@p1", "@me", PaymentNotice("10.00"), "9:30");
  EXPECT_EQ(port.GetButtonColours(base::Controls::超级按钮_灯_转帐消息).normal, rules::kLampPink);
  WaitForBanners(3);
  EXPECT_TRUE(*replies_during_first_banner);
  EXPECT_EQ(Banners(), (Lines{"发财啦！收到一笔转帐，赶快用手机领取吧",
                              "挖蛇！张三给您转帐啦，赶快用手机收钱吧！",
                              app().state.session.Get().MyNickName + " 您今天真棒！"}));
  WaitForWorkers();
  const Lines sent = SentTexts("@p1");  // the two workers run side by side
  EXPECT_EQ(std::multiset<std::string>(sent.begin(), sent.end()),
            (std::multiset<std::string>{"谢谢", "A"}));
  EXPECT_EQ(Invitations(), Lines{"@p1 in @@g1"});
}

// What each incoming type-49 message starts, with a rule of every family whose range holds any
// number: a payment everything; a refund only the reply; a shared link or a file nothing at all,
// not even a row; an amount that is not money as written is listed and logged, and starts no
// worker (read by its leading number, "1e20" was 1, "-5.00" -5 and "abc" 0). Whatever a group
// message holds, it is no money: no code is sold and nothing is sent into the group.
TEST_F(TransferTest, OnlyMoneyStartsAnything) {
  const std::string big = std::string(401, '9');
  // Every amount a leading-number reading could give but a negative one (a rule's ends are plain
  // numbers): 0 for "abc", 1 for "1e20", the largest double for 401 digits.
  const std::string range = "0 - " + big;
  app().tables.超级列表框_转帐_回复规则.AppendRow({"", range, "文本", "固定", "谢谢"}, 1);
  app().tables.超级列表框_转帐_加群规则.AppendRow({"", range, "读书会", "", "@@g1", "7001"}, 1);
  const auto unreadable = [](const std::string& amount) {
    return Lines{"收到 张三 转帐，金额“" + amount +
                 "”无法识别，不自动回复、不邀请入群、不发送卡密 "};
  };
  struct Case {
    const char* name;
    std::string content;
    bool listed;
    Lines replies;
    bool invited_and_sold;
    Lines log;
    std::string from = "@p1", to = "@me";
  } const cases[] = {
      {"payment", PaymentNotice("10.00"), true, {"谢谢"}, true, {}},
      {"refund", kRefundNotice, true, {"谢谢"}, false, {}},
      {"shared link", kLinkNotice, false, {}, false, {}},
      {"file", kFileNotice, false, {}, false, {}},
      {"letters", PaymentNotice("abc"), true, {}, false, unreadable("abc")},
      {"not a number", PaymentNotice("NaN"), true, {}, false, unreadable("NaN")},
      {"negative", PaymentNotice("-5.00"), true, {}, false, unreadable("-5.00")},
      {"exponent", PaymentNotice("1e20"), true, {}, false, unreadable("1e20")},
      {"401 digits", PaymentNotice(big), true, {}, false, unreadable(big)},
      {"empty", PaymentNotice(""), true, {}, false, unreadable("")},
      {"payment from a group", PaymentNotice("10.00"), false, {}, false, {}, "@@g1"},
      {"refund from a group", kRefundNotice, false, {}, false, {}, "@@g1"},
      {"payment to a group", PaymentNotice("10.00"), false, {}, false, {}, "@p1", "@@g1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteStock("月卡", "A\r\n");
    classes.DeleteAllRows();
    AddClass("月卡", range);
    server.ClearRequests();
    const std::size_t calls_before = port.Calls().size();
    const std::size_t log_before = TransferLog().size();
    const int rows_before = list.RowCount();

    engine.HandleTransferMessage(c.from, c.to, c.content, "9:30");
    // The banners are not what this test is about: their three seconds each are cut short.
    app().threads.RequestStop(app().state.BannerFlashThreadHandle.load());
    WaitForWorkers();

    EXPECT_EQ(list.RowCount() - rows_before, c.listed ? 1 : 0);
    bool lamp = false, banner = false;
    const auto calls = port.Calls();
    for (std::size_t i = calls_before; i < calls.size(); ++i) {
      lamp = lamp || calls[i].control == base::Controls::超级按钮_灯_转帐消息;
      banner = banner || calls[i].control == base::Controls::标签_帐户提示;
    }
    EXPECT_EQ(lamp, c.listed);
    EXPECT_EQ(banner, c.listed);
    const Lines sent = SentTexts("@p1");
    Lines expected = c.replies;
    if (c.invited_and_sold) expected.push_back("A");
    EXPECT_EQ(std::multiset<std::string>(sent.begin(), sent.end()),
              std::multiset<std::string>(expected.begin(), expected.end()));
    EXPECT_EQ(SentTexts("@@g1"), Lines{});
    EXPECT_EQ(Invitations(), c.invited_and_sold ? Lines{"@p1 in @@g1"} : Lines{});
    EXPECT_EQ(Stock("月卡"), c.invited_and_sold ? "" : "A\r\n");
    Lines refused;
    const Lines log = TransferLog();
    for (std::size_t i = log_before; i < log.size(); ++i)
      if (log[i].find("无法识别") != std::string::npos) refused.push_back(log[i]);
    EXPECT_EQ(refused, c.log);
  }
}

// Every checked rule whose range holds the amount acts; a random reply sends one piece; a
// picture reply whose file is not there (the prompt the dialog shows before a file is chosen)
// sends nothing, least of all its path as text.
TEST_F(TransferTest, AutoReplyActsOnEveryMatchingRule) {
  base::Table& rules = app().tables.超级列表框_转帐_回复规则;
  rules.AppendRow({"", "0.01 - 10", "文本", "固定", "甲"}, 1);
  rules.AppendRow({"", "10 - 20", "文本", "随机", "乙<br/>乙"}, 1);
  rules.AppendRow({"", "10 - 20", "图片", "随机", "请选择图片保存的文件夹"}, 1);
  rules.AppendRow({"", "0 - 100", "文本", "固定", "未勾选"}, 0);
  rules.AppendRow({"", "20 - 30", "文本", "固定", "范围外"}, 1);
  rules::ApplyTransferAnswerRules(client, ListTransfer("10.00"));
  EXPECT_EQ(SentTexts("@p1"), (Lines{"甲", "乙"}));
  EXPECT_TRUE(server.RequestsTo(fake::kUploadPath).empty());
  EXPECT_EQ(TransferLog(), (Lines{"自动回复：发送文本固定成功！内容：甲 ..",
                                  "自动回复：发送文本随机成功！内容：乙 ..",
                                  "自动回复：图片文件不存在，未发送：请选择图片保存的文件夹 .."}));
}

// A picture reply made in the dialog (its file chosen with "选择文件"), saved as "×" saves it and
// loaded: the payer gets the picture through the upload and the picture send, never its path.
// Once the file is gone, the rule is logged and sends nothing.
TEST_F(TransferTest, PictureReplyFromTheDialogSendsThePicture) {
  const std::filesystem::path picture = dir() / "收款成功.png";
  ASSERT_TRUE(base::WriteFileAtomically(picture, std::string("\x89PNG\r\n\x1a\n", 8) + "pixels"));
  const ui::RuleDialogDescription& dialog = *ui::DescribeRuleDialog(RuleFamilyId::kTransferAnswer);
  base::Table dialog_list("超级列表框1", dialog.list_columns);
  const ui::ControlValues inputs{{"编辑框1", {"0.01"}},
                                 {"编辑框2", {"100"}},
                                 {"组合框1", {"回复图片", 1}},
                                 {"组合框2", {"固定", 0}},
                                 {"编辑框3", {picture.string()}}};
  ui::EditRules(dialog, inputs, {}, ui::kAddRule, true, dialog_list, -1);
  const rules::RuleFamily& family = rules::GetRuleFamily(RuleFamilyId::kTransferAnswer);
  ASSERT_TRUE(rules::WriteRuleTable(family, rules::RuleFilePath(app().paths, family), dialog_list));
  rules::LoadTransferAnswerRules(app(), rules::kLoadIntoRuleTable);

  rules::ApplyTransferAnswerRules(client, ListTransfer("10.00"));
  EXPECT_EQ(server.RequestsTo(fake::kUploadPath).size(), 1u);
  const auto picture_sends = server.RequestsTo(fake::kSendMsgImgPath);
  ASSERT_EQ(picture_sends.size(), 1u);
  EXPECT_NE(picture_sends[0].body.find("\"@p1\""), std::string::npos);
  EXPECT_TRUE(server.RequestsTo(fake::kSendMsgPath).empty());
  EXPECT_EQ(TransferLog(), Lines{"自动回复：发送图片成功！内容：" + picture.string() + " .."});

  std::filesystem::remove(picture);
  server.ClearRequests();
  rules::ApplyTransferAnswerRules(client, ListTransfer("10.00"));
  EXPECT_TRUE(server.RequestsTo(fake::kUploadPath).empty());
  EXPECT_TRUE(server.RequestsTo(fake::kSendMsgPath).empty());
  EXPECT_EQ(TransferLog().back(), "自动回复：图片文件不存在，未发送：" + picture.string() + " ..");
}

// The notice follows a successful invitation only, trimmed, to the payer himself.
TEST_F(TransferTest, InvitationSendsItsNoticeOnlyAfterSuccess) {
  base::Table& rules = app().tables.超级列表框_转帐_加群规则;
  rules.AppendRow({"", "0.01 - 10", "读书会", "  欢迎入群 ", "@@g1", "7001"}, 1);
  rules.AppendRow({"", "10 - 20", "二群", "   ", "@@g2", "7002"}, 1);
  rules::ApplyTransferAddGroupRules(client, ListTransfer("10.00"));
  EXPECT_EQ(Invitations(), (Lines{"@p1 in @@g1", "@p1 in @@g2"}));
  EXPECT_EQ(SentTexts("@p1"), Lines{"欢迎入群"});
  EXPECT_EQ(TransferLog(), (Lines{" 收到  张三 转帐，邀请加入群 读书会成功",
                                  "向 张三 发送提示语成功！内容为：欢迎入群",
                                  " 收到  张三 转帐，邀请加入群 二群成功"}));

  server.ClearRequests();
  fake::ScriptAll(server, 1);
  rules::ApplyTransferAddGroupRules(client, ListTransfer("5"));
  EXPECT_EQ(Invitations(), Lines{"@p1 in @@g1"});
  EXPECT_TRUE(SentTexts("@p1").empty());
  EXPECT_EQ(TransferLog().back(), " 收到  张三 转帐，邀请加入群 读书会失败");
}

// Two codes, two sales: each takes the first code out of the file, the row follows the file,
// the counter records each sale; the last one switches the class off.
TEST_F(TransferTest, SalesTakeCodesFromTheStockFileUntilItIsEmpty) {
  WriteStock("月卡", "A\r\nB\r\n");
  const base::RowId id = AddClass("月卡", "0.01 - 10", "谢谢惠顾");

  rules::ApplyTransferSellTicketRules(client, ListTransfer("10.00", "9:30"));
  EXPECT_EQ(SentTexts("@p1"), (Lines{"A", "谢谢惠顾"}));
  EXPECT_EQ(Stock("月卡"), "B\r\n");
  EXPECT_EQ(ClassCells(id),
            (Lines{"1", "月卡", "0.01 - 10", "1", "谢谢惠顾", "张三", "9:30", "", "", "B"}));
  EXPECT_EQ(classes.GetRowById(id)->check, 1);
  WaitForBanners(1);
  EXPECT_EQ(Banners().at(0), "有卡密库存不足5条啦，请赶快补卡吧");

  rules::ApplyTransferSellTicketRules(client, ListTransfer("10.00", "9:31"));
  EXPECT_EQ(SentTexts("@p1"), (Lines{"A", "谢谢惠顾", "B", "谢谢惠顾"}));
  EXPECT_EQ(Stock("月卡"), "");
  EXPECT_EQ(ClassCells(id),
            (Lines{"1", "月卡", "0.01 - 10", "0", "谢谢惠顾", "张三", "9:31", "", "", ""}));
  EXPECT_EQ(classes.GetRowById(id)->check, 0);
  EXPECT_EQ(TransferLog(),
            (Lines{"收到转帐向 张三 发送卡密成功！卡密为：A", "发送附加内容成功！内容为：谢谢惠顾",
                   "收到转帐向 张三 发送卡密成功！卡密为：B", "发送附加内容成功！内容为：谢谢惠顾",
                   "所有卡密库存已用完，关闭该条规则..... "}));
  WaitForBanners(2);
  EXPECT_EQ(Banners().at(1), "有卡密库存已用光啦，请赶快补卡吧");

  const base::IniDocument counter = Counter("月卡");
  EXPECT_EQ(counter.Get("configure", "total"), "2");
  EXPECT_EQ(counter.Get("configure", "NickName1"), "张三");
  EXPECT_EQ(counter.Get("configure", "Code1"), "A");
  EXPECT_EQ(counter.Get("configure", "Code2"), "B");
  EXPECT_NE(counter.Get("configure", "Time2").find("年"), std::string::npos);

  // Switched off, the class sells no more.
  server.ClearRequests();
  rules::ApplyTransferSellTicketRules(client, ListTransfer("10.00"));
  EXPECT_TRUE(SentTexts("@p1").empty());
}

// A class stored by hand (or by an older version) with a price that is no plain number sells
// nothing, for a cent or for any amount, and its load says so once; a plain range sells from its
// lowest price on.
TEST_F(TransferTest, StoredPriceThatIsNoNumberSellsNothing) {
  const struct {
    std::string money, amount;
    bool sold, logged;
  } cases[] = {
      {"￥5 - 10", "0.01", false, true}, {"¥5 - 10", "0.01", false, true},
      {"５ - 10", "0.01", false, true},  {"￥5 - 10", "6", false, true},
      {"5 - 10", "5", true, false},      {"5 - 10", "4.99", false, false},
  };
  const std::filesystem::path rule_file = app().paths.rule_dir / "TransferSellTicket .ini";
  std::filesystem::create_directories(app().paths.rule_dir);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.money + " / " + c.amount);
    WriteStock("月卡", "A\r\nB\r\n");
    base::IniDocument stored;
    stored.Set("configure", "total", "1");
    stored.Set("configure", "Name1", "月卡");
    stored.Set("configure", "money1", c.money);
    stored.Set("configure", "address1", StockFile("月卡").string());
    stored.Set("configure", "choice1", "1");
    ASSERT_TRUE(base::WriteIniFile(rule_file, stored));
    const std::size_t log_before = TransferLog().size();
    rules::LoadTransferSellTicketRules(app());
    Lines load_log = TransferLog();
    load_log.erase(load_log.begin(), load_log.begin() + static_cast<std::ptrdiff_t>(log_before));
    EXPECT_EQ(load_log, c.logged ? Lines{"规则文件 TransferSellTicket .ini 第1条的售价“" + c.money +
                                         "”不是数字，该规则不起作用 "}
                                 : Lines{});
    server.ClearRequests();
    rules::ApplyTransferSellTicketRules(client, ListTransfer(c.amount));
    EXPECT_EQ(SentTexts("@p1"), c.sold ? Lines{"A"} : Lines{});
    EXPECT_EQ(Stock("月卡"), c.sold ? "B\r\n" : "A\r\nB\r\n");
  }
}

// A stock file as the user may leave it: a last code without CR LF is sold once, and an empty line
// is not a code, so the class is switched off once its last code is sold; the stored path of the
// class is never what is read.
TEST_F(TransferTest, SaleReadsTheClassFileWhateverItsLastLine) {
  WriteStock("周卡", "\r\nA\r\nB");
  WriteStock("别处", "X\r\n");
  const base::RowId id = AddClass("周卡", "0 - 100", "", StockFile("别处").string());
  for (int sale = 0; sale < 3; ++sale)
    rules::ApplyTransferSellTicketRules(client, ListTransfer("1"));
  EXPECT_EQ(SentTexts("@p1"), (Lines{"A", "B"}));
  EXPECT_EQ(Stock("周卡"), "\r\n");
  EXPECT_EQ(Stock("别处"), "X\r\n");
  EXPECT_EQ(ClassCells(id)[3], "0");  // the empty line is nothing to sell
  EXPECT_EQ(classes.GetRowById(id)->check, 0);
  EXPECT_EQ(TransferLog().back(), "所有卡密库存已用完，关闭该条规则..... ");
  EXPECT_EQ(Counter("周卡").Get("configure", "total"), "2");
}

// Stock files as users write them: LF or mixed line ends hold one code a line, and the codes
// not sold keep their bytes, also bytes that are no GB18030 character. The stock left is the
// lines that hold a code: a file whose last code is sold and an empty line left switches the
// class off, as an empty file does.
TEST_F(TransferTest, SaleTakesOneLineOfAnyStockFile) {
  struct Case {
    const char* name;
    std::string before, after;
    std::string left, next;
  } const cases[] = {
      {"LF", "A\nB\nC\n", "B\nC\n", "2", "B"},
      {"mixed", "A\r\nB\nC", "B\nC", "2", "B"},
      {"stray bytes", "A\r\n\xFF\x80\x30\r\n\x81\n", "\xFF\x80\x30\r\n\x81\n", "2",
       base::Gb18030ToUtf8("\xFF\x80\x30")},
      {"one line break too many", "A\r\n\r\n", "\r\n", "0", ""},
      {"empty lines between", "A\r\n\r\n\nB\r\n", "\r\n\nB\r\n", "1", "B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.ClearRequests();
    WriteStock("月卡", c.before);
    classes.ReplaceAllRows({});
    const base::RowId id = AddClass("月卡", "0 - 100");
    rules::ApplyTransferSellTicketRules(client, ListTransfer("10"));
    EXPECT_EQ(SentTexts("@p1"), Lines{"A"});
    EXPECT_EQ(Stock("月卡"), c.after);
    EXPECT_EQ(ClassCells(id)[3], c.left);
    EXPECT_EQ(ClassCells(id)[9], c.next);
    EXPECT_EQ(classes.GetRowById(id)->check, c.left == "0" ? 0 : 1);
    EXPECT_EQ(TransferLog().back() == "所有卡密库存已用完，关闭该条规则..... ", c.left == "0");
  }
}

// A class whose row still says it has stock while its file holds no code (emptied to blank
// lines, removed, or moved to a new class name by a rename): the buyer who paid gets nothing,
// so the log says who, and the class is switched off as when its stock runs out.
TEST_F(TransferTest, SaleThatFindsNoCodeIsLoggedAndSwitchesTheClassOff) {
  struct Case {
    const char* name;
    std::optional<std::string> stock;  // nullopt: no file of the class's name
    bool renamed;                      // its codes are in 周卡.txt now
  } const cases[] = {
      {"blank lines only", "\r\n\n\r\n", false},
      {"stock file removed", std::nullopt, false},
      {"class renamed", std::nullopt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(StockFile("月卡"));
    std::filesystem::remove(StockFile("周卡"));
    if (c.stock) WriteStock("月卡", *c.stock);
    if (c.renamed) WriteStock("周卡", "W\r\n");
    classes.ReplaceAllRows({});
    const base::RowId id = classes.InsertFilledRow(
        -1, {"", "月卡", "0 - 100", "1", "谢谢惠顾", "", "", "", "", "A"}, 1,
        base::Table::Numbering::kPosition);
    server.ClearRequests();
    const std::size_t banners = Banners().size();
    const std::size_t logged = TransferLog().size();

    rules::ApplyTransferSellTicketRules(client, ListTransfer("10", "9:30"));
    EXPECT_TRUE(server.Requests().empty());
    const Lines log = TransferLog();
    EXPECT_EQ(Lines(log.begin() + static_cast<std::ptrdiff_t>(logged), log.end()),
              Lines{"收到转帐向 张三 发送卡密失败！卡类 月卡 没有可发送的卡密，关闭该条规则..... "});
    EXPECT_EQ(classes.GetRowById(id)->check, 0);
    EXPECT_EQ(ClassCells(id), (Lines{"1", "月卡", "0 - 100", "0", "谢谢惠顾", "", "", "", "", ""}));
    WaitForBanners(banners + 1);
    EXPECT_EQ(Banners().back(), "有卡密库存已用光啦，请赶快补卡吧");
    EXPECT_EQ(Stock("周卡"), c.renamed ? "W\r\n" : "<missing>");
    EXPECT_FALSE(std::filesystem::exists(app().paths.secret_key_dir / "月卡.ini"));
  }
}

// A class whose name would lead out of the stock folder sells nothing.
TEST_F(TransferTest, UnsafeClassNameSellsNothing) {
  std::filesystem::create_directories(app().paths.secret_key_dir / "sub");
  WriteStock("sub/x", "A\r\n");
  AddClass("sub/x", "0 - 100");
  rules::ApplyTransferSellTicketRules(client, ListTransfer("1"));
  EXPECT_TRUE(server.Requests().empty());
  EXPECT_EQ(Stock("sub/x"), "A\r\n");
}

// A code's send that ends in no confirmed sale. One the service cannot have seen (no connection
// was made) or that it refused leaves file, counter and row as they were: the code is offered
// again. One handed to the service without an answer (the worker stopped as at the program's end,
// a reply that is none of the service's) may have reached the buyer: the code stays out of the
// stock, listed as unconfirmed, and the log does not call it failed. A class whose journal
// cannot be read sends nothing and keeps the journal's codes out of the stock.
TEST_F(TransferTest, CodeSendWithoutConfirmation) {
  enum class Send {
    kRefused,
    kNoConnection,
    kStoppedWhileHeld,
    kNoServiceReply,
    kJournalUnreadable
  };
  const std::string unanswered =
      "收到转帐向 张三 发送卡密未确认！卡密为：A "
      "已交给服务但未收到回应，买家可能已收到：该卡密不再出售，"
      "已列为未确认发送的卡密，请在卡密管理中核对处理 ";
  struct Case {
    const char* name;
    Send send;
    Lines sent;         // the texts the service was asked to send
    Lines log;          // the lines the sale added to the transfer log
    std::string stock;  // 月卡.txt afterwards; it held A and B
    Lines unconfirmed;  // the class's unconfirmed codes afterwards
    int check;          // the class's check state afterwards
    Lines stock_cells;  // its 库存 and 预发的卡密 afterwards
  } const cases[] = {
      {"refused by the service",
       Send::kRefused,
       {"A"},
       {"收到转帐向 张三 发送卡密失败！卡密为：A"},
       "A\r\nB\r\n",
       {},
       1,
       {"2", "A"}},
      {"no connection made",
       Send::kNoConnection,
       {},
       {"收到转帐向 张三 发送卡密失败！卡密为：A"},
       "A\r\nB\r\n",
       {},
       1,
       {"2", "A"}},
      {"stopped while the service holds it",
       Send::kStoppedWhileHeld,
       {"A"},
       {unanswered},
       "B\r\n",
       {"A"},
       1,
       {"1", "B"}},
      {"answered by a gateway's error page",
       Send::kNoServiceReply,
       {"A"},
       {unanswered},
       "B\r\n",
       {"A"},
       1,
       {"1", "B"}},
      {"journal that cannot be read",
       Send::kJournalUnreadable,
       {},
       {"收到转帐向 张三 发送卡密失败！卡类 月卡 "
        "的未确认卡密记录（月卡.journal）无法读取，该卡类不会售卡，"
        "请检查该文件，关闭该条规则..... "},
       "A\r\nB\r\n",
       {"X"},
       0,
       {"2", "A"}},
  };
  const std::filesystem::path journal = rules::CodeJournalPath(StockFile("月卡"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteStock("月卡", "A\r\nB\r\n");
    std::filesystem::remove(journal);
    if (c.send == Send::kJournalUnreadable) {
      // An unconfirmed code of an earlier run, which must never join the stock again.
      ASSERT_TRUE(rules::WriteCodeJournal(journal, {{"1", "", "月卡", "X", "李四", "8时"}}));
    }
    classes.ReplaceAllRows({});
    const base::RowId id = AddClass("月卡", "0 - 100", "谢谢惠顾");
    const Lines before = ClassCells(id);
    fake::ScriptAll(server, c.send == Send::kRefused ? 1 : 0);
    if (c.send == Send::kStoppedWhileHeld)
      server.Reply(fake::kSendMsgPath, {.body = fake::SendMsgText(0), .hang = true});
    if (c.send == Send::kNoServiceReply)
      server.Reply(fake::kSendMsgPath, {.status = 502, .body = "<html>502 Bad Gateway</html>"});
    if (c.send == Send::kNoConnection) {
      app().state.send_templates.Update([](base::SendTemplateValues& values) {
        values.WxSendMsgUrl = "https://wx.localhost:1/cgi-bin/mmwebwx-bin/webwxsendmsg";
      });
    }
    server.ClearRequests();
    const std::size_t logged = TransferLog().size();

    const base::RowId transfer = ListTransfer("10.00");
    if (c.send == Send::kStoppedWhileHeld) {
      const base::ThreadId worker = rules::ApplyTransferSellTicketRulesThread(client, transfer);
      ASSERT_NE(worker, 0u);
      ASSERT_TRUE(server.WaitForRequests(1));
      // As at the program's end: the worker is stopped while the service holds its send.
      EXPECT_TRUE(app().threads.StopAndJoin(worker, std::chrono::seconds(30)));
      server.ReleaseHangs();
    } else if (c.send == Send::kJournalUnreadable) {
      testing_support::UnreadableFile unreadable(journal);
      rules::ApplyTransferSellTicketRules(client, transfer);
    } else {
      rules::ApplyTransferSellTicketRules(client, transfer);
    }
    webclient::PrepareSendMessageTemplate(client);

    EXPECT_EQ(SentTexts("@p1"), c.sent);
    const Lines log = TransferLog();
    EXPECT_EQ(Lines(log.begin() + static_cast<std::ptrdiff_t>(logged), log.end()), c.log);
    EXPECT_EQ(Stock("月卡"), c.stock);
    Lines unconfirmed;
    const auto entries = rules::UnconfirmedCodeSales(app().paths, "月卡");
    ASSERT_TRUE(entries);
    for (const auto& entry : *entries) unconfirmed.push_back(entry.code);
    EXPECT_EQ(unconfirmed, c.unconfirmed);
    EXPECT_EQ(classes.GetRowById(id)->check, c.check);
    Lines cells = before;
    cells[3] = c.stock_cells[0];
    cells[9] = c.stock_cells[1];
    EXPECT_EQ(ClassCells(id), cells);  // no last buyer, no sale time
    EXPECT_FALSE(std::filesystem::exists(app().paths.secret_key_dir / "月卡.ini"));
  }
}

// A confirmed sale whose counter file cannot be written is still a sale (the code is out of the
// stock and out of the journal), and the log says it went uncounted.
TEST_F(TransferTest, ConfirmedSaleWhoseCounterCannotBeWrittenIsLogged) {
  WriteStock("月卡", "A\r\nB\r\n");
  const base::RowId id = AddClass("月卡", "0 - 100");
  std::filesystem::create_directory(app().paths.secret_key_dir / "月卡.ini");
  rules::ApplyTransferSellTicketRules(client, ListTransfer("10.00", "9:30"));
  EXPECT_EQ(SentTexts("@p1"), Lines{"A"});
  EXPECT_EQ(TransferLog(), (Lines{"收到转帐向 张三 发送卡密成功！卡密为：A",
                                  "卡密已发送，但卡类 月卡 的售卡记录文件无法写入，本次售出未计数 "}));
  EXPECT_EQ(Stock("月卡"), "B\r\n");
  EXPECT_FALSE(std::filesystem::exists(rules::CodeJournalPath(StockFile("月卡"))));
  EXPECT_EQ(ClassCells(id)[3], "1");
}

// Buyers of one class at the same time, each send held a while: every buyer gets his own code,
// and the file and the counter account for every sale.
TEST_F(TransferTest, ConcurrentBuyersNeverShareACode) {
  WriteStock("月卡", "A\r\nB\r\nC\r\nD\r\nE\r\n");
  const base::RowId id = AddClass("月卡", "0 - 100");
  testing_support::ScriptedReply held;
  held.body = fake::SendMsgText(0);
  held.delay = std::chrono::milliseconds(150);
  server.Reply(fake::kSendMsgPath, held);
  for (int buyer = 0; buyer < 4; ++buyer)
    ASSERT_NE(rules::ApplyTransferSellTicketRulesThread(client, ListTransfer("10")), 0u);
  WaitForWorkers();
  const Lines sent = SentTexts("@p1");
  EXPECT_EQ(std::set<std::string>(sent.begin(), sent.end()),
            (std::set<std::string>{"A", "B", "C", "D"}));
  EXPECT_EQ(sent.size(), 4u);
  EXPECT_EQ(Stock("月卡"), "E\r\n");
  EXPECT_EQ(ClassCells(id)[3], "1");
  EXPECT_EQ(ClassCells(id)[9], "E");
  const base::IniDocument counter = Counter("月卡");
  EXPECT_EQ(counter.Get("configure", "total"), "4");
  std::set<std::string> counted;
  for (int n = 1; n <= 4; ++n) counted.insert(counter.Get("configure", "Code" + std::to_string(n)));
  EXPECT_EQ(counted, (std::set<std::string>{"A", "B", "C", "D"}));
}

// The stock editor saves while sales take codes from the same file: every code is either sold
// once or still in the file, and the codes the editor added are kept.
TEST_F(TransferTest, EditorSaveDuringSalesLosesAndDoublesNoCode) {
  std::string original;
  std::vector<std::string> all;
  for (int i = 0; i < 20; ++i) {
    all.push_back("C" + std::to_string(i));
    original += all.back() + "\r\n";
  }
  WriteStock("月卡", original);
  AddClass("月卡", "0 - 100");
  const std::string opened = *ui::ReadCardStockText(app(), "月卡");
  // Each sale holds the file while its code is sent: the save comes after some sales and
  // before others.
  testing_support::ScriptedReply held;
  held.body = fake::SendMsgText(0);
  held.delay = std::chrono::milliseconds(30);
  server.Reply(fake::kSendMsgPath, held);
  for (int buyer = 0; buyer < 8; ++buyer)
    ASSERT_NE(rules::ApplyTransferSellTicketRulesThread(client, ListTransfer("10")), 0u);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (SentTexts("@p1").size() < 2 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  std::string edited = opened + "N1\nN2\n";
  ASSERT_EQ(ui::SaveCardStock(app(), "月卡", opened, edited).outcome,
            ui::StockSave::Outcome::kSaved);
  WaitForWorkers();
  all.push_back("N1");
  all.push_back("N2");
  const Lines sold = SentTexts("@p1");
  EXPECT_EQ(sold.size(), 8u);
  std::vector<std::string> seen = rules::SplitStockCodes(Stock("月卡"));
  seen.insert(seen.end(), sold.begin(), sold.end());
  std::sort(seen.begin(), seen.end());
  std::sort(all.begin(), all.end());
  EXPECT_EQ(seen, all);
}

// A transfer row the user deleted before its workers ran does nothing.
TEST_F(TransferTest, WorkersOnDeletedRowsDoNothing) {
  WriteStock("月卡", "A\r\n");
  AddClass("月卡", "0 - 100");
  app().tables.超级列表框_转帐_回复规则.AppendRow({"", "0 - 100", "文本", "固定", "谢谢"}, 1);
  const base::RowId gone = ListTransfer("10");
  ASSERT_TRUE(list.DeleteRowById(gone));
  rules::ApplyTransferSellTicketRules(client, gone);
  rules::ApplyTransferAnswerRules(client, gone);
  EXPECT_TRUE(server.Requests().empty());
  EXPECT_EQ(Stock("月卡"), "A\r\n");
}

}  // namespace
