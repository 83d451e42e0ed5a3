/*
 * Drives the main window's page handlers through a live window and a scripted fake web service,
 * then checks what each click, menu item or direct handler call leaves in the shared tables, the
 * status label, files on disk and the requests the service recorded. Each test gets a fresh
 * MainWindow built on the fixture's app and its own WebClient, with the Qt window port rooted at
 * that window. Worker-thread work is awaited by pumping events until the running thread count
 * reaches zero, and status text by pumping until the label matches exactly. Tables are seeded
 * straight through app().tables, and windows an action opens are looked up by object name once
 * they appear. Case-table tests reset tables, recorded requests and the status label at the top of
 * each pass, so one case cannot satisfy the next one's checks.
 */
#include "ui/page_handlers.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <fstream>
#include <iterator>

#include "base/file_io.h"
#include "rules/prepaid_code_journal.h"
#include "rules/prepaid_sale.h"
#include "support/fake_wechat_send.h"
#include "support/fake_wechat_session.h"
#include "support/fake_wechat_sync.h"
#include "support/read_observer.h"
#include "support/temp_folder.h"
#include "support/web_test_fixture.h"
#include "ui/bulk_send_window.h"
#include "ui/card_rule_window.h"
#include "ui/card_stock_window.h"
#include "ui/core/page_hints.h"
#include "ui/core/stock_editor_binding.h"
#include "ui/create_group_window.h"
#include "ui/friend_search_window.h"
#include "ui/main_window.h"
#include "ui/message_filter_windows.h"
#include "ui/message_viewer_window.h"
#include "ui/qt_window_port.h"
#include "ui/table_model.h"
#include "ui/window_parts.h"
#include "ui_test_support.h"
#include "webclient/member_records.h"
#include "webclient/send_message.h"
#include "webclient/web_client.h"

namespace {

namespace fake = testing_support::fake_send;
using testing_support::FakeWeChatSession;
using testing_support::RecordedRequest;
using testing_support::ScriptedReply;

// Listed as a base before WebTestFixture, because bases are built in declaration order: the port
// already exists when WebTestFixture's constructor receives its address.
struct PortHolder {
  ui::QtWindowPort qt_port;
};

// Reads raw bytes with no newline translation, so tests can compare exact output including each
// "\r\n"; a missing file makes the stream fail and the result is an empty string.
std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Builds a nine-cell friend row: number, nick and remark first, four empty cells, the user name at
// index 7, then "1". The tests read column 1 as the nick, 2 as the remark and 7 as the user name.
std::vector<std::string> Friend(const std::string& number, const std::string& nick,
                                const std::string& remark, const std::string& user) {
  return {number, nick, remark, "", "", "", "", user, "1"};
}

// Copies one column top to bottom, so a whole list order can be checked with one EXPECT_EQ; an
// empty table gives an empty vector.
std::vector<std::string> Column(const base::Table& table, int column) {
  std::vector<std::string> cells;
  for (int row = 0; row < table.RowCount(); ++row) cells.push_back(table.GetCell(row, column));
  return cells;
}

// Members are built after both bases, so client_ can take app() and rules from the fixture, and
// the constructor body runs once client_ exists.
class PageHandlersTest : public ::testing::Test,
                         protected PortHolder,
                         protected testing_support::WebTestFixture {
 protected:
  // The port is rooted at the window and the window shown before any test runs, so visibility
  // checks and child lookups see a live window.
  PageHandlersTest() : WebTestFixture(&qt_port) {
    window_ = std::make_unique<ui::MainWindow>(app(), client_);
    qt_port.SetRoot(window_.get());
    window_->show();
  }
  // Threads are asked to stop, with a five-second bound, before the window is destroyed, and the
  // window is reset here so it goes before the fixture bases are torn down.
  ~PageHandlersTest() override {
    app().threads.StopAll(std::chrono::seconds(5));
    window_.reset();
  }

  // Found by object name and dereferenced unchecked: every test assumes the window has this child.
  ui::PageHandlers& Handlers() { return *window_->findChild<ui::PageHandlers*>("PageHandlers"); }
  QString Status() const { return window_->Control<QLabel>("标签_提示")->text(); }
  // Returns false if PumpUntil gives up before the label reads exactly the given text; a stale
  // label with the same text would also pass, which is why some tests clear it first.
  bool StatusBecomes(const std::string& text) {
    return ui_test::PumpUntil([&] { return Status() == QString::fromStdString(text); });
  }
  template <class W>
  W* Opened(const char* name) {
    // Pumps until a child of this type and name exists, so it returns nullptr if none appears in
    // time; callers ASSERT_NE before using it.
    W* found = nullptr;
    ui_test::PumpUntil([&] { return (found = window_->findChild<W*>(name)) != nullptr; });
    return found;
  }
  template <class T>
  static T* In(QWidget* window, const char* name) {
    // Searches only under the given window, with the name converted from UTF-8 so the Chinese
    // object names match.
    return window->findChild<T*>(QString::fromUtf8(name));
  }
  // Selects the row at that table index in the view once the view shows it.
  static void Select(QTreeView* view, int row) {
    // ASSERT inside a helper returns only from this helper, so a failed selection marks the test
    // failed but the caller keeps running.
    ASSERT_TRUE(ui_test::PumpUntil([&] { return ui::SelectTableRow(view, row); }));
  }
  // The heading labels over a filter's hits read as the Part gives them, and are the list's
  // one heading; the hits show no check boxes, since nothing reads a tick on them.
  static void ExpectHeadings(QWidget* filter, std::vector<const char*> names,
                             std::vector<const char*> texts) {
    // Names and texts are paired by index, so texts must have at least as many entries as names.
    for (std::size_t i = 0; i < names.size(); ++i)
      EXPECT_EQ(In<QLabel>(filter, names[i])->text(), QString::fromUtf8(texts[i])) << names[i];
    auto* hits = In<QTreeView>(filter, "超级列表框1");
    EXPECT_TRUE(hits->isHeaderHidden());
    EXPECT_FALSE(qobject_cast<ui::TableModel*>(hits->model())->Checkable());
  }
  // A chooser that ignores its parent widget and always answers with this path; an empty path
  // answers with an empty string, which the export cases treat as no path chosen.
  static ui::SavePathChooser Answer(std::filesystem::path path) {
    return [path](QWidget*) { return QString::fromStdString(path.string()); };
  }

  webclient::WebClient client_{app(), rules};
  std::unique_ptr<ui::MainWindow> window_;
  // Scratch folder for export files, kept apart from app().paths so failed exports cannot touch
  // real data.
  testing_support::TempFolder out_;
};

// The list is reloaded in another order while each request is on its way: the result must
// land on the row that holds the user name, and a failure must change nothing.
TEST_F(PageHandlersTest, RemarkAndRenameResultsReachTheRowOfTheUserName) {
  // At the start of each case @a is row 0 and @@g1 is row 0; the server's answer reloads so @a
  // moves to row 2 and @@g1 to row 1. On success the new remark must land on row 2 and the new
  // name on row 1, giving remarks {"旧丙","旧乙","新甲"} and names {"群二","新群一"}; on failure every cell
  // stays as reloaded.
  SignIn();
  base::Table& friends = app().tables.超级列表框_好友_列表_名单;
  base::Table& groups = app().tables.超级列表框_群列表;
  const auto reload = [&] {
    friends.ReplaceAllRows({Friend("1", "丙", "旧丙", "@c"), Friend("2", "乙", "旧乙", "@b"),
                            Friend("3", "甲", "旧甲", "@a")});
    groups.ReplaceAllRows({{"1", "群二", "5", "@@g2"}, {"2", "群一", "3", "@@g1"}});
  };
  struct Case {
    const char* name;
    int ret;
    std::string remark_status, rename_status;
    std::vector<std::string> remarks, group_names;
  };
  const Case cases[] = {
      {"success",
       0,
       "修改备注成功啦！甲 的备注名已修改为：新甲",
       "修改群 群一 成功",
       {"旧丙", "旧乙", "新甲"},
       {"群二", "新群一"}},
      {"failure",
       1,
       "修改失败，请刷新好友后再试",
       "修改群 群一 失败",
       {"旧丙", "旧乙", "旧甲"},
       {"群二", "群一"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    friends.ReplaceAllRows({Friend("1", "甲", "旧甲", "@a"), Friend("2", "乙", "旧乙", "@b")});
    groups.ReplaceAllRows({{"1", "群一", "3", "@@g1"}, {"2", "群二", "5", "@@g2"}});
    server.ClearRequests();
    // Runs inside the fake server while the request is in flight, so the table order changes
    // between sending and handling the reply; ret is captured by value for this case.
    const auto answer = [&, ret = c.ret](const RecordedRequest&) {
      reload();
      ScriptedReply reply;
      reply.body = fake::RetText(ret);
      return reply;
    };
    // Both endpoints share one answer, so the remark and the rename each see the reload before
    // their reply.
    server.Handle(fake::kOplogPath, answer);
    server.Handle(fake::kUpdateChatRoomPath, answer);

    Handlers().SendRemark("@a", "甲", "新甲");
    EXPECT_TRUE(StatusBecomes(c.remark_status));
    // Waits for the worker to finish so the table read below sees whatever the reply handler
    // wrote.
    EXPECT_TRUE(ui_test::PumpUntil([&] { return app().threads.RunningCount() == 0; }));
    EXPECT_EQ(Column(friends, 2), c.remarks);
    Handlers().SendGroupRename("@@g1", "群一", "新群一");
    EXPECT_TRUE(StatusBecomes(c.rename_status));
    EXPECT_TRUE(ui_test::PumpUntil([&] { return app().threads.RunningCount() == 0; }));
    EXPECT_EQ(Column(groups, 1), c.group_names);

    // Exactly one request per action, and its body names the user and the room by user name, not
    // by row.
    const auto remarks = server.RequestsTo(fake::kOplogPath);
    ASSERT_EQ(remarks.size(), 1u);
    const auto body = FakeWeChatSession::BodyJson(remarks[0]);
    EXPECT_EQ(body["UserName"], "@a");
    EXPECT_EQ(body["RemarkName"], "新甲");
    const auto renames = server.RequestsTo(fake::kUpdateChatRoomPath);
    ASSERT_EQ(renames.size(), 1u);
    EXPECT_EQ(FakeWeChatSession::BodyJson(renames[0])["ChatRoomName"], "@@g1");
  }
}

// A click whose worker finds no thread says so on the status line, sends nothing, changes no
// list or record and lets nothing out of the slot; the page then works as before.
TEST_F(PageHandlersTest, AClickWhoseWorkerFindsNoThreadSaysSoAndThePageGoesOn) {
  SignIn();
  app().tables.超级列表框_好友_列表_名单.ReplaceAllRows({Friend("1", "甲", "旧甲", "@a")});
  app().tables.超级列表框_群列表.ReplaceAllRows({{"1", "群一", "3", "@@g1"}});
  // The record path is taken and the record started before any case, so each refused click can be
  // checked to have left the file in place.
  const std::filesystem::path record = *webclient::MemberRecordPath(app().paths, "@@g1");
  ASSERT_TRUE(webclient::StartMemberRecord(app().paths, "@@g1"));
  ASSERT_TRUE(std::filesystem::exists(record));
  // The oplog endpoint answers success so the remark after the loop can succeed once threads are
  // no longer refused.
  server.Handle(fake::kOplogPath, [](const RecordedRequest&) {
    ScriptedReply reply;
    reply.body = fake::RetText(0);
    return reply;
  });
  // Returns a nullary action that clicks the named button; the captured pointer is a string
  // literal, so it outlives the cases.
  const auto click = [this](const char* button) {
    return [this, button] { window_->Control<QPushButton>(button)->click(); };
  };
  struct Case {
    const char* name;
    std::function<void()> act;
    std::string status;
  };
  // The remark case reports its own failure text while the other three share kWorkerRefusedText,
  // which is why the label is cleared each pass.
  const Case cases[] = {
      {"remark", [this] { Handlers().SendRemark("@a", "甲", "新甲"); },
       "修改失败，请刷新好友后再试"},
      {"rename", [this] { Handlers().SendGroupRename("@@g1", "群一", "新群一"); },
       ui::kWorkerRefusedText},
      {"refresh groups", click("超级按钮_群列表_刷新群"), ui::kWorkerRefusedText},
      {"refresh friends", click("超级按钮_好友_刷新好友"), ui::kWorkerRefusedText},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.ClearRequests();
    // Clearing the label keeps StatusBecomes from matching the text the previous case left behind,
    // since three cases expect the same text.
    window_->Control<QLabel>("标签_提示")->clear();
    // Only the next single thread start is refused, so the action's own worker is the one that
    // fails.
    app().threads.RefuseNextThreads(1);
    // A throw escaping the action would fail here rather than abort the loop.
    EXPECT_NO_THROW(c.act());
    EXPECT_TRUE(StatusBecomes(c.status));
    EXPECT_EQ(app().threads.RunningCount(), 0u);
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_EQ(app().tables.超级列表框_群列表.RowCount(), 1);
    EXPECT_EQ(app().tables.超级列表框_好友_列表_名单.RowCount(), 1);
    EXPECT_TRUE(std::filesystem::exists(record));
  }
  // After all refusals, a normal remark still goes through and writes row 0, so no refusal left
  // the page stuck.
  Handlers().SendRemark("@a", "甲", "新甲");
  EXPECT_TRUE(StatusBecomes("修改备注成功啦！甲 的备注名已修改为：新甲"));
  EXPECT_EQ(app().tables.超级列表框_好友_列表_名单.GetCell(0, 2), "新甲");
}

// Every refill of the group list or the member list replaces it: after a group is created, the
// groups are refreshed and two groups' members are shown in turn, each group and each member
// is listed once, and a bulk send to all groups reaches each group once.
TEST_F(PageHandlersTest, RefillsReplaceTheGroupAndMemberLists) {
  namespace service = testing_support::fake_sync;
  // Signs in and scripts the send endpoints before the fake sync service takes over contacts and
  // init.
  SignIn();
  fake::ScriptAll(server);
  webclient::PrepareSendMessageTemplate(client_);
  std::filesystem::create_directories(app().paths.record_dir);
  // Builds a fake group whose head image URL carries the given seq and whose member count is the
  // member list's size.
  const auto group = [](std::string user_name, std::string name, std::string seq,
                        std::vector<service::FakeMember> members) {
    return service::FakeGroup{user_name, std::move(name),
                              service::HeadImgUrlWithSeq(user_name, seq),
                              std::to_string(members.size()), std::move(members)};
  };
  const service::FakeMember one{.UserName = "@m1", .NickName = "一号"};
  const service::FakeMember two{.UserName = "@m2", .NickName = "二号"};
  const service::FakeMember three{.UserName = "@m3", .NickName = "三号"};
  // The service after the creation: the two groups listed at sign-in and the new one.
  const std::vector<service::FakeGroup> groups = {group("@@g1", "读书会", "11", {one, two}),
                                                  group("@@g2", "跑步群", "12", {two, three}),
                                                  group("@@new1", "新群", "13", {one})};
  service::FakeWeChatSync sync(server);
  sync.ServeContacts(groups);
  sync.ServeWebwxinit(groups);
  // The creation call answers with @@new1, the third group the service lists afterwards.
  server.Reply("/cgi-bin/mmwebwx-bin/webwxcreatechatroom",
               {.body = "{\n\"BaseResponse\": {\n\"Ret\": 0\n}\n,\"ChatRoomName\": \"@@new1\"\n}"});

  base::Table& group_list = app().tables.超级列表框_群列表;
  base::Table& members = app().tables.超级列表框_群成员;
  // The lists start as they would after sign-in: two groups numbered 1 and 2, and @@g1's two
  // members.
  group_list.ReplaceAllRows(
      {{"1", "读书会", "2", "@@g1", "11"}, {"2", "跑步群", "2", "@@g2", "12"}});
  members.ReplaceAllRows({{"1", "一号", "", "", "否", "", "", "", "@m1", "", "@@g1"},
                          {"2", "二号", "", "", "否", "", "", "", "@m2", "", "@@g1"}});
  const auto idle = [&] {
    return ui_test::PumpUntil([&] { return app().threads.RunningCount() == 0; });
  };
  // Checks that each group appears once with numbers 1 to 3 and that the member list still holds
  // @m1 and @m2 once each; an appended refill would show repeats or numbers past 3.
  const auto listed_once = [&](const char* step) {
    SCOPED_TRACE(step);
    EXPECT_EQ(Column(group_list, 3), (std::vector<std::string>{"@@g1", "@@g2", "@@new1"}));
    EXPECT_EQ(Column(group_list, 0), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(Column(members, 8), (std::vector<std::string>{"@m1", "@m2"}));
    EXPECT_EQ(Column(members, 0), (std::vector<std::string>{"1", "2"}));
  };

  window_->Button("超级按钮_群列表_创建群聊")->click();
  auto* create = Opened<ui::CreateGroupWindow>("CreateGroupWindow");
  ASSERT_NE(create, nullptr);
  In<QLineEdit>(create, "编辑框1")->setText("新群");
  In<QPushButton>(create, "超级按钮2")->click();
  // The creation window closes itself once the group is created; its refresh then runs on a
  // worker.
  ASSERT_TRUE(
      ui_test::PumpUntil([&] { return window_->findChild<ui::CreateGroupWindow*>() == nullptr; }));
  ASSERT_TRUE(idle());
  listed_once("created");

  window_->Button("超级按钮_群列表_刷新群")->click();
  ASSERT_TRUE(idle());
  listed_once("refreshed");

  QTreeView* view = window_->List("超级列表框_群列表");
  // Row 0 is @@g1 and row 1 is @@g2; showing members replaces the list, so the second pass must
  // read {"@m2","@m3"}, not {"@m1","@m2","@m2","@m3"}.
  for (const auto& [row, shown] : {std::pair{0, std::vector<std::string>{"@m1", "@m2"}},
                                   std::pair{1, std::vector<std::string>{"@m2", "@m3"}}}) {
    SCOPED_TRACE(row);
    Select(view, row);
    window_->MenuItem("群组列表", "查看群成员")->trigger();
    ASSERT_TRUE(idle());
    EXPECT_EQ(Column(members, 8), shown);
  }

  // Built on the main window and closed with CloseNow at the end of the test.
  auto* send = new ui::BulkSendWindow(*window_, ui::GroupBulkSend());
  send->show();
  In<QPlainTextEdit>(send, "编辑框_发送内容")->setPlainText("大家好");
  In<QLineEdit>(send, "编辑框1")->setText("0");
  In<QPushButton>(send, "超级按钮_开始发送")->click();
  ASSERT_TRUE(idle());
  std::vector<std::string> reached;
  // Each send's ToUserName is collected in request order; three groups listed once give exactly
  // three sends, one per group.
  for (const RecordedRequest& request : server.RequestsTo(fake::kSendMsgPath))
    reached.push_back(FakeWeChatSession::BodyJson(request)["Msg"]["ToUserName"].get<std::string>());
  EXPECT_EQ(reached, (std::vector<std::string>{"@@g1", "@@g2", "@@new1"}));
  send->CloseNow();
}

// Three group records share @three and two share @two; the combined member list keeps first-seen
// order across @@g1, @@g2, @@g3: @@g1 gives @three and @two, @@g2 adds nothing new, @@g3 adds
// @one.
TEST_F(PageHandlersTest, AllGroupMembersListsAMemberOfThreeGroupsOnce) {
  const webclient::MemberRecordEntry three{.UserName = "@three", .NickName = "三群"};
  ASSERT_TRUE(webclient::ReplaceMemberRecord(app().paths, "@@g1",
                                             {three, {.UserName = "@two", .NickName = "两群"}}));
  ASSERT_TRUE(webclient::ReplaceMemberRecord(app().paths, "@@g2",
                                             {{.UserName = "@two", .NickName = "两群"}, three}));
  ASSERT_TRUE(webclient::ReplaceMemberRecord(app().paths, "@@g3",
                                             {three, {.UserName = "@one", .NickName = "一群"}}));
  // Each group row uses the group's user name both as its name and in column 3.
  for (const char* group : {"@@g1", "@@g2", "@@g3"})
    app().tables.超级列表框_群列表.AppendRow({"1", group, "2", group});

  window_->MenuItem("群组列表", "查看所有群成员")->trigger();

  EXPECT_TRUE(StatusBecomes("所有群成员读取完成！"));
  ASSERT_TRUE(ui_test::PumpUntil([&] { return app().threads.RunningCount() == 0; }));
  EXPECT_EQ(Column(app().tables.超级列表框_群成员, 8),
            (std::vector<std::string>{"@three", "@two", "@one"}));
}

TEST_F(PageHandlersTest, FriendListMenuAndSearchWindowWorkOnTheShownList) {
  // Rows go into the backing list; the show-all menu item fills the shown list from it, which the
  // count of 3 in the status confirms.
  base::Table& all = app().tables.超级列表框_好友_列表_后台;
  all.AppendRow(Friend("1", "Alice", "", "@a"));
  all.AppendRow(Friend("2", "服务号", "公众号", "@s"));
  all.AppendRow(Friend("3", "alice", "老张", "@b"));

  window_->MenuItem("好友列表", "显示全部好友")->trigger();
  EXPECT_TRUE(StatusBecomes("所有好友读取完成，共：3 位好友！"));
  // Removing service accounts drops the middle row, @s, leaving the two nicks that differ only in
  // case.
  window_->MenuItem("好友列表", "移除公众号")->trigger();
  EXPECT_EQ(Column(app().tables.超级列表框_好友_列表_名单, 1),
            (std::vector<std::string>{"Alice", "alice"}));
  EXPECT_TRUE(StatusBecomes("公众号操作完成"));

  // The search is case-sensitive: searching "alice" keeps only @b, not "Alice" at row 0.
  window_->Button("超级按钮_好友_搜索")->click();
  auto* search = Opened<ui::FriendSearchWindow>("FriendSearchWindow");
  ASSERT_NE(search, nullptr);
  EXPECT_EQ(In<QComboBox>(search, "组合框_搜索类型")->currentText(), QStringLiteral("搜网名"));
  In<QLineEdit>(search, "编辑框1")->setText("alice");
  In<QPushButton>(search, "超级按钮2")->click();
  EXPECT_EQ(Column(app().tables.超级列表框_好友_列表_名单, 7), (std::vector<std::string>{"@b"}));
  In<QPushButton>(search, "超级按钮_清空")->click();
  EXPECT_TRUE(In<QLineEdit>(search, "编辑框1")->text().isEmpty());

  // The remark needs a selected friend.
  window_->MenuItem("好友列表", "移除选中好友")->trigger();
  EXPECT_TRUE(StatusBecomes("移出失败，没有选中好友"));
  // With nothing selected, both the removal and the remark items only report on the status line.
  window_->MenuItem("好友列表", "修改好友备注")->trigger();
  EXPECT_TRUE(StatusBecomes("亲，您根本就没有选中要修改好友，实在无能为力！"));
}

TEST_F(PageHandlersTest, FriendFilterFindsExportsAndViewsItsHits) {
  base::Table& live = app().tables.超级列表框_好友_聊天消息;
  // Rows 1 and 3 contain "你好" as part of their text; row 2 does not.
  live.AppendRow({"1", "张三", "我", "你好呀", "10:01", "id1", "", "", ""});
  live.AppendRow({"2", "李四", "我", "在吗", "10:02", "id2", "", "", ""});
  live.AppendRow({"3", "张三", "我", "你好", "10:03", "id3", "", "", ""});
  window_->Button("超级按钮_好友_消息筛选")->click();
  auto* filter = Opened<ui::FriendMessageFilterWindow>("FriendMessageFilterWindow");
  ASSERT_NE(filter, nullptr);
  ExpectHeadings(filter, {"标签1", "标签2", "标签4", "标签5", "标签6"},
                 {"序号", "发送人", "接收人", "内容", "处理时间"});
  // Counts how many of the three hit buttons are enabled, so the test can check they switch
  // together.
  const auto hit_buttons_enabled = [&] {
    int enabled = 0;
    for (const char* name : {"超级按钮4", "超级按钮5", "超级按钮6"})
      enabled += In<QPushButton>(filter, name)->isEnabled() ? 1 : 0;
    return enabled;
  };
  EXPECT_EQ(hit_buttons_enabled(), 0);

  In<QComboBox>(filter, "组合框1")->setCurrentIndex(3);  // 搜内容: a part of the text
  In<QLineEdit>(filter, "编辑框1")->setText("你好");
  In<QPushButton>(filter, "超级按钮2")->click();
  // Hits keep the live rows' own numbers, 1 and 3, rather than being renumbered.
  EXPECT_EQ(Column(filter->Hits(), 0), (std::vector<std::string>{"1", "3"}));
  EXPECT_EQ(hit_buttons_enabled(), 3);

  // The viewer shows the selected hit and steps through the hits, stopping at the last.
  auto* hits = In<QTreeView>(filter, "超级列表框1");
  // The viewer opens on hit 0; stepping forward twice shows the second hit both times because it
  // stops at the last, and the other button steps back to the first.
  Select(hits, 0);
  In<QPushButton>(filter, "超级按钮5")->click();
  auto* viewer = Opened<ui::MessageViewerWindow>("MessageViewerWindow");
  ASSERT_NE(viewer, nullptr);
  auto* text = In<QPlainTextEdit>(viewer, "编辑框1");
  EXPECT_EQ(text->toPlainText(), QStringLiteral("你好呀"));
  for (const char* expected : {"你好", "你好"}) {
    In<QPushButton>(viewer, "超级按钮1")->click();
    EXPECT_EQ(text->toPlainText(), QString::fromUtf8(expected));
  }
  In<QPushButton>(viewer, "超级按钮2")->click();
  EXPECT_EQ(text->toPlainText(), QStringLiteral("你好呀"));
  viewer->CloseNow();

  struct Case {
    const char* name;
    std::filesystem::path path;
    std::string status;
    bool written;
  };
  // The cases run in order: only the last writes a file, so the earlier failures are checked
  // against an empty folder.
  const Case cases[] = {
      {"no path", "", "导出聊天记录失败！没有选择路径....", false},
      {"a folder that is not there", out_.path() / "missing" / "聊天", "导出聊天记录失败！", false},
      {"written", out_.path() / "聊天", "所有聊天记录保存完成,成功导出：2 条....", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    filter->SetSavePathChooser(Answer(c.path));
    In<QPushButton>(filter, "超级按钮6")->click();
    EXPECT_TRUE(StatusBecomes(c.status));
    // exists("") is false, so the no-path case checks that nothing was written as well.
    EXPECT_EQ(std::filesystem::exists(c.path), c.written);
  }
  // One "\r\n"-terminated line per hit, in hit order, each ending with that hit's time; bytes are
  // compared exactly, encoding included.
  EXPECT_EQ(ReadBytes(out_.path() / "聊天"),
            "\xD5\xC5\xC8\xFD\xB6\xD4 \xCE\xD2\xCB\xB5\xA3\xBA\xC4\xE3\xBA\xC3\xD1\xBD...10:01\r\n"
            "\xD5\xC5\xC8\xFD\xB6\xD4 \xCE\xD2\xCB\xB5\xA3\xBA\xC4\xE3\xBA\xC3...10:03\r\n");

  // Removing the selected hit, number 3, shrinks only the hit list; the live table still holds all
  // three rows.
  Select(hits, 1);
  In<QPushButton>(filter, "超级按钮4")->click();
  EXPECT_EQ(Column(filter->Hits(), 0), (std::vector<std::string>{"1"}));
  EXPECT_EQ(live.RowCount(), 3);
  // A search with no hits disables the hit buttons again.
  In<QLineEdit>(filter, "编辑框1")->setText("没有的话");
  In<QPushButton>(filter, "超级按钮2")->click();
  EXPECT_EQ(hit_buttons_enabled(), 0);
}

TEST_F(PageHandlersTest, GroupFilterSearchesWholeCellsOnlyWhenSignedInAndExports) {
  base::Table& live = app().tables.超级列表框_群组_实时消息;
  // Rows 2 and 5 hold exactly "你好" and the rest "你好吗", which contains it; a whole-cell search must
  // return only 2 and 5.
  for (int row = 0; row < 10; ++row) {
    const bool hit = row == 2 || row == 5;
    live.AppendRow({std::to_string(row), hit ? "张三" : "李四", "青岚群", hit ? "你好" : "你好吗",
                    "10:0" + std::to_string(row)});
  }
  window_->Button("超级按钮_群消息_消息筛选")->click();
  auto* filter = Opened<ui::GroupMessageFilterWindow>("GroupMessageFilterWindow");
  ASSERT_NE(filter, nullptr);
  EXPECT_EQ(filter->windowTitle(), QStringLiteral("息筛选"));
  ExpectHeadings(filter, {"标签39", "标签38", "标签37", "标签36", "标签35"},
                 {"序号", "发送人", "接收群", "内容", "处理时间"});
  In<QComboBox>(filter, "组合框1")->setCurrentIndex(2);  // 搜内容: the whole cell
  In<QLineEdit>(filter, "编辑框1")->setText("你好");
  auto* search = In<QPushButton>(filter, "超级按钮3");
  search->click();
  // Before sign-in the search button does nothing, so the hit list stays empty.
  EXPECT_EQ(filter->Hits().RowCount(), 0) << "signed out: nothing happens";

  SignIn();
  search->click();
  EXPECT_EQ(Column(filter->Hits(), 0), (std::vector<std::string>{"2", "5"}));

  filter->SetSavePathChooser(Answer(out_.path() / "群聊"));
  In<QPushButton>(filter, "超级按钮1")->click();
  EXPECT_EQ(ReadBytes(out_.path() / "群聊"),
            "\xD5\xC5\xC8\xFD \xCB\xB5\xA3\xBA\xC4\xE3\xBA\xC3 10:02\r\n"
            "\xD5\xC5\xC8\xFD \xCB\xB5\xA3\xBA\xC4\xE3\xBA\xC3 10:05\r\n");
  // After the export the search button reads "完成" and a single-shot 3000 ms timer is running to
  // set it back.
  EXPECT_EQ(search->text(), QStringLiteral("完成"));
  auto* timer = In<QTimer>(filter, "时钟1");
  EXPECT_TRUE(timer->isActive());
  EXPECT_EQ(timer->interval(), 3000);
  EXPECT_TRUE(timer->isSingleShot());
  // Emits the timer's timeout at once instead of waiting three seconds, and the button returns to
  // "搜索".
  QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection);
  EXPECT_EQ(search->text(), QStringLiteral("搜索"));
}

TEST_F(PageHandlersTest, ViewerFromTheMessageMenuShowsTheSelectedRowAndSavesItAsTxt) {
  // With no row selected, the viewer item only reports on the status line.
  window_->MenuItem("好友聊天", "查看选中消息内容")->trigger();
  EXPECT_TRUE(StatusBecomes("没有选中内容"));

  base::Table& live = app().tables.超级列表框_好友_聊天消息;
  live.AppendRow({"1", "张三", "我", "第一行\n好", "10:01", "", "", "", ""});
  Select(window_->List("超级列表框_好友_聊天消息"), 0);
  window_->MenuItem("好友聊天", "查看选中消息内容")->trigger();
  auto* viewer = Opened<ui::MessageViewerWindow>("MessageViewerWindow");
  ASSERT_NE(viewer, nullptr);
  EXPECT_EQ(viewer->TitleLabel()->text(), QStringLiteral("查看好友聊天内容"));
  // The chooser answers a path with no extension; the saved file gets ".txt" appended, and the
  // embedded line break is written as "\r\n" with none at the end.
  viewer->SetSavePathChooser(Answer(out_.path() / "记录"));
  In<QPushButton>(viewer, "超级按钮4")->click();
  EXPECT_EQ(ReadBytes(out_.path() / "记录.txt"), "\xB5\xDA\xD2\xBB\xD0\xD0\r\n\xBA\xC3");

  // Deleting the selected message removes the only row.
  window_->MenuItem("好友聊天", "删除选中聊天消息")->trigger();
  EXPECT_EQ(live.RowCount(), 0);
}

// The request menu accepts the selected request unless it was accepted already, which it only
// says.
TEST_F(PageHandlersTest, RequestMenuAcceptsTheSelectedRequest) {
  SignIn();
  fake::ScriptAll(server);
  // The URL and body are templates: the placeholders are filled from the selected row, its user
  // name at column 7 and ticket at column 8, so row 1 yields "@b" and "tk_b".
  app().settings.accept_friend_url =
      "https://" + hosts().main_web + "/cgi-bin/mmwebwx-bin/webwxverifyuser?r={时间戳}";
  app().settings.accept_friend_body =
      R"({"Opcode":3,"VerifyUserList":[{"Value":"{UserName}","VerifyUserTicket":"{Ticket}"}]})";
  base::Table& requests = app().tables.超级列表框_好友_监控_验证消息;
  requests.AppendRow({"1", "小明", "", "", "", "你好", "", "@a", "tk_a", "已通过"});
  requests.AppendRow({"2", "小红", "", "", "", "你好", "", "@b", "tk_b", "未处理"});
  QTreeView* view = window_->List("超级列表框_好友_监控_验证消息");

  // Row 0's state column already reads accepted, so the item only reports and sends nothing.
  Select(view, 0);
  window_->MenuItem("好友验证", "通过选中好友验证")->trigger();
  EXPECT_TRUE(StatusBecomes("已通过验证，无需再次操作...."));

  Select(view, 1);
  window_->MenuItem("好友验证", "通过选中好友验证")->trigger();
  // The second request must be sent; its state cell still reads "未处理" when checked right after.
  ASSERT_TRUE(server.WaitForRequests(1));
  const std::vector<RecordedRequest> accepted = server.RequestsTo(fake::kVerifyUserPath);
  ASSERT_EQ(accepted.size(), 1u);
  EXPECT_EQ(accepted[0].body,
            R"({"Opcode":3,"VerifyUserList":[{"Value":"@b","VerifyUserTicket":"tk_b"}]})");
  EXPECT_EQ(requests.GetCell(1, 9), "未处理");
}

TEST_F(PageHandlersTest, PrepaidClassAndStockEditorsWriteTheTableAndTheFiles) {
  base::Table& cards = app().tables.超级列表框_转帐_卡密_规则列表;
  // With no class created, stock management refuses and says so.
  window_->Button("超级按钮_转帐_卡密管理")->click();
  EXPECT_TRUE(StatusBecomes("请先创建卡密"));

  window_->Button("超级按钮_转帐_创建卡类")->click();
  auto* editor = Opened<ui::CardRuleWindow>("CardRuleWindow");
  ASSERT_NE(editor, nullptr);
  // Opening the class editor creates the stock folder.
  EXPECT_TRUE(std::filesystem::is_directory(app().paths.secret_key_dir));
  In<QPushButton>(editor, "超级按钮_创建规则")->click();
  ASSERT_EQ(cards.RowCount(), 1);
  EXPECT_EQ(cards.GetCell(0, 2), "0.01 - 1");
  // A name with path parts is refused: the class keeps its name.
  In<QLineEdit>(editor, "编辑框4")->setText("../x");
  In<QPushButton>(editor, "超级按钮_修改")->click();
  EXPECT_EQ(cards.GetCell(0, 1), "月卡");
  In<QLineEdit>(editor, "编辑框4")->setText("周卡");
  In<QPushButton>(editor, "超级按钮_修改")->click();  // the added row is the selected one
  EXPECT_EQ(cards.GetCell(0, 1), "周卡");
  // Closing the editor writes the class file, whose name has a space before ".ini"; total counts
  // the classes.
  In<QPushButton>(editor, "超级按钮2")->click();
  EXPECT_TRUE(
      ui_test::PumpUntil([&] { return window_->findChild<ui::CardRuleWindow*>() == nullptr; }));
  EXPECT_NE(ReadBytes(app().paths.rule_dir / "TransferSellTicket .ini").find("total=1\r\n"),
            std::string::npos);

  window_->MenuItem("卡密管理", "添加删除卡密")->trigger();
  auto* stock = Opened<ui::CardStockWindow>("CardStockWindow");
  ASSERT_NE(stock, nullptr);
  EXPECT_EQ(In<QLabel>(stock, "标签1")->text(), QStringLiteral("卡密管理 - 周卡"));
  // The blank line is dropped by tidying, so the count is 3, and the saved stock is one
  // "\r\n"-ended code per line.
  In<QPlainTextEdit>(stock, "编辑框1")->setPlainText("K1\n\nK2\nK3");
  In<QPushButton>(stock, "超级按钮_转帐_整理")->click();
  EXPECT_EQ(In<QLabel>(stock, "标签2")->text(),
            QStringLiteral("当前共有：3 条，请每行添加一条卡密，否则无法识别。"));
  In<QPushButton>(stock, "超级按钮_确定")->click();
  EXPECT_TRUE(
      ui_test::PumpUntil([&] { return window_->findChild<ui::CardStockWindow*>() == nullptr; }));
  EXPECT_EQ(ReadBytes(app().paths.secret_key_dir / "周卡.txt"), "K1\r\nK2\r\nK3\r\n");
  // Saving also updates the stock count in column 3 of the class row.
  EXPECT_EQ(cards.GetCell(0, 3), "3");

  // A stock file that can be neither read nor replaced: the window says so when it opens, and
  // its save writes nothing and stays.
  std::filesystem::remove(app().paths.secret_key_dir / "周卡.txt");
  // A directory in place of the stock file makes it unreadable and unreplaceable.
  std::filesystem::create_directory(app().paths.secret_key_dir / "周卡.txt");
  window_->Button("超级按钮_转帐_卡密管理")->click();
  stock = Opened<ui::CardStockWindow>("CardStockWindow");
  ASSERT_NE(stock, nullptr);
  EXPECT_EQ(In<QLabel>(stock, "标签2")->text(), QString::fromUtf8(ui::kUnreadableStockText));
  // Tidying what was typed keeps saying it: the count of the box is no count of the stock.
  In<QPushButton>(stock, "超级按钮_转帐_整理")->click();
  EXPECT_EQ(In<QLabel>(stock, "标签2")->text(), QString::fromUtf8(ui::kUnreadableStockText));
  // The failed save marks the button and label, leaves the directory and keeps the count at 3.
  In<QPushButton>(stock, "超级按钮_确定")->click();
  EXPECT_EQ(In<QPushButton>(stock, "超级按钮_确定")->text(), QStringLiteral("失败"));
  EXPECT_EQ(In<QLabel>(stock, "标签2")->text(),
            QString::fromStdString(ui::StockSaveRefusalText(ui::StockSave::Outcome::kUnreadable)));
  EXPECT_TRUE(std::filesystem::is_directory(app().paths.secret_key_dir / "周卡.txt"));
  EXPECT_EQ(cards.GetCell(0, 3), "3");
  stock->CloseNow();
  EXPECT_TRUE(
      ui_test::PumpUntil([&] { return window_->findChild<ui::CardStockWindow*>() == nullptr; }));

  // A code a crash left unconfirmed is listed apart until the user says it is settled.
  std::filesystem::remove(app().paths.secret_key_dir / "周卡.txt");
  // The stock holds K2 and the journal K1, so K1 must appear only as unconfirmed, not in the edit
  // box.
  ASSERT_TRUE(base::WriteFileAtomically(app().paths.secret_key_dir / "周卡.txt", "K2\r\n"));
  ASSERT_TRUE(rules::WriteCodeJournal(app().paths.secret_key_dir / "周卡.journal",
                                      {{"1", "", "周卡", "K1", "张三", "9时"}}));
  window_->Button("超级按钮_转帐_卡密管理")->click();
  stock = Opened<ui::CardStockWindow>("CardStockWindow");
  ASSERT_NE(stock, nullptr);
  EXPECT_EQ(In<QLabel>(stock, "标签_未确认卡密")->text(),
            QStringLiteral("未确认发送的卡密（不计入库存）：K1（张三 9时）"));
  EXPECT_EQ(In<QPlainTextEdit>(stock, "编辑框1")->toPlainText(), QStringLiteral("K2\n"));
  // Settling hides the unconfirmed list and removes the journal file.
  In<QPushButton>(stock, "超级按钮_已处理")->click();
  EXPECT_TRUE(In<QLabel>(stock, "标签_未确认卡密")->isHidden());
  EXPECT_FALSE(std::filesystem::exists(app().paths.secret_key_dir / "周卡.journal"));
  stock->CloseNow();

  // Deleting the selected class rewrites the class file with total=0.
  window_->MenuItem("卡密管理", "删除选中卡类")->trigger();
  EXPECT_EQ(cards.RowCount(), 0);
  EXPECT_NE(ReadBytes(app().paths.rule_dir / "TransferSellTicket .ini").find("total=0\r\n"),
            std::string::npos);
}

// A class's stock has one editor, bound to its class: opening it again raises that editor, and
// once the class is renamed or deleted the editor saves nothing and says so in its window.
TEST_F(PageHandlersTest, StockEditorIsOnePerClassAndSavesOnlyIntoItsClass) {
  base::Table& cards = app().tables.超级列表框_转帐_卡密_规则列表;
  const std::filesystem::path stock = app().paths.secret_key_dir;
  window_->Button("超级按钮_转帐_创建卡类")->click();
  auto* classes = Opened<ui::CardRuleWindow>("CardRuleWindow");
  ASSERT_NE(classes, nullptr);
  // The new class, 月卡, is added and becomes the selected one.
  In<QPushButton>(classes, "超级按钮_创建规则")->click();  // 月卡, now the selected class
  ASSERT_EQ(cards.RowCount(), 1);
  ASSERT_TRUE(base::WriteFileAtomically(stock / "月卡.txt", "M1\r\n"));
  // Only visible editors count, so a closed editor still awaiting deletion is not mistaken for an
  // open one.
  const auto editors = [&] {
    std::vector<ui::CardStockWindow*> shown;
    for (auto* editor : window_->findChildren<ui::CardStockWindow*>())
      if (editor->isVisible()) shown.push_back(editor);
    return shown;
  };

  window_->Button("超级按钮_转帐_卡密管理")->click();
  ASSERT_TRUE(ui_test::PumpUntil([&] { return editors().size() == 1; }));
  ui::CardStockWindow* editor = editors()[0];
  // Opening the same class again raises the existing editor instead of adding one.
  window_->MenuItem("卡密管理", "添加删除卡密")->trigger();
  EXPECT_EQ(editors(), std::vector<ui::CardStockWindow*>{editor});

  // Renaming the class moves its stock to 周卡.txt; the open editor is still bound to 月卡.
  In<QLineEdit>(classes, "编辑框4")->setText("周卡");
  In<QPushButton>(classes, "超级按钮_修改")->click();
  ASSERT_EQ(cards.GetCell(0, 1), "周卡");
  In<QPlainTextEdit>(editor, "编辑框1")->setPlainText("M1\nE1");
  // The stale editor's save is refused with kClassRenamed, keeps its text and window, and writes
  // no file under either name.
  In<QPushButton>(editor, "超级按钮_确定")->click();
  EXPECT_TRUE(editor->isVisible());
  EXPECT_EQ(In<QLabel>(editor, "标签2")->text(),
            QString::fromStdString(ui::StockSaveRefusalText(ui::StockSave::Outcome::kClassRenamed)));
  EXPECT_EQ(In<QPlainTextEdit>(editor, "编辑框1")->toPlainText(), QStringLiteral("M1\nE1"));
  EXPECT_FALSE(std::filesystem::exists(stock / "月卡.txt"));
  EXPECT_EQ(ReadBytes(stock / "周卡.txt"), "M1\r\n");

  // The renamed class is a class of its own to the stale editor.
  window_->Button("超级按钮_转帐_卡密管理")->click();
  ASSERT_TRUE(ui_test::PumpUntil([&] { return editors().size() == 2; }));
  ui::CardStockWindow* renamed = editors()[0] == editor ? editors()[1] : editors()[0];
  EXPECT_EQ(In<QLabel>(renamed, "标签1")->text(), QStringLiteral("卡密管理 - 周卡"));
  // After the class is deleted, saving is refused with kClassDeleted and the stock file keeps its
  // single code.
  window_->MenuItem("卡密管理", "删除选中卡类")->trigger();
  ASSERT_EQ(cards.RowCount(), 0);
  In<QPlainTextEdit>(renamed, "编辑框1")->setPlainText("M1\nD1");
  In<QPushButton>(renamed, "超级按钮_确定")->click();
  EXPECT_TRUE(renamed->isVisible());
  EXPECT_EQ(In<QLabel>(renamed, "标签2")->text(),
            QString::fromStdString(ui::StockSaveRefusalText(ui::StockSave::Outcome::kClassDeleted)));
  EXPECT_EQ(ReadBytes(stock / "周卡.txt"), "M1\r\n");
}

// The stock editor lists the class's unconfirmed codes as the journal holds them: when it opens,
// when it is raised, and when a sale leaves a code unconfirmed while it is open (the service took
// the send and never answered). "已处理" settles the codes listed and no other: a code it has not
// shown stays in the journal, and is shown.
TEST_F(PageHandlersTest, StockEditorSettlesTheUnconfirmedCodesItLists) {
  SignIn();
  fake::ScriptAll(server);
  webclient::PrepareSendMessageTemplate(client_);
  // Sends get a 502, so a sold code is handed to the service with no answer and stays in the
  // journal as unconfirmed.
  server.Reply(fake::kSendMsgPath, {.status = 502, .body = "<html>502 Bad Gateway</html>"});
  base::Table& cards = app().tables.超级列表框_转帐_卡密_规则列表;
  const std::filesystem::path stock = app().paths.secret_key_dir / "月卡.txt";
  const std::filesystem::path journal = app().paths.secret_key_dir / "月卡.journal";
  std::filesystem::create_directories(app().paths.secret_key_dir);
  const rules::CodeJournalEntry k1{"a1", "", "月卡", "K1", "李四", "9时"};
  using Codes = std::vector<std::string>;
  // An unreadable journal reads as a single "<unreadable>" code, so it never compares equal to an
  // empty or expected list.
  const auto journal_codes = [&] {
    Codes codes;
    for (const auto& entry : rules::ReadCodeJournal(journal).value_or(
             std::vector<rules::CodeJournalEntry>{{"", "", "", "<unreadable>", "", ""}}))
      codes.push_back(entry.code);
    return codes;
  };
  ui::CardStockWindow* editor = nullptr;
  // Reports K1 and K2 only, each only when followed by a full-width parenthesis, in that fixed
  // order regardless of the label's order.
  const auto listed = [&] {
    Codes codes;
    auto* list = In<QLabel>(editor, "标签_未确认卡密");
    if (list == nullptr || list->isHidden()) return codes;
    EXPECT_TRUE(In<QPushButton>(editor, "超级按钮_已处理")->isVisible());
    for (const char* code : {"K1", "K2"})
      if (list->text().contains(QString::fromUtf8(code) + QStringLiteral("（")))
        codes.push_back(code);
    return codes;
  };
  const auto open_editor = [&] {
    window_->Button("超级按钮_转帐_卡密管理")->click();
    editor = Opened<ui::CardStockWindow>("CardStockWindow");
  };

  // A sale on a worker reaches the open editor through the window's event loop; one on the window
  // thread runs with no event in between.
  enum class Sale { kOnAWorker, kOnTheWindowThread };
  enum class Then { kWait, kRaise, kSettle };  // what happens between the sale and "已处理"
  struct Case {
    const char* name;
    std::vector<rules::CodeJournalEntry> opened_with;  // the journal when the editor opens
    Sale sale;
    Then then;
    Codes left;  // in the journal after "已处理"
  } const cases[] = {
      {"the sale tells the open editor", {k1}, Sale::kOnAWorker, Then::kWait, {}},
      {"raising the editor reads the journal", {k1}, Sale::kOnTheWindowThread, Then::kRaise, {}},
      {"settled before the editor read the journal again",
       {k1},
       Sale::kOnTheWindowThread,
       Then::kSettle,
       {"K2"}},
      {"nothing was listed when it opened", {}, Sale::kOnAWorker, Then::kWait, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from one class, its stock file holding K2 then K3, and the case's journal.
    cards.ReplaceAllRows({{"1", "月卡", "0 - 100", "2", "", "", "", "", "", "K2"}}, {1});
    Select(window_->List("超级列表框_转帐_卡密_规则列表"), 0);
    ASSERT_TRUE(base::WriteFileAtomically(stock, "K2\r\nK3\r\n"));
    ASSERT_TRUE(rules::WriteCodeJournal(journal, c.opened_with));
    open_editor();
    ASSERT_NE(editor, nullptr);
    const Codes at_opening = c.opened_with.empty() ? Codes{} : Codes{"K1"};
    EXPECT_EQ(listed(), at_opening);

    // The sale takes the first code, K2, leaving K3 in stock and adding K2 after any journal entry
    // already there.
    const base::RowId transfer = app().tables.超级列表框_转帐_实时消息.AppendNumberedRow(
        {"", "收入", "我", "张三", "10", "42", "9:30", "未收款", "@p1"});
    if (c.sale == Sale::kOnAWorker) {
      // A zero result from starting the sale thread fails the case.
      ASSERT_NE(rules::ApplyTransferSellTicketRulesThread(client_, transfer), 0u);
      ASSERT_TRUE(ui_test::PumpUntil([&] { return app().threads.RunningCount() == 0; }));
    } else {
      // No window event runs meanwhile: the editor has heard of nothing yet.
      rules::ApplyTransferSellTicketRules(client_, transfer);
      EXPECT_EQ(listed(), at_opening);
    }
    Codes unconfirmed = at_opening;
    unconfirmed.push_back("K2");
    ASSERT_EQ(journal_codes(), unconfirmed);  // handed to the service without an answer
    EXPECT_EQ(base::ReadFileBytes(stock), "K3\r\n");

    // kWait lets the editor hear of the sale, kRaise reopens it to reread the journal, and kSettle
    // settles first: there K2 was never listed, so it stays and is then shown.
    switch (c.then) {
      case Then::kWait:
        EXPECT_TRUE(ui_test::PumpUntil([&] { return listed() == unconfirmed; }));
        break;
      case Then::kRaise:
        open_editor();
        EXPECT_EQ(window_->findChildren<ui::CardStockWindow*>().size(), 1u);
        EXPECT_EQ(listed(), unconfirmed);
        break;
      case Then::kSettle:
        break;
    }
    // A missing settle button records a failure without ending the test, so the editor is still
    // closed below.
    auto* settle = In<QPushButton>(editor, "超级按钮_已处理");
    if (settle != nullptr)
      settle->click();
    else
      ADD_FAILURE() << "no 已处理";
    EXPECT_EQ(journal_codes(), c.left);
    EXPECT_EQ(listed(), c.left);  // what is left is shown, to be settled in turn
    editor->CloseNow();
    ASSERT_TRUE(
        ui_test::PumpUntil([&] { return window_->findChild<ui::CardStockWindow*>() == nullptr; }));
  }

  // While the journal cannot be read, "已处理" says so, settles nothing and lists nothing it
  // cannot see; once it can be read again, the list is read again first.
  ASSERT_TRUE(rules::WriteCodeJournal(journal, {k1}));
  open_editor();
  ASSERT_NE(editor, nullptr);
  ASSERT_EQ(listed(), Codes{"K1"});
  const auto text_of = [&](const char* label) {
    return In<QLabel>(editor, label)->text().toStdString();
  };
  const std::string hint = text_of("标签2");
  {
    // The journal is unreadable only inside this block.
    testing_support::UnreadableFile unreadable(journal);
    In<QPushButton>(editor, "超级按钮_已处理")->click();
    // While unreadable, settling reports the failure, the list shows the unreadable note and the
    // button stays for a retry.
    EXPECT_EQ(text_of("标签2"), "未确认卡密记录无法读取，未能标为已处理，请检查 .journal 文件。");
    EXPECT_EQ(text_of("标签_未确认卡密"), ui::kUnreadableJournalNote);
    EXPECT_TRUE(In<QPushButton>(editor, "超级按钮_已处理")->isVisible());
  }
  EXPECT_EQ(journal_codes(), Codes{"K1"});
  // The first click after the journal is readable again only rereads and relists K1, settling
  // nothing and restoring the earlier hint; the second settles it.
  In<QPushButton>(editor, "超级按钮_已处理")->click();
  EXPECT_EQ(journal_codes(), Codes{"K1"});
  EXPECT_EQ(listed(), Codes{"K1"});
  EXPECT_EQ(text_of("标签2"), hint);
  In<QPushButton>(editor, "超级按钮_已处理")->click();
  EXPECT_EQ(journal_codes(), Codes{});
  EXPECT_EQ(listed(), Codes{});
  editor->CloseNow();
}

// A class file that cannot be written is said: the class editor stays open with the classes,
// and the main window's deletion says it too.
// A price is taken as the transfer dialogs take amounts: "￥5" is refused and said, and no class
// is written that the sale would read as costing 0.
TEST_F(PageHandlersTest, ClassEditorRefusesAPriceThatIsNoNumber) {
  // "￥5" is refused by a message box owned by the class editor, and no class row is added.
  window_->Button("超级按钮_转帐_创建卡类")->click();
  auto* classes = Opened<ui::CardRuleWindow>("CardRuleWindow");
  ASSERT_NE(classes, nullptr);
  In<QLineEdit>(classes, "编辑框1")->setText(QStringLiteral("￥5"));
  In<QLineEdit>(classes, "编辑框2")->setText("10");
  In<QPushButton>(classes, "超级按钮_创建规则")->click();
  QMessageBox* message = nullptr;
  ASSERT_TRUE(ui_test::PumpUntil([&] { return (message = classes->findChild<QMessageBox*>()); }));
  EXPECT_EQ(message->text(), QStringLiteral("转帐金额请填写数字，如 5 或 0.01"));
  EXPECT_EQ(app().tables.超级列表框_转帐_卡密_规则列表.RowCount(), 0);
  message->accept();
}

TEST_F(PageHandlersTest, ClassFileThatCannotBeWrittenIsSaid) {
  const std::filesystem::path file = app().paths.rule_dir / "TransferSellTicket .ini";
  // A non-empty directory at the class file path means it can be neither read nor replaced.
  std::filesystem::create_directories(file / "blocked");  // neither read nor replaced
  window_->Button("超级按钮_转帐_创建卡类")->click();
  auto* classes = Opened<ui::CardRuleWindow>("CardRuleWindow");
  ASSERT_NE(classes, nullptr);
  In<QPushButton>(classes, "超级按钮_创建规则")->click();
  // Closing tries to save; on failure the message shows and the editor stays open with its row.
  In<QPushButton>(classes, "超级按钮2")->click();
  QMessageBox* message = nullptr;
  ASSERT_TRUE(ui_test::PumpUntil([&] { return (message = classes->findChild<QMessageBox*>()); }));
  EXPECT_EQ(message->text(), QStringLiteral("规则文件保存失败！"));
  EXPECT_TRUE(classes->isVisible());
  EXPECT_EQ(app().tables.超级列表框_转帐_卡密_规则列表.RowCount(), 1);
  message->accept();

  // Looks only at the main window's direct children, so the class editor's own message box is not
  // picked up.
  const auto main_message = [&]() -> QMessageBox* {
    for (auto* box : window_->findChildren<QMessageBox*>(Qt::FindDirectChildrenOnly))
      if (box->isVisible()) return box;
    return nullptr;
  };
  // Deleting the class also fails to write, and the main window says so.
  window_->MenuItem("卡密管理", "删除选中卡类")->trigger();
  ASSERT_TRUE(ui_test::PumpUntil([&] { return main_message() != nullptr; }));
  EXPECT_EQ(main_message()->text(), QStringLiteral("规则文件保存失败！"));
  main_message()->accept();

  // Once the blocker is gone, closing the editor saves; total=0 shows the earlier deletion had
  // removed the row even though its write failed.
  std::filesystem::remove_all(file);
  In<QPushButton>(classes, "超级按钮2")->click();
  EXPECT_TRUE(
      ui_test::PumpUntil([&] { return window_->findChild<ui::CardRuleWindow*>() == nullptr; }));
  EXPECT_NE(ReadBytes(file).find("total=0\r\n"), std::string::npos);
}

}  // namespace
