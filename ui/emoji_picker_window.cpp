#include "ui/emoji_picker_window.h"

#include <QApplication>
#include <QCursor>
#include <QFileInfo>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <mutex>

#include "base/app_state.h"
#include "base/file_io.h"
#include "base/http_request.h"
#include "ui/text_box.h"
#include "webclient/picture_file.h"

namespace ui {
namespace {

bool IsWebAddress(const QString& address) {
  return address.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
         address.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

QRect AreaRect(const EmojiArea& area) {
  return QRect(area.left, area.top, area.right - area.left, area.bottom - area.top)
      .translated(EmojiSheetView::kSheetOrigin);
}

// Cells of the sheet stand a few pixels apart.
constexpr int kCellGap = 4;

// The name in lines that each fit `width`, as few as may be; a name that fits stays one line.
QStringList WrapName(const QString& name, const QFontMetrics& metrics, int width) {
  QStringList lines;
  QString line;
  for (const QChar c : name) {
    if (!line.isEmpty() && metrics.horizontalAdvance(line + c) > width) {
      lines << line;
      line.clear();
    }
    line += c;
  }
  if (!line.isEmpty()) lines << line;
  return lines;
}

}  // namespace

// Lets the fetch thread reach the view only while the view exists.
struct EmojiSheetView::Mailbox {
  std::mutex mutex;
  EmojiSheetView* view = nullptr;
};

EmojiSheetView::EmojiSheetView(base::AppState& app, QWidget* parent)
    : QWidget(parent), app_(app), mailbox_(std::make_shared<Mailbox>()) {
  mailbox_->view = this;
  setObjectName("彗星网页框1");
}

EmojiSheetView::~EmojiSheetView() {
  {
    std::lock_guard lock(mailbox_->mutex);
    mailbox_->view = nullptr;
  }
}

void EmojiSheetView::Navigate(const QString& address) {
  bool cancel = false;
  emit beforeNavigate(address, &cancel);
  if (cancel) return;
  const std::optional<std::string> text = base::ReadGbkTextFile(address.toStdString());
  page_ = text ? ParseEmojiPage(*text) : EmojiPage{};
  folder_ = QFileInfo(address).absolutePath();
  sheet_ = QImage();
  LoadPicture();
  update();
  emit navigationComplete(address);
}

QString EmojiSheetView::TargetAt(QPoint point) const {
  for (const EmojiArea& area : page_.areas) {
    if (AreaRect(area).contains(point)) return folder_ + "/" + QString::fromStdString(area.link);
  }
  return {};
}

void EmojiSheetView::LoadPicture() {
  const QString address = QString::fromStdString(page_.picture_address);
  if (address.isEmpty()) return;
  if (!IsWebAddress(address)) {
    const QFileInfo file(address);
    // Read only up to a picture's size: the page names the file, and without it the names show.
    const base::SizedFileRead read = webclient::ReadPictureFile(
        (file.isRelative() ? folder_ + "/" + address : address).toStdString());
    if (read.outcome == base::SizedFileRead::Outcome::kRead) ShowSheet(read.bytes);
    return;
  }
  // Without a thread the page shows no picture, as when the fetch fails.
  fetch_ = app_.threads.Start(
      "EmojiSheet",
      [&http = app_.http, url = address.toStdString(), mailbox = mailbox_](std::stop_token) {
        // A forum request like the others: within its time, and a picture no larger than a page.
        std::string bytes =
            base::SendHttpRequest(http, {.url = url,
                                         .time_out_whole_request = true,
                                         .max_reply_bytes = base::kOutsideReplyCeiling});
        if (bytes.empty()) return;
        std::lock_guard lock(mailbox->mutex);
        if (mailbox->view == nullptr) return;
        QMetaObject::invokeMethod(
            mailbox->view,
            [view = mailbox->view, bytes = std::move(bytes)] { view->ShowSheet(bytes); },
            Qt::QueuedConnection);
      });
}

void EmojiSheetView::ShowSheet(const std::string& bytes) {
  QImage picture;
  if (!picture.loadFromData(reinterpret_cast<const uchar*>(bytes.data()),
                            static_cast<int>(bytes.size())))
    return;
  sheet_ = std::move(picture);
  update();
}

void EmojiSheetView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
  if (!sheet_.isNull()) {
    painter.drawImage(kSheetOrigin, sheet_);
    return;
  }
  // Without the sheet the names stand in for the pictures, in the window's own font size: a
  // name wider than its cell is wrapped, and its lines may use the gap between the cells.
  const QFontMetrics metrics = painter.fontMetrics();
  const int line_step = std::max(metrics.ascent(), QFontInfo(painter.font()).pixelSize()) + 1;
  for (const EmojiArea& area : page_.areas) {
    const QRect box = AreaRect(area);
    painter.setPen(QColor(190, 190, 190));
    painter.drawRect(box.adjusted(0, 0, -1, -1));
    const QRect room = box.adjusted(-kCellGap / 2, -kCellGap / 2, kCellGap / 2, kCellGap / 2);
    const QStringList lines = WrapName(QString::fromStdString(area.name), metrics, room.width());
    const int top = room.center().y() - (line_step * static_cast<int>(lines.size())) / 2;
    painter.setPen(QColor(70, 70, 70));
    for (int i = 0; i < lines.size(); ++i)
      painter.drawText(QRect(room.left(), top + i * line_step, room.width(), line_step),
                       Qt::AlignCenter, lines[i]);
  }
}

void EmojiSheetView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QString target = TargetAt(event->position().toPoint());
  if (!target.isEmpty()) Navigate(target);
}

EmojiPickerWindow* EmojiPickerWindow::Open(base::AppState& app) {
  EmojiPickerWindow* picker = FindOpen();
  if (picker == nullptr) {
    picker = new EmojiPickerWindow(app);
    picker->move(QCursor::pos());
    picker->show();
  }
  picker->raise();
  picker->activateWindow();
  return picker;
}

EmojiPickerWindow* EmojiPickerWindow::FindOpen() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* picker = qobject_cast<EmojiPickerWindow*>(widget);
    if (picker != nullptr && !picker->closing_) return picker;
  }
  return nullptr;
}

void EmojiPickerWindow::CloseOpen() {
  if (EmojiPickerWindow* picker = FindOpen()) {
    picker->closing_ = true;
    picker->close();
  }
}

EmojiPickerWindow::EmojiPickerWindow(base::AppState& app)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) {
  setObjectName("EmojiPickerWindow");
  setAttribute(Qt::WA_DeleteOnClose);
  // An open picker alone does not keep the program running.
  setAttribute(Qt::WA_QuitOnClose, false);
  setFixedSize(470, 250);

  auto* frame = new QFrame(this);
  frame->setObjectName("外形框1");
  frame->setFrameShape(QFrame::Box);
  frame->setGeometry(rect());
  auto* layout = new QVBoxLayout(frame);
  layout->setContentsMargins(1, 1, 1, 1);
  view_ = new EmojiSheetView(app, frame);
  layout->addWidget(view_);

  connect(view_, &EmojiSheetView::beforeNavigate, this, &EmojiPickerWindow::OnBeforeNavigate);
  connect(view_, &EmojiSheetView::navigationComplete, this, [this] { page_loaded_ = 1; });
  page_loaded_ = 0;
  view_->Navigate(QString::fromStdString(EmojiPagePath(app.paths).string()));
}

void EmojiPickerWindow::OnBeforeNavigate(const QString& address, bool* cancel) {
  // The first navigation is the page itself; only later ones are clicks on emoticons.
  if (page_loaded_ != 1) return;
  *cancel = true;
  const QString code = QString::fromStdString(EmojiCodeOfTarget(address.toStdString()));
  for (const EmojiEditor& editor : EmojiEditors()) {
    const QString window_name = QString::fromUtf8(editor.window.data(), editor.window.size());
    const QString box_name = QString::fromUtf8(editor.text_box.data(), editor.text_box.size());
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (window->objectName() != window_name || !window->isVisible()) continue;
      if (auto* box = window->findChild<QWidget*>(box_name)) AppendToBox(box, code);
    }
  }
  closing_ = true;
  close();
}

}  // namespace ui
