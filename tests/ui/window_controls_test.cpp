#include "base/window_controls.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTimer>
#include <memory>
#include <string_view>

#include "support/web_test_fixture.h"
#include "ui/main_window.h"
#include "ui/qt_window_port.h"
#include "webclient/web_client.h"

namespace {

// The window port must outlive the program state that refers to it.
struct PortHolder {
  ui::QtWindowPort qt_port;
};

class WindowControlsTest : public ::testing::Test,
                           protected PortHolder,
                           protected testing_support::WebTestFixture {
 protected:
  WindowControlsTest() : WebTestFixture(&qt_port) {}

  webclient::WebClient client_{app(), rules};
};

// A control's kind is the start of its name, and the port writes each kind its own way: text and
// colours into labels and buttons, lines into log boxes, periods into timers. A control of
// another kind would take the writes without showing them.
bool IsOfItsKind(std::string_view name, const QObject& control) {
  if (name.starts_with("标签")) return qobject_cast<const QLabel*>(&control) != nullptr;
  if (name.starts_with("超级按钮_"))
    return qobject_cast<const QAbstractButton*>(&control) != nullptr;
  if (name.starts_with("编辑框_")) return qobject_cast<const QPlainTextEdit*>(&control) != nullptr;
  if (name.starts_with("时钟_")) return qobject_cast<const QTimer*>(&control) != nullptr;
  return false;
}

TEST_F(WindowControlsTest, EveryControlTheCoreWritesIsOneControlOfItsKindInTheMainWindow) {
  ui::MainWindow window(app(), client_);
  for (const base::Control control : base::Controls::kAll) {
    SCOPED_TRACE(control.c_str());
    const QList<QObject*> found = window.findChildren<QObject*>(QString::fromUtf8(control.c_str()));
    ASSERT_FALSE(found.isEmpty()) << "the main window has no control of this name";
    // The port writes the first it finds; a second of the same name would never change.
    EXPECT_EQ(found.size(), 1) << "the name is not unique in the main window";
    EXPECT_TRUE(IsOfItsKind(control.name(), *found.front()))
        << found.front()->metaObject()->className();
  }
}

}  // namespace
