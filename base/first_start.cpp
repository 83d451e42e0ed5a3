/*
 * Creates the data folders and opens or creates the member database.
 */
#include "base/first_start.h"

#include "base/folders.h"

namespace base {

bool PrepareProgramFolder(AppState& app) {
  bool ready = true;
  // The call stands left of "&& ready", so one failed folder does not keep the others from being
  // made.
  for (const auto* folder : {&app.paths.data_dir, &app.paths.rule_dir, &app.paths.record_dir})
    ready = CreateDirectoryPath(*folder) && ready;
  return app.database.OpenOrCreateDatabase() && ready;
}

}  // namespace base
