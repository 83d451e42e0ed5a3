#pragma once

#include <QMetaObject>
#include <QObject>
#include <functional>
#include <mutex>

namespace ui {

// Hands calls from workers to the window thread while the window lives. Closed under its lock
// by the window's destructor, so that no call is queued for a window that is being destroyed.
class WindowOutlet {
 public:
  explicit WindowOutlet(QObject* target) : target_(target) {}
  void Post(std::function<void()> call) {
    std::lock_guard lock(mutex_);
    if (target_ != nullptr)
      QMetaObject::invokeMethod(target_, std::move(call), Qt::QueuedConnection);
  }
  void Close() {
    std::lock_guard lock(mutex_);
    target_ = nullptr;
  }

 private:
  std::mutex mutex_;
  QObject* target_;
};

}  // namespace ui
