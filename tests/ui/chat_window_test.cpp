#include "ui/chat_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeView>
#include <fstream>
#include <nlohmann/json.hpp>

#include "outside_text_check.h"
#include "support/fake_wechat_send.h"
#include "support/read_observer.h"
#include "support/web_test_fixture.h"
#include "ui/main_window.h"
#include "ui/qt_window_port.h"
#include "ui/table_model.h"
#include "ui/window_parts.h"
#include "ui_test_support.h"
#include "webclient/picture_file.h"
#include "webclient/send_message.h"
#include "webclient/web_client.h"

namespace {

namespace fake = testing_support::fake_send;
using testing_support::RecordedRequest;
using testing_support::ScriptedReply;

struct PortHolder {
  ui::QtWindowPort qt_port;
};

// The main window and its chat window against a fake service that accepts only POSTs to the
// session host naming a receiver, an upload to the file host and a picture message with the
// uploaded media.
class ChatWindowUiTest : public ::testing::Test,
                         protected PortHolder,
                         protected testing_support::WebTestFixture {
 protected:
  ChatWindowUiTest() : WebTestFixture(&qt_port) {
    SignIn();
    webclient::PrepareSendMessageTemplate(client_);
    webclient::PrepareUploadTemplates(client_);
    std::ofstream(picture_, std::ios::binary) << ui_test::PngBytes(QSize(4, 3), Qt::red);
    server.Handle(fake::kSendMsgPath, [this](const RecordedRequest& request) {
      const auto body = nlohmann::json::parse(request.body, nullptr, false);
      if (hold_) std::this_thread::sleep_for(std::chrono::milliseconds(300));
      return Reply(request.method == "POST" && request.host == "wx.localhost" && body.is_object() &&
                   body["Msg"]["ToUserName"].is_string());
    });
    server.Handle(fake::kUploadPath, [](const RecordedRequest& request) {
      ScriptedReply reply;
      reply.body = request.method == "POST" && request.host == "file.wx.localhost"
                       ? fake::UploadText("@crypt_m1")
                       : fake::UploadText("", 1);
      return reply;
    });
    server.Handle(fake::kSendMsgImgPath, [this](const RecordedRequest& request) {
      const auto body = nlohmann::json::parse(request.body, nullptr, false);
      return Reply(request.method == "POST" && request.host == "wx.localhost" && body.is_object() &&
                   body["Msg"]["MediaId"] == "@crypt_m1");
    });
    base::Tables& t = app().tables;
    t.超级列表框_好友_列表_名单.AppendRow({"1", "小明", "", "xm", "", "", "", "@f1"});
    t.超级列表框_群列表.AppendRow({"1", "读书会", "9", "@@g1"});
    window_ = std::make_unique<ui::MainWindow>(app(), client_);
    qt_port.SetRoot(window_.get());
    window_->show();
  }
  ~ChatWindowUiTest() override {
    app().threads.StopAll(std::chrono::seconds(5));
    window_.reset();
  }

  ScriptedReply Reply(bool valid) {
    ScriptedReply reply;
    reply.body = fake::SendMsgText(valid && !fail_ ? 0 : 1);
    return reply;
  }

  // Selects the row of the main window's list and runs the menu item.
  ui::ChatWindow* OpenFrom(const char* list, int row, const char* menu, const char* item) {
    EXPECT_TRUE(ui_test::PumpUntil([&] { return ui::SelectTableRow(window_->List(list), row); }));
    window_->MenuItem(menu, item)->trigger();
    return ui::ChatWindow::FindOpen();
  }
  ui::ChatWindow* OpenWithFriend() {
    ui::ChatWindow* chat = OpenFrom("超级列表框_好友_列表_名单", 0, "好友列表", "与好友聊天");
    if (chat != nullptr)
      chat->SetDialogs({[this](QWidget*) { return chosen_; }, [this](QWidget*) { return idiom_; }});
    return chat;
  }
  template <class T = QWidget>
  static T* In(QWidget* window, const char* name) {
    return window->findChild<T*>(QString::fromUtf8(name));
  }
  // The status line is written by queued calls.
  bool StatusBecomes(const char* text) const {
    return ui_test::PumpUntil(
        [&] { return window_->Control<QLabel>("标签_提示")->text() == QString::fromUtf8(text); });
  }
  std::vector<std::string> Conversation() const {
    std::vector<std::string> rows;
    for (const base::Row& row : app().tables.超级列表框_聊天内容.GetAllRows())
      rows.push_back(row.cells[0] + " " + row.cells[1] + " " + row.cells[2] + " " + row.cells[3]);
    return rows;
  }
  base::AppState& app() const { return const_cast<ChatWindowUiTest*>(this)->WebTestFixture::app(); }

  webclient::WebClient client_{WebTestFixture::app(), rules};
  std::unique_ptr<ui::MainWindow> window_;
  std::filesystem::path picture_ = dir() / "照片.png";
  std::atomic<bool> fail_{false};
  std::atomic<bool> hold_{false};
  QString chosen_;
  std::optional<QString> idiom_;
};

// The window as it opens: every control by name, the preview hidden, the focus in the message
// box, an empty conversation, the title and status line of the partner. A second opener keeps
// the one window and its rows; a refused opener changes nothing.
TEST_F(ChatWindowUiTest, OpensOneWindowAndRetargetsIt) {
  window_->Button("超级按钮_好友_列表_发起聊天")->click();
  EXPECT_EQ(ui::ChatWindow::FindOpen(), nullptr);
  EXPECT_TRUE(StatusBecomes("亲，您总要让我知道您想和谁聊天吧，我又摸不透您..."));

  app().tables.超级列表框_聊天内容.AppendRow({"1", "旧", "旧", "成功", ""});
  ui::ChatWindow* chat = OpenWithFriend();
  ASSERT_NE(chat, nullptr);
  EXPECT_EQ(chat->objectName(), QStringLiteral("ChatWindow"));
  EXPECT_EQ(chat->size(), QSize(500, 450));
  for (const char* name :
       {"标签2",      "超级按钮9",           "超级按钮8",         "外形框2",           "外形框3",
        "外形框4",    "超级列表框_聊天内容", "图片框1",           "超级按钮29",        "超级按钮30",
        "超级按钮31", "超级按钮2",           "超级按钮3",         "超级按钮28",        "超级按钮5",
        "超级按钮33", "编辑框_好友消息内容", "超级按钮_选择图片", "超级按钮_发送图片", "超级按钮10",
        "超级按钮1"})
    EXPECT_NE(In(chat, name), nullptr) << name;
  // The conversation is read, not ticked: no check boxes.
  EXPECT_FALSE(qobject_cast<ui::TableModel*>(In<QTreeView>(chat, "超级列表框_聊天内容")->model())
                   ->Checkable());
  QLabel* preview = In<QLabel>(chat, "图片框1");
  EXPECT_FALSE(preview->isVisible());
  EXPECT_FALSE(preview->isEnabled());
  EXPECT_EQ(chat->focusWidget(), In(chat, "编辑框_好友消息内容"));
  EXPECT_EQ(app().tables.超级列表框_聊天内容.RowCount(), 0);
  EXPECT_EQ(app().state.ChatWindowExists.load(), 1);
  EXPECT_EQ(In<QLabel>(chat, "标签2")->text(), QStringLiteral("正在与好友 小明 聊天中..."));
  EXPECT_TRUE(StatusBecomes("已打开聊天窗口，尽情畅聊吧"));

  app().tables.超级列表框_聊天内容.AppendRow({"1", "小明", "在吗", "成功", ""});
  QTreeView* groups = window_->List("超级列表框_群列表");
  ASSERT_TRUE(ui_test::PumpUntil([&] { return ui::SelectTableRow(groups, 0); }));
  emit groups->doubleClicked(groups->currentIndex());
  EXPECT_EQ(ui::ChatWindow::FindOpen(), chat);
  EXPECT_EQ(In<QLabel>(chat, "标签2")->text(), QStringLiteral("正在 读书会 群里聊天中..."));
  EXPECT_EQ(app().tables.超级列表框_聊天内容.RowCount(), 1);
  const ui::ChatValues state = window_->chat()->Get();
  EXPECT_EQ(state.ChatPartnerUserName, "@@g1");
  EXPECT_EQ(state.ChatMode, 2);

  In<QPushButton>(chat, "超级按钮8")->click();
  EXPECT_EQ(ui::ChatWindow::FindOpen(), nullptr);
  EXPECT_EQ(app().state.ChatWindowExists.load(), 0);
}

// A friend or a group named with an image element is named as written in the title row and the
// window's own title, and the file the element names is never opened.
TEST_F(ChatWindowUiTest, TitleShowsThePartnersNameAsWrittenAndOpensNoFile) {
  ui_test::FileOpenWatch picture(dir() / "picture.png");
  ASSERT_TRUE(picture.Watching());
  const std::string name = picture.Markup().toStdString();
  base::Tables& t = app().tables;
  t.超级列表框_好友_列表_名单.ReplaceAllRows({{"1", name, "", "xm", "", "", "", "@f1"}});
  t.超级列表框_群列表.ReplaceAllRows({{"1", name, "9", "@@g1"}});
  struct Case {
    const char* list;
    const char* menu;
    const char* item;
    std::string title;
  };
  const Case cases[] = {
      {"超级列表框_好友_列表_名单", "好友列表", "与好友聊天", "正在与好友 " + name + " 聊天中..."},
      {"超级列表框_群列表", "群组列表", "与群组聊天", "正在 " + name + " 群里聊天中..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    ui::ChatWindow* chat = OpenFrom(c.list, 0, c.menu, c.item);
    ASSERT_NE(chat, nullptr);
    auto* title = In<QLabel>(chat, "标签2");
    EXPECT_EQ(title->text(), QString::fromStdString(c.title));
    EXPECT_EQ(title->textFormat(), Qt::PlainText);
    EXPECT_EQ(chat->windowTitle(), QString::fromStdString(c.title));
    (void)chat->grab();
    EXPECT_FALSE(picture.Opened());
  }
}

// "发送文本": nothing for an empty box; otherwise the button waits for the send, a sent text
// leaves the box and a failed one stays for another try.
TEST_F(ChatWindowUiTest, TextSendClearsTheBoxOnlyWhenSent) {
  ui::ChatWindow* chat = OpenWithFriend();
  ASSERT_NE(chat, nullptr);
  auto* box = In<QPlainTextEdit>(chat, "编辑框_好友消息内容");
  auto* send = In<QPushButton>(chat, "超级按钮1");
  send->setFocus();
  send->click();
  EXPECT_EQ(chat->focusWidget(), box);
  ui_test::PumpUntil([] { return false; }, 100);
  EXPECT_TRUE(server.Requests().empty());

  const QString text = QStringLiteral("他说\"好\" C:\\路径");
  // No-break spaces and three lines (Enter, then Shift+Enter): sent as typed, the editor's
  // separators as line breaks.
  const QString typed = QStringLiteral("价格\u00A0\u00A0100元\u2029起\u2028欢迎");
  const std::string as_typed = "价格\u00A0\u00A0100元\n起\n欢迎";
  struct Case {
    const char* name;
    bool fail;
    QString typed;
    QString box_after;
    std::string row;
    std::string sent;
  };
  const Case cases[] = {
      {"failed", true, text, text, "1 我 " + text.toStdString() + " 失败！", text.toStdString()},
      {"sent", false, text, QString(), "2 我 " + text.toStdString() + " 成功！",
       text.toStdString()},
      {"sent as typed", false, typed, QString(), "3 我 " + as_typed + " 成功！", as_typed}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fail_ = c.fail;
    hold_ = true;
    box->setPlainText(c.typed);
    send->click();
    EXPECT_FALSE(send->isEnabled());
    ASSERT_TRUE(ui_test::PumpUntil([&] { return send->isEnabled(); }));
    EXPECT_EQ(box->toPlainText(), c.box_after);
    EXPECT_EQ(Conversation().front(), c.row);
    EXPECT_EQ(chat->focusWidget(), box);
    const auto body = nlohmann::json::parse(server.RequestsTo(fake::kSendMsgPath).back().body);
    EXPECT_EQ(body["Msg"]["Content"], c.sent);
  }
  EXPECT_EQ(app().tables.超级列表框_好友_聊天消息.RowCount(), 2);
  EXPECT_EQ(app().tables.超级列表框_好友_聊天消息.GetCell(1, 3), as_typed);
}

// "选择图片" shows the picture; a cancelled dialog keeps the last name; "发送图片" sends what the
// preview shows, a failure keeps it and a success clears it; with nothing shown it sends nothing.
TEST_F(ChatWindowUiTest, PictureIsChosenPreviewedAndSent) {
  ui::ChatWindow* chat = OpenWithFriend();
  ASSERT_NE(chat, nullptr);
  auto* preview = In<QLabel>(chat, "图片框1");
  auto* choose = In<QPushButton>(chat, "超级按钮_选择图片");
  auto* send = In<QPushButton>(chat, "超级按钮_发送图片");
  const auto sends = [&] { return server.RequestsTo(fake::kSendMsgImgPath).size(); };

  send->click();
  ui_test::PumpUntil([] { return false; }, 100);
  EXPECT_TRUE(server.Requests().empty());

  chosen_ = QString::fromStdString(picture_.string());
  choose->click();
  EXPECT_TRUE(preview->isVisible());
  EXPECT_FALSE(preview->pixmap().isNull());
  EXPECT_EQ(window_->chat()->Get().ChatPicturePath, picture_.string());
  chosen_.clear();
  choose->click();  // cancelled: the last name again
  EXPECT_TRUE(preview->isVisible());
  EXPECT_EQ(window_->chat()->Get().ChatPicturePath, picture_.string());

  fail_ = true;
  send->click();
  ASSERT_TRUE(ui_test::PumpUntil([&] { return Conversation().size() == 1; }));
  ui_test::PumpUntil([] { return false; }, 50);
  EXPECT_TRUE(preview->isVisible());
  EXPECT_EQ(window_->chat()->Get().ChatPicturePath, picture_.string());

  fail_ = false;
  send->click();
  ASSERT_TRUE(ui_test::PumpUntil([&] { return !preview->isVisible(); }));
  EXPECT_EQ(window_->chat()->Get().ChatPicturePath, "");
  EXPECT_EQ(Conversation().front(), "2 我 " + picture_.string() + " 成功！");
  send->click();
  ui_test::PumpUntil([] { return false; }, 100);
  EXPECT_EQ(sends(), 2u);
}

// A picture larger than the upload takes is neither read on the window thread nor shown: a
// message says why, and "发送图片" then sends nothing.
TEST_F(ChatWindowUiTest, PictureLargerThanTheUploadTakesIsRefusedUnread) {
  ui::ChatWindow* chat = OpenWithFriend();
  ASSERT_NE(chat, nullptr);
  // A picture that shows, followed by zeros up to one byte more than the upload takes.
  std::filesystem::resize_file(picture_, webclient::kMaxPictureBytes + 1);  // sparse
  std::atomic<bool> read{false};
  const testing_support::ScopedReadObserver watch([&](const std::filesystem::path& file) {
    if (file == picture_) read = true;
    return true;
  });

  chosen_ = QString::fromStdString(picture_.string());
  In<QPushButton>(chat, "超级按钮_选择图片")->click();

  EXPECT_FALSE(read);
  EXPECT_FALSE(In<QLabel>(chat, "图片框1")->isVisible());
  const auto* box = chat->findChild<QMessageBox*>();
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->isVisible());
  EXPECT_EQ(box->text().toStdString(), webclient::kPictureTooLargeText);
  In<QPushButton>(chat, "超级按钮_发送图片")->click();
  ui_test::PumpUntil([] { return false; }, 100);
  EXPECT_TRUE(server.Requests().empty());
}

// The text buttons fill the message box with the service's answer when it arrives, an empty one
// included; the window answers meanwhile, and an answer for a closed window is dropped.
TEST_F(ChatWindowUiTest, CommandAnswersReplaceTheMessageBox) {
  app().settings.content_service_address = server.Origin("content.wx.localhost");
  app().settings.content_service_key = "k";
  server.Handle("/txapi/naowan/", [](const RecordedRequest& request) {
    ScriptedReply reply;
    reply.delay = std::chrono::milliseconds(200);
    reply.body = request.host == "content.wx.localhost"
                     ? R"({"newslist":[{"quest":"什么门永远关不上","result":"球门"}]})"
                     : "";
    return reply;
  });
  server.Handle("/txapi/chengyu/", [](const RecordedRequest& request) {
    ScriptedReply reply;
    if (request.QueryValue("word") == "%E4%B8%87%E4%BA%8B%E4%BF%B1%E5%A4%87")
      reply.body = R"({"newslist":[{"chengyu":"万事俱备","diangu":"三国","chuchu":"x"}]})";
    return reply;
  });
  ui::ChatWindow* chat = OpenWithFriend();
  ASSERT_NE(chat, nullptr);
  auto* box = In<QPlainTextEdit>(chat, "编辑框_好友消息内容");
  box->setPlainText(QStringLiteral("旧"));
  In<QPushButton>(chat, "超级按钮29")->click();
  EXPECT_EQ(box->toPlainText(), QStringLiteral("旧"));  // not waited for
  EXPECT_TRUE(ui_test::PumpUntil(
      [&] { return box->toPlainText() == QStringLiteral("什么门永远关不上(球门)"); }));

  idiom_ = std::nullopt;  // cancelled
  In<QPushButton>(chat, "超级按钮5")->click();
  idiom_ = QString();  // nothing entered
  In<QPushButton>(chat, "超级按钮5")->click();
  ui_test::PumpUntil([] { return false; }, 100);
  EXPECT_TRUE(server.RequestsTo("/txapi/chengyu/").empty());
  idiom_ = QStringLiteral("万事俱备");
  In<QPushButton>(chat, "超级按钮5")->click();
  EXPECT_TRUE(
      ui_test::PumpUntil([&] { return box->toPlainText().contains(QStringLiteral("三国")); }));

  // 讲笑话 asks the question-answer robot, which has no address here: an empty answer.
  In<QPushButton>(chat, "超级按钮28")->click();
  EXPECT_TRUE(ui_test::PumpUntil([&] { return box->toPlainText().isEmpty(); }));

  In<QPushButton>(chat, "超级按钮29")->click();
  In<QPushButton>(chat, "超级按钮8")->click();
  ASSERT_TRUE(ui_test::PumpUntil([&] { return app().threads.RunningCount() == 0; }));
  ui_test::PumpUntil([] { return false; }, 50);
  EXPECT_EQ(ui::ChatWindow::FindOpen(), nullptr);
}

// Every opener is wired: the menu items, the friend page's button and the double clicks.
TEST_F(ChatWindowUiTest, EveryOpenerIsWired) {
  for (auto [menu, item] : {std::pair{"好友列表", "与好友聊天"},
                            {"群组列表", "与群组聊天"},
                            {"好友聊天", "与该好友聊天"},
                            {"转帐列表", "与收款人聊天"},
                            {"转帐列表", "与转帐人聊天"}})
    EXPECT_TRUE(window_->MenuItem(menu, item)->isEnabled()) << item;
  EXPECT_TRUE(window_->Button("超级按钮_好友_列表_发起聊天")->isEnabled());

  base::Tables& t = app().tables;
  t.超级列表框_好友_聊天消息.AppendRow({"1", "李四", "我", "hi", "", "@f2"});
  t.超级列表框_好友_监控_验证消息.AppendRow({"1", "请求人", "", "", "", "", "", "@r1"});
  t.超级列表框_转帐_实时消息.AppendRow({"1", "收入", "我", "王五", "1", "x", "", "", "@f3"});
  struct Case {
    const char* list;
    const char* partner;
  };
  for (const Case& c :
       {Case{"超级列表框_好友_列表_名单", "@f1"}, Case{"超级列表框_群列表", "@@g1"},
        Case{"超级列表框_好友_聊天消息", "@f2"}, Case{"超级列表框_好友_监控_验证消息", "@r1"},
        Case{"超级列表框_转帐_实时消息", "@f3"}}) {
    SCOPED_TRACE(c.list);
    QTreeView* view = window_->List(c.list);
    ASSERT_TRUE(ui_test::PumpUntil([&] { return ui::SelectTableRow(view, 0); }));
    emit view->doubleClicked(view->currentIndex());
    EXPECT_EQ(window_->chat()->Get().ChatPartnerUserName, c.partner);
    EXPECT_NE(ui::ChatWindow::FindOpen(), nullptr);
  }
}

}  // namespace
