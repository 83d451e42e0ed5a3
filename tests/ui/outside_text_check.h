#pragma once

#include <sys/inotify.h>
#include <unistd.h>

#include <QString>
#include <QTextDocument>
#include <array>
#include <filesystem>
#include <fstream>

#include "ui_test_support.h"

namespace ui_test {

// A small picture file that a name in outside text points at, and whether anyone opened it
// since the watch began. Markup drawn by a label opens the file it names when the label lays
// out or paints; a text shown as written never does.
class FileOpenWatch {
 public:
  explicit FileOpenWatch(std::filesystem::path path) : path_(std::move(path)) {
    std::ofstream(path_, std::ios::binary) << PngBytes(QSize(2, 2), Qt::blue);
    // Watched only once it is written and closed: from here any open is someone else's.
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ >= 0) watch_ = inotify_add_watch(fd_, path_.c_str(), IN_OPEN);
  }
  ~FileOpenWatch() {
    if (fd_ >= 0) close(fd_);
  }
  FileOpenWatch(const FileOpenWatch&) = delete;
  FileOpenWatch& operator=(const FileOpenWatch&) = delete;

  [[nodiscard]] bool Watching() const { return fd_ >= 0 && watch_ >= 0; }

  // True once any open of the file has been seen.
  [[nodiscard]] bool Opened() {
    alignas(inotify_event) std::array<char, 4096> events{};
    while (read(fd_, events.data(), events.size()) > 0) opened_ = true;
    return opened_;
  }

  // An image element naming the file: what a hostile nick name, greeting or title holds.
  [[nodiscard]] QString Markup() const {
    return QStringLiteral("<img src=\"") + QString::fromStdString(path_.string()) +
           QStringLiteral("\">");
  }

 private:
  std::filesystem::path path_;
  int fd_ = -1;
  int watch_ = -1;
  bool opened_ = false;
};

// The text a tool tip shows for what was set: Qt takes it as markup when it looks like markup.
inline QString ShownToolTip(const QString& tip) {
  if (!Qt::mightBeRichText(tip)) return tip;
  QTextDocument document;
  document.setHtml(tip);
  return document.toPlainText();
}

}  // namespace ui_test
