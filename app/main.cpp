#include <QApplication>
#include <memory>
#include <vector>

#include "base/app_state.h"
#include "base/startup.h"
#include "rules/engine.h"
#include "ui/already_running_window.h"
#include "ui/main_window.h"
#include "ui/qt_window_port.h"
#include "webclient/web_client.h"

namespace {

// The start routine: only the first copy of the program opens its main window; any other copy
// (or one that cannot read the process list) shows the notice and nothing else.
// Members go in reverse order: the program state (whose thread host joins every worker) before
// the rule engine and the web client that those workers use.
struct Startup {
  std::unique_ptr<ui::QtWindowPort> port;
  std::unique_ptr<rules::Engine> rules;
  std::unique_ptr<webclient::WebClient> client;
  std::unique_ptr<base::AppState> app;
};

Startup RunStartup() {
  Startup started;
  std::vector<int> ids;
  if (base::FindProcessIdsByName(base::OwnExecutableName(), ids) != 1) {
    (new ui::AlreadyRunningWindow)->show();
    return started;
  }
  started.port = std::make_unique<ui::QtWindowPort>();
  started.app = std::make_unique<base::AppState>(base::Paths::ForExecutable(), *started.port);
  started.rules = std::make_unique<rules::Engine>(*started.app);
  started.client =
      std::make_unique<webclient::WebClient>(webclient::WebClient{*started.app, *started.rules});
  auto* window = new ui::MainWindow(*started.app, *started.client);
  window->setAttribute(Qt::WA_DeleteOnClose);
  started.port->SetRoot(window);
  window->show();
  return started;
}

int RunProgram(int argc, char** argv) {
  // Before any thread exists, so that every thread the program starts inherits the binding.
  base::BindProcessToFirstCpu();
  QApplication application(argc, argv);
  Startup started = RunStartup();
  const int result = application.exec();
  // The workers stop and the program-wide values are released once, before the windows' port.
  if (started.app) started.app->FreeGlobalsAtExit();
  started.app.reset();
  return result;
}

}  // namespace

int main(int argc, char** argv) { return RunProgram(argc, argv); }
