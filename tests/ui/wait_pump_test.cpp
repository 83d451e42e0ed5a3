#include <gtest/gtest.h>

#include <QTimer>

#include "base/time_util.h"
#include "ui/qt_window_port.h"

namespace {

// A wait on the window thread keeps the window alive: its timers still fire meanwhile.
TEST(WaitWithMessagePumpTest, WindowTimersFireDuringTheWait) {
  ui::QtWindowPort port;
  bool fired = false;
  QTimer::singleShot(50, [&] { fired = true; });
  EXPECT_TRUE(base::WaitWithMessagePump(port, 300));
  EXPECT_TRUE(fired);
}

}  // namespace
