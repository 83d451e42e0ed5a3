#pragma once

#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ui/core/chat_state.h"
#include "ui/frameless_window.h"
#include "webclient/web_client.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace ui {

class ChatWindowLife;
class MainWindow;
class WindowOutlet;

// The chat window's questions to the user, replaceable so that tests need no modal dialog.
struct ChatWindowDialogs {
  // The open-file dialog (no filter); an empty name when cancelled.
  std::function<QString(QWidget* parent)> choose_picture;
  // The idiom for "成语典故"; nullopt when cancelled.
  std::function<std::optional<QString>(QWidget* parent)> ask_idiom;
};

// The one chat window: the conversation of the chat partner the main window's openers chose,
// the message box and the sends. The sends and the chat-command answers run on workers; their
// results come back here by queued calls and are dropped once the window has closed.
class ChatWindow : public FramelessWindow {
  Q_OBJECT

 public:
  // Shows the chat window, making it when none is open; it lives no longer than `main`.
  static ChatWindow* Open(MainWindow& main);
  // The open chat window, nullptr when there is none.
  [[nodiscard]] static ChatWindow* FindOpen();

  ChatWindow(base::AppState& app, const webclient::WebClient& client,
             std::shared_ptr<ChatState> chat);
  ~ChatWindow() override;

  // Title after the mode (1 a single user, 2 a group) and the partner's display name.
  void SetChatTitle(int mode);
  void SetDialogs(ChatWindowDialogs dialogs) { dialogs_ = std::move(dialogs); }

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildCommandButtons(QWidget* row);
  void SendText();
  void OnTextSent(const std::string& result);
  void ChoosePicture();
  void ShowPreview(const std::string& path);
  void SendPicture();
  void OnPictureSent(const std::string& path, const std::string& result);
  void AskIdiom();
  // The command's answer replaces the message box's text when it arrives.
  void RunCommand(std::string command);
  // Runs on the window thread while the window lives; nothing once it has closed.
  void Post(std::function<void()> call);
  void EndLife();

  base::AppState& app_;
  webclient::WebClient client_;
  ChatWindowDialogs dialogs_;
  std::shared_ptr<ui::ChatWindowLife> life_;
  std::shared_ptr<WindowOutlet> outlet_;
  QPlainTextEdit* box_ = nullptr;
  QPushButton* send_text_ = nullptr;
  QLabel* preview_ = nullptr;
  std::string preview_path_;   // the picture the preview shows
  QString last_picture_name_;  // what the dialog last returned in this window
};

}  // namespace ui
