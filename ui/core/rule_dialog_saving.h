#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

#include "base/app_state.h"
#include "base/table.h"
#include "base/thread_host.h"
#include "rules/rule_file.h"
#include "rules/rule_loaders.h"
#include "ui/core/rule_dialog_description.h"
#include "webclient/web_client.h"

namespace ui {

// The rules a dialog saves: its list as it stands, with the group renames the program made since
// `renames_seen` (where the group rename log stood when the dialog opened) replayed on them as
// the rule files took them, so that "×" keeps a rename made while the dialog was open instead of
// writing the old names back.
[[nodiscard]] std::vector<rules::RuleRow> RulesToSave(const base::AppState& app,
                                                      rules::RuleFamilyId family,
                                                      const base::Table& list,
                                                      std::size_t renames_seen);

// A dialog's save running on a worker: the worker's thread (0 when none could start and the
// save is already over) and whether the file was written, to be read once the thread has ended.
struct RuleSave {
  base::ThreadId thread = 0;
  std::shared_ptr<const std::atomic<bool>> saved;
};

// Saves a dialog's rules off the window thread. The worker owns the rules and the client it is
// given: it runs the dialog's before-save work, writes the family's file once, atomically, and
// then refills the family's rule table (not once the program is stopping it). When no worker
// can start (the program is ending) the file is written at once, without the before-save work,
// so the user's rules are still kept.
[[nodiscard]] RuleSave SaveRulesOnWorker(const RuleDialogDescription& dialog,
                                         webclient::WebClient client,
                                         std::vector<rules::RuleRow> rules,
                                         rules::TimedSendTicks ticks);

}  // namespace ui
