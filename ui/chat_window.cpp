/*
 * Builds and runs the single chat window: a conversation list over the shared 超级列表框_聊天内容 table, a
 * row of chat-command buttons, and a compose area for text and pictures. Open reuses the window
 * held in a static guarded pointer or makes a new one. Closing clears that pointer, so the next
 * opener starts fresh. Text sends, picture sends and command answers run on workers and come back
 * through the shared WindowOutlet. EndLife closes the outlet together with the ChatWindowLife, so
 * results arriving after close are dropped.
 */
#include "ui/chat_window.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QFrame>
#include <QImage>
#include <QInputDialog>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeView>

#include "base/app_state.h"
#include "base/file_io.h"
#include "rules/chat_commands.h"
#include "ui/core/chat_opening.h"
#include "ui/core/chat_window_sends.h"
#include "ui/core/page_hints.h"
#include "ui/emoji_picker_window.h"
#include "ui/main_window.h"
#include "ui/table_model.h"
#include "ui/text_box.h"
#include "ui/window_outlet.h"
#include "ui/window_parts.h"
#include "webclient/picture_file.h"

namespace ui {
namespace {

// The result text a send reports on success; only this exact text clears the box or the preview.
constexpr const char* kSent = "成功！";

QString Q(const std::string& text) { return QString::fromStdString(text); }

// A QPointer turns null when its window is deleted, so a deleted window is never handed out;
// EndLife also nulls it earlier, at an accepted close.
QPointer<ChatWindow>& OpenWindow() {
  static QPointer<ChatWindow> open;
  return open;
}

// The text buttons and the chat commands whose answers they put into the message box.
struct CommandButton {
  const char* name;
  const char* caption;
  const char* command;
};
// Laid out left to right in this order by BuildCommandButtons, ahead of 成语典故 and 常用查询.
constexpr CommandButton kCommandButtons[] = {
    {"超级按钮29", "急转弯", "#说急转弯"},   {"超级按钮30", "饶口令", "#说饶口令"},
    {"超级按钮31", "名言警句", "#说个名言"}, {"超级按钮2", "歇后语", "#说歇后语"},
    {"超级按钮3", "雷人笑话", "#说雷笑话"},  {"超级按钮28", "讲笑话", "#说个笑话"},
};

QFrame* Area(QWidget* parent, const char* name, QRect place) {
  auto* frame = new QFrame(parent);
  frame->setObjectName(QString::fromUtf8(name));
  frame->setFrameShape(QFrame::StyledPanel);
  frame->setGeometry(place);
  return frame;
}

QString AskPicture(QWidget* parent) { return QFileDialog::getOpenFileName(parent); }

std::optional<QString> AskIdiomName(QWidget* parent) {
  bool confirmed = false;
  const QString idiom =
      QInputDialog::getText(parent, QStringLiteral("成语典故"), QStringLiteral("请输入成语名"),
                            QLineEdit::Normal, QString(), &confirmed);
  if (!confirmed) return std::nullopt;
  return idiom;
}

}  // namespace

ChatWindow* ChatWindow::Open(MainWindow& main) {
  QPointer<ChatWindow>& open = OpenWindow();
  if (open == nullptr) {
    open = new ChatWindow(main.app(), main.client(), main.chat());
    // Without an owner, yet gone before the main window's program state.
    connect(&main, &QObject::destroyed, open, [window = open.data()] { delete window; });
  }
  // A minimised window is restored first, since show alone would leave it minimised.
  if (open->isMinimized()) open->showNormal();
  open->show();
  open->raise();
  open->activateWindow();
  return open;
}

ChatWindow* ChatWindow::FindOpen() { return OpenWindow(); }

ChatWindow::ChatWindow(base::AppState& app, const webclient::WebClient& client,
                       std::shared_ptr<ChatState> chat)
    : FramelessWindow(nullptr, QSize(500, 450)),
      app_(app),
      client_(client),
      dialogs_{AskPicture, AskIdiomName},
      life_(std::make_shared<ui::ChatWindowLife>(app, std::move(chat))),
      outlet_(std::make_shared<WindowOutlet>(this)) {
  setObjectName("ChatWindow");
  setWindowTitle(QStringLiteral("与好友聊天中"));
  setAttribute(Qt::WA_DeleteOnClose);
  // Closing this window must not end the application even when it is the last visible top-level
  // window.
  setAttribute(Qt::WA_QuitOnClose, false);
  AddTitleRow("标签2", QStringLiteral("与好友聊天中"), "超级按钮8");
  QPushButton* minimise = PlacedButton(this, "超级按钮9", "-", QRect(width() - 50, 0, 24, 24));
  connect(minimise, &QPushButton::clicked, this, &QWidget::showMinimized);

  QFrame* conversation = Area(this, "外形框2", QRect(4, 28, 492, 262));
  auto* list = new QTreeView(conversation);
  list->setObjectName("超级列表框_聊天内容");
  auto* rows = new TableModel(app_.tables.超级列表框_聊天内容, list);
  rows->SetCheckable(false);  // a conversation is read, not ticked
  ConfigureTableView(list, rows);
  list->setGeometry(conversation->rect().adjusted(1, 1, -1, -1));
  preview_ = new QLabel(conversation);
  preview_->setObjectName("图片框1");
  preview_->setAlignment(Qt::AlignCenter);
  preview_->setFrameShape(QFrame::Box);
  preview_->setStyleSheet(QStringLiteral("background:white"));
  // Sits in the conversation's bottom-right corner, 130 by 100, over the list; it stays hidden and
  // disabled until a picture decodes.
  preview_->setGeometry(conversation->width() - 134, conversation->height() - 104, 130, 100);
  preview_->hide();
  preview_->setEnabled(false);

  BuildCommandButtons(Area(this, "外形框3", QRect(4, 294, 492, 34)));

  QFrame* compose = Area(this, "外形框4", QRect(4, 332, 492, 114));
  box_ = new QPlainTextEdit(compose);
  box_->setObjectName("编辑框_好友消息内容");
  box_->setGeometry(4, 4, 484, 68);
  // Left presses in the message box reach eventFilter, which closes an open emoji picker.
  box_->viewport()->installEventFilter(this);
  const int y = 78;
  connect(PlacedButton(compose, "超级按钮_选择图片", "选择图片", QRect(4, y, 86, 30)),
          &QPushButton::clicked, this, &ChatWindow::ChoosePicture);
  connect(PlacedButton(compose, "超级按钮_发送图片", "发送图片", QRect(96, y, 86, 30)),
          &QPushButton::clicked, this, &ChatWindow::SendPicture);
  connect(PlacedButton(compose, "超级按钮10", "插入表情", QRect(310, y, 86, 30)),
          &QPushButton::clicked, this, [this] { EmojiPickerWindow::Open(app_); });
  send_text_ = PlacedButton(compose, "超级按钮1", "发送文本", QRect(402, y, 86, 30));
  connect(send_text_, &QPushButton::clicked, this, &ChatWindow::SendText);

  box_->setFocus();
}

ChatWindow::~ChatWindow() { EndLife(); }

void ChatWindow::BuildCommandButtons(QWidget* row) {
  // Slots are 60 wide with a 1-pixel gap: the six command buttons start at x 2, 63, 124, 185, 246
  // and 307, 成语典故 at 368 and 常用查询 at 429, ending at 489 inside the 492-wide row.
  constexpr int kWidth = 60, kGap = 1;
  int x = 2;
  const auto next = [&] {
    const QRect place(x, 3, kWidth, 28);
    x += kWidth + kGap;
    return place;
  };
  for (const CommandButton& button : kCommandButtons)
    connect(PlacedButton(row, button.name, button.caption, next()), &QPushButton::clicked, this,
            [this, command = std::string(button.command)] { RunCommand(command); });
  connect(PlacedButton(row, "超级按钮5", "成语典故", next()), &QPushButton::clicked, this,
          &ChatWindow::AskIdiom);
  (void)PlacedButton(row, "超级按钮33", "常用查询", next());
}

void ChatWindow::SetChatTitle(int mode) {
  // The partner name is the one TakeChatPartner last wrote; both the drawn title label and the
  // system title change.
  const ChatValues chat = life_->Chat().Get();
  const QString title = Q(ui::ChatTitle(mode, chat.ChatPartnerName));
  TitleLabel()->setText(title);
  setWindowTitle(title);
}

void ChatWindow::Post(std::function<void()> call) { outlet_->Post(std::move(call)); }

void ChatWindow::SendText() {
  const QString text = TextOfBox(box_);
  if (text.isEmpty()) {
    box_->setFocus();
    return;
  }
  // The button stays disabled until the result is posted back, so one text is not sent twice; a
  // thread id of 0 means no worker started, and the button is given back at once.
  send_text_->setEnabled(false);
  const base::ThreadId started = ui::SendChatWindowTextThread(
      client_, text.toStdString(), life_, [outlet = outlet_, this](const std::string& result) {
        outlet->Post([this, result] { OnTextSent(result); });
      });
  if (started == 0) send_text_->setEnabled(true);
}

void ChatWindow::OnTextSent(const std::string& result) {
  // Any other result keeps the text in the box, so the user can send it again.
  if (result == kSent) box_->clear();
  send_text_->setEnabled(true);
  box_->setFocus();
}

void ChatWindow::ChoosePicture() {
  QString name = dialogs_.choose_picture(this);
  // A cancelled dialog gives the name it gave before, as the common dialog does.
  if (name.isEmpty()) name = last_picture_name_;
  last_picture_name_ = name;
  // An empty name here means no picture was ever chosen: the chat state's path is cleared and the
  // preview hidden.
  const std::string path = name.isEmpty() ? std::string() : LocalPath(name).string();
  life_->Chat().Update([&](ChatValues& chat) { chat.ChatPicturePath = path; });
  ShowPreview(path);
}

void ChatWindow::ShowPreview(const std::string& path) {
  QImage picture;
  if (!path.empty()) {
    // Read here, on the window thread, only up to what the upload takes.
    const base::SizedFileRead read = webclient::ReadPictureFile(path);
    if (read.outcome == base::SizedFileRead::Outcome::kRead)
      picture.loadFromData(reinterpret_cast<const uchar*>(read.bytes.data()),
                           static_cast<int>(read.bytes.size()));
    else if (read.outcome == base::SizedFileRead::Outcome::kTooLarge)
      ShowWarningOver(this, QStringLiteral("友情提示"),
                      QString::fromUtf8(webclient::kPictureTooLargeText.data(),
                                        static_cast<int>(webclient::kPictureTooLargeText.size())));
  }
  // Set only when the picture decoded, so SendPicture refuses a file that was too large or not an
  // image, even though the chat state keeps its path.
  preview_path_ = picture.isNull() ? std::string() : path;
  if (picture.isNull()) {
    preview_->clear();
  } else {
    preview_->setPixmap(QPixmap::fromImage(picture.scaled(
        preview_->contentsRect().size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
  }
  preview_->setEnabled(!picture.isNull());
  preview_->setVisible(!picture.isNull());
}

void ChatWindow::SendPicture() {
  if (preview_path_.empty()) return;
  // Captured now so that the result can be matched against whatever the preview shows when it
  // arrives.
  const std::string path = life_->Chat().Get().ChatPicturePath;
  (void)ui::SendChatWindowPictureThread(
      client_, life_, [outlet = outlet_, this, path](const std::string& result) {
        outlet->Post([this, path, result] { OnPictureSent(path, result); });
      });
}

void ChatWindow::OnPictureSent(const std::string& path, const std::string& result) {
  // A picture chosen while this one was on its way stays.
  if (result == kSent && path == preview_path_) ShowPreview({});
}

void ChatWindow::AskIdiom() {
  const std::optional<QString> idiom = dialogs_.ask_idiom(this);
  // A cancelled dialog and an empty name both send nothing; the name follows 典故 directly, so 画蛇添足
  // runs #典故画蛇添足.
  if (idiom && !idiom->isEmpty()) RunCommand("#典故" + idiom->toStdString());
}

void ChatWindow::RunCommand(std::string command) {
  // The services may take seconds: the window keeps answering meanwhile.
  // Runs on by itself: its answer comes through the outlet, which drops it once the window is
  // gone. Without a thread the box says so, as it shows any other answer.
  const base::ThreadId started =
      app_.threads
          .Start(
              "RunChatCommand",
              [&app = app_, outlet = outlet_, this, command = std::move(command)](std::stop_token) {
                const std::string answer = rules::RunChatCommand(app, command);
                // The answer replaces the box's whole text, including anything typed while the
                // command ran.
                outlet->Post([this, answer] { box_->setPlainText(Q(answer)); });
              })
          .Release();
  if (started == 0) box_->setPlainText(Q(kWorkerRefusedText));
}

bool ChatWindow::eventFilter(QObject* watched, QEvent* event) {
  // The press is never consumed here: it still goes on to the base filter and the box.
  if (event->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
    EmojiPickerWindow::CloseOpen();
  return FramelessWindow::eventFilter(watched, event);
}

void ChatWindow::closeEvent(QCloseEvent* event) {
  // The base handler decides acceptance; a refused close keeps the window, its outlet and its
  // place as the open window.
  FramelessWindow::closeEvent(event);
  // Closed for good: the next opener makes a new window, even before this one is deleted.
  if (event->isAccepted()) EndLife();
}

// Runs at close and again at destruction; the static pointer is cleared only while it still names
// this window, so a newer window opened in between stays registered.
void ChatWindow::EndLife() {
  outlet_->Close();
  life_->Close();
  if (OpenWindow() == this) OpenWindow() = nullptr;
}

}  // namespace ui
