#include "ui/feedback_window.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

#include "base/app_state.h"
#include "ui/core/feedback.h"
#include "ui/core/forum_page.h"
#include "ui/core/post_list_actions.h"
#include "ui/open_in_browser.h"
#include "ui/window_parts.h"

namespace ui {

FeedbackWindow::FeedbackWindow(base::AppState& app, std::shared_ptr<FeedbackClient> client,
                               std::string forum_root)
    : FramelessWindow(nullptr, QSize(500, 350)),
      app_(app),
      client_(std::move(client)),
      forum_root_(std::move(forum_root)) {
  setObjectName("FeedbackWindow");
  setWindowTitle(QStringLiteral("意见反馈"));
  setAttribute(Qt::WA_DeleteOnClose);
  AddTitleRow("标签1", QStringLiteral("意见反馈"), "超级按钮1");
  findChild<QPushButton*>(QStringLiteral("超级按钮1"))->setToolTip(QStringLiteral("关闭"));

  auto* caption = new QLabel(QStringLiteral("标题"), this);
  caption->setObjectName("标签2");
  caption->setGeometry(16, 36, 40, 26);
  auto* title = new QLineEdit(this);
  title->setObjectName("编辑框_标题");
  title->setGeometry(60, 36, 424, 26);
  auto* text = new QPlainTextEdit(this);
  text->setObjectName("编辑框_内容");
  text->setGeometry(16, 72, 468, 222);

  auto* clear = PlacedButton(this, "超级按钮3", "清空", QRect(16, 306, 90, 30));
  connect(clear, &QPushButton::clicked, text, &QPlainTextEdit::clear);
  auto* board = PlacedButton(this, "超级按钮4", "去论坛反馈", QRect(290, 306, 100, 30));
  connect(board, &QPushButton::clicked, this, &FeedbackWindow::OpenBoard);
  auto* submit = PlacedButton(this, "超级按钮2", "提交", QRect(400, 306, 84, 30));
  connect(submit, &QPushButton::clicked, this, &FeedbackWindow::Submit);

  // Runs on by itself; without it the post goes with no form token, as when the page failed.
  (void)app_.threads
      .Start("feedback form token", [client = client_, root = forum_root_](
                                        std::stop_token) { client->FetchFormHash(root); })
      .Release();
}

void FeedbackWindow::Submit() {
  auto* title_box = findChild<QLineEdit*>(QStringLiteral("编辑框_标题"));
  auto* text_box = findChild<QPlainTextEdit*>(QStringLiteral("编辑框_内容"));
  std::string title = title_box->text().toStdString();
  std::string text = text_box->toPlainText().toStdString();
  switch (CheckFeedbackInput(title, text)) {
    case FeedbackSubmit::FocusTitle:
      title_box->setFocus();
      return;
    case FeedbackSubmit::FocusText:
      text_box->setFocus();
      return;
    case FeedbackSubmit::Post:
      break;
  }
  auto* submit = findChild<QPushButton*>(QStringLiteral("超级按钮2"));
  submit->setEnabled(false);
  // The closing call goes through the application object, which outlives every window; the
  // pointer is looked at only there, on the window thread, after the user may have closed it.
  // Runs on by itself: the post ends with the user's message box, and the window goes when it
  // returns. Without a thread nothing was sent, and the button is the user's again.
  const base::ThreadId started =
      app_.threads
          .Start("feedback post",
                 [client = client_, root = forum_root_, &port = app_.port, title = std::move(title),
                  text = std::move(text),
                  window = QPointer<FeedbackWindow>(this)](std::stop_token) mutable {
                   (void)client->Post(root, title, text, port);
                   QMetaObject::invokeMethod(
                       QCoreApplication::instance(),
                       [window = std::move(window)] {
                         if (window != nullptr) window->CloseNow();
                       },
                       Qt::QueuedConnection);
                 })
          .Release();
  if (started == 0) submit->setEnabled(true);
}

void FeedbackWindow::OpenBoard() {
  if (const auto url = ResolveForumAddress(forum_root_, kFeedbackBoardPath)) OpenInBrowser(*url);
  CloseNow();
}

}  // namespace ui
