#pragma once

#include <memory>
#include <string>

#include "ui/frameless_window.h"

namespace base {
class AppState;
}

namespace ui {

class FeedbackClient;

// 意见反馈: a title and a text posted as a thread on the forum's feedback board. Opening it
// fetches the board's form token on a worker (FetchFeedbackFormHashThread); "提交" reads both boxes
// here on the window thread, disables itself and posts on a worker (PostFeedbackThread), which
// writes the outcome to the status line and then closes the window. A post still running when the
// window goes still reports its outcome.
class FeedbackWindow : public FramelessWindow {
  Q_OBJECT

 public:
  FeedbackWindow(base::AppState& app, std::shared_ptr<FeedbackClient> client,
                 std::string forum_root);

 private:
  void Submit();
  void OpenBoard();

  base::AppState& app_;
  std::shared_ptr<FeedbackClient> client_;
  const std::string forum_root_;
};

}  // namespace ui
