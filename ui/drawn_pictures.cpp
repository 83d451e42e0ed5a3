/*
 * Draws the program's pictures with QPainter rather than loading them. NavigationPicture makes an
 * 80x80 tile holding a symbol chosen by index, with a caption below. TrayPicture paints a 16x16
 * person on blue, and LogoPicture paints a rounded blue box whose text scales with the height.
 */
#include "ui/drawn_pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace ui {
namespace {

// Captions follow navigation index 0-4; Symbol draws cases 0-3 and the star for any other index.
constexpr const char* kCaptions[] = {"帐户", "好友", "群组", "财务", "推荐"};

// Draws a head of radius 7·scale above a body whose base spans ±13·scale at y+13·scale; the
// control points at y−2·scale round the shoulders.
void Person(QPainter& p, QPointF centre, qreal scale) {
  p.drawEllipse(centre + QPointF(0, -9 * scale), 7 * scale, 7 * scale);
  QPainterPath body;
  body.moveTo(centre + QPointF(-13 * scale, 13 * scale));
  body.cubicTo(centre + QPointF(-13 * scale, -2 * scale), centre + QPointF(13 * scale, -2 * scale),
               centre + QPointF(13 * scale, 13 * scale));
  body.closeSubpath();
  p.drawPath(body);
}

// The symbol of each page, drawn in the square around the centre.
void Symbol(QPainter& p, int index, QPointF c) {
  switch (index) {
    case 0:
      Person(p, c, 1.0);
      break;
    case 1:
      Person(p, c + QPointF(-8, 2), 0.8);
      Person(p, c + QPointF(9, 0), 0.9);
      break;
    case 2:
      Person(p, c + QPointF(-13, 4), 0.65);
      Person(p, c + QPointF(13, 4), 0.65);
      Person(p, c + QPointF(0, -1), 0.85);
      break;
    // The font and pen set for the coin stay on the painter; NavigationPicture sets size, weight
    // and pen again before the caption.
    case 3: {
      p.drawEllipse(c, 16, 16);
      QFont font = p.font();
      font.setPixelSize(20);
      font.setBold(true);
      p.setFont(font);
      p.setPen(QColor(0, 136, 255));
      p.drawText(QRectF(c.x() - 16, c.y() - 16, 32, 32), Qt::AlignCenter, QStringLiteral("¥"));
      break;
    }
    default: {
      QPolygonF star;
      // Ten points alternate radius 17 and 7, 36° apart from −90° (straight up), giving five
      // points; e.g. i=1 sits at −54° with radius 7.
      for (int i = 0; i < 10; ++i) {
        const qreal r = i % 2 == 0 ? 17 : 7;
        const qreal a = (-90 + i * 36) * 3.14159265 / 180;
        star << c + QPointF(r * std::cos(a), r * std::sin(a));
      }
      p.drawPolygon(star);
      break;
    }
  }
}

}  // namespace

QPixmap NavigationPicture(int index, bool highlighted) {
  QPixmap picture(80, 80);
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor ink = highlighted ? QColor(255, 236, 120) : Qt::white;
  if (highlighted) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 60));
    p.drawRoundedRect(QRectF(3, 3, 74, 74), 8, 8);
  }
  p.setPen(Qt::NoPen);
  p.setBrush(ink);
  Symbol(p, index, QPointF(40, 32));
  QFont font = p.font();
  font.setPixelSize(13);
  font.setBold(highlighted);
  p.setFont(font);
  p.setPen(ink);
  // index % 5 keeps the caption in range, e.g. index 7 shows "群组" under the star.
  p.drawText(QRectF(0, 56, 80, 20), Qt::AlignCenter, QString::fromUtf8(kCaptions[index % 5]));
  return picture;
}

QIcon TrayPicture() {
  QPixmap picture(16, 16);
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 136, 255));
  p.drawRoundedRect(QRectF(0, 0, 16, 16), 3, 3);
  p.setBrush(Qt::white);
  p.drawEllipse(QPointF(8, 5.5), 2.5, 2.5);
  // Qt counts angles in sixteenths of a degree, so this is the upper half of a 10x10 circle: the
  // shoulders under the head.
  p.drawChord(QRectF(3, 8, 10, 10), 0, 180 * 16);
  return QIcon(picture);
}

QPixmap LogoPicture(QSize size) {
  QPixmap picture(size);
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box(2, 2, size.width() - 4, size.height() - 4);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 136, 255));
  p.drawRoundedRect(box, 16, 16);
  QFont font = p.font();
  // Text height is a third of the picture, e.g. 40 px for a 120 px logo.
  font.setPixelSize(size.height() / 3);
  font.setBold(true);
  p.setFont(font);
  p.setPen(Qt::white);
  p.drawText(box, Qt::AlignCenter, QStringLiteral("青岚"));
  return picture;
}

}  // namespace ui
