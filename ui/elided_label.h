#pragma once

#include <QLabel>

namespace ui {

// A one-line label that shows a text too long for it cut at the end with "…", the whole text
// staying its text and its tool tip. It never asks for more room than it has, so a long text
// does not widen the strip it sits in.
class ElidedLabel : public QLabel {
 public:
  explicit ElidedLabel(const QString& text, QWidget* parent = nullptr);

  [[nodiscard]] QSize minimumSizeHint() const override;
  [[nodiscard]] QSize sizeHint() const override;

  // The text as it is drawn now.
  [[nodiscard]] QString ShownText() const;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace ui
