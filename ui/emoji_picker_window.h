#pragma once

#include <QImage>
#include <QWidget>
#include <memory>

#include "base/thread_host.h"
#include "ui/core/emoji_page.h"

namespace base {
class AppState;
}

namespace ui {

// Shows the emoji page: the sheet picture with the page's image map laid over it. Like a
// browser it navigates to addresses, and it reports every navigation before it happens, so that
// its owner can cancel it; a click on an area navigates to the area's link beside the page.
// The sheet is fetched off the window thread; until it is there, or when it cannot be had, the
// areas are drawn as a grid labelled with their names.
class EmojiSheetView : public QWidget {
  Q_OBJECT

 public:
  EmojiSheetView(base::AppState& app, QWidget* parent);
  ~EmojiSheetView() override;

  void Navigate(const QString& address);
  [[nodiscard]] const EmojiPage& Page() const { return page_; }
  // Where a click at this point of the view navigates to; empty outside every area.
  [[nodiscard]] QString TargetAt(QPoint point) const;
  [[nodiscard]] bool HasSheet() const { return !sheet_.isNull(); }
  // Window thread only: the fetched picture's bytes.
  void ShowSheet(const std::string& bytes);

  // Where the sheet's top left corner is drawn.
  static constexpr QPoint kSheetOrigin{2, 2};

 signals:
  // Before every navigation; setting *cancel stops it.
  void beforeNavigate(const QString& address, bool* cancel);
  void navigationComplete(const QString& address);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  struct Mailbox;
  void LoadPicture();

  base::AppState& app_;
  std::shared_ptr<Mailbox> mailbox_;
  base::Worker fetch_;  // the picture being fetched; stopped when replaced or when the view goes
  QString folder_;  // the shown page's folder
  EmojiPage page_;
  QImage sheet_;
};

// The emoji picker: one at a time, 470 x 250, borderless, no owner. A click on an emoticon
// appends its code to the text box of every open editor that takes codes, in a fixed order, and
// closes the picker.
class EmojiPickerWindow : public QWidget {
  Q_OBJECT

 public:
  // Shows the picker, or brings the open one forward.
  static EmojiPickerWindow* Open(base::AppState& app);
  [[nodiscard]] static EmojiPickerWindow* FindOpen();
  static void CloseOpen();

  EmojiPickerWindow(base::AppState& app);
  [[nodiscard]] EmojiSheetView* View() const { return view_; }
  [[nodiscard]] bool PageLoaded() const { return page_loaded_ == 1; }

 private:
  void OnBeforeNavigate(const QString& address, bool* cancel);

  EmojiSheetView* view_ = nullptr;
  int page_loaded_ = 0;  // EmojiPageLoaded
  bool closing_ = false;
};

}  // namespace ui
