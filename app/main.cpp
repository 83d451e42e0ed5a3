#include <QApplication>
#include <memory>
#include <vector>

#include "app/program.h"
#include "app/updater_archive.h"
#include "base/startup.h"
#include "ui/already_running_window.h"
#include "ui/chinese_translation.h"
#include "ui/main_window.h"
#include "ui/qt_window_port.h"

namespace {

// The start routine: only the first copy of the program opens its main window; any other copy
// (or one that cannot read the process list) shows the notice and nothing else. The first copy
// prepares its folder and database before the window opens, so that a first start on an empty
// folder is ready for its first sign-in.
// Members go in reverse order: the program (whose destruction joins every worker) before the
// windows' port that those workers write to.
struct Startup {
  std::unique_ptr<ui::QtWindowPort> port;
  std::unique_ptr<app::Program> program;
  // First to go: its destruction signs out and stops the workers while the program lives.
  std::unique_ptr<ui::MainWindow> window;
};

Startup RunStartup() {
  Startup started;
  std::vector<int> ids;
  if (base::FindProcessIdsByName(base::OwnExecutableName(), ids) != 1) {
    (new ui::AlreadyRunningWindow)->show();
    return started;
  }
  started.port = std::make_unique<ui::QtWindowPort>();
  started.program = std::make_unique<app::Program>(base::Paths::ForExecutable(), *started.port);
  (void)started.program->Start();
  ui::MainWindowOptions options;
  options.updater_archive = app::BuiltInUpdaterArchive();
  started.window = std::make_unique<ui::MainWindow>(started.program->state(),
                                                    started.program->client(), std::move(options));
  started.port->SetRoot(started.window.get());
  started.window->show();
  return started;
}

int RunProgram(int argc, char** argv) {
  // Before any thread exists, so that every thread the program starts inherits the binding.
  base::BindProcessToFirstCpu();
  QApplication application(argc, argv);
  (void)ui::InstallChineseTranslation(application);
  Startup started = RunStartup();
  const int result = application.exec();
  // The window goes first: it signs out and stops the workers. Then the program-wide values are
  // released once, before the windows' port; a worker that does not stop in time ends the
  // process here, with nothing freed under it.
  started.window.reset();
  if (started.program) started.program->StopForExit(result);
  started.program.reset();
  return result;
}

}  // namespace

int main(int argc, char** argv) { return RunProgram(argc, argv); }
