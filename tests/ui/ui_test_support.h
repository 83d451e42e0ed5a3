#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <functional>

namespace ui_test {

// Runs window events until the condition holds or the time is up; the condition's last value.
// The limit only ends a wait that failed: a loaded machine may take seconds for a window.
inline bool PumpUntil(const std::function<bool()>& done, int max_ms = 30000) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < max_ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return done();
}

}  // namespace ui_test
