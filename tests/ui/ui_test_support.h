#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QSize>
#include <functional>
#include <string>

namespace ui_test {

// Runs window events until the condition holds or the time is up; the condition's last value.
// The limit only ends a wait that failed: a loaded machine may take seconds for a window.
inline bool PumpUntil(const std::function<bool()>& done, int max_ms = 30000) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < max_ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return done();
}

// The bytes of a PNG picture of one colour, as a file or a reply carries it.
inline std::string PngBytes(QSize size, QColor colour) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

}  // namespace ui_test
