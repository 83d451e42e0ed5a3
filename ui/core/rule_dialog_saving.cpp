/*
 * Builds the rows a rule dialog writes and runs that write on a worker thread. RulesToSave reads
 * the list into rule rows and replays later group renames on them. SaveRulesOnWorker then writes
 * those rows and shares a flag with the caller that tells whether the write succeeded.
 */
#include "ui/core/rule_dialog_saving.h"

#include <utility>

#include "rules/group_rename.h"

namespace ui {

using rules::kLoadIntoRuleTable;
using rules::LoadRules;
using rules::RuleFamily;
using rules::RuleFamilyId;
using rules::RuleFilePath;
using rules::RuleRow;
using rules::TimedSendTicks;
using rules::WriteRuleFile;

std::vector<RuleRow> RulesToSave(const base::AppState& app, RuleFamilyId family,
                                 const base::Table& list, std::size_t renames_seen) {
  std::vector<RuleRow> rules = rules::RuleRowsOf(list);
  rules::ReplayGroupRenames(family, rules, app.group_renames.Since(renames_seen));
  return rules;
}

RuleSave SaveRulesOnWorker(const RuleDialogDescription& dialog, webclient::WebClient client,
                           std::vector<RuleRow> rules, TimedSendTicks ticks) {
  // Shared with the worker, so the result stays readable after this call returns, for as long as
  // the caller holds the pointer.
  auto saved = std::make_shared<std::atomic<bool>>(false);
  const RuleFamilyId family = dialog.family;
  const RuleFamily& file = GetRuleFamily(family);
  const std::filesystem::path path = RuleFilePath(client.app.paths, file);
  // The worker gets its own copy: the rules here are still needed when no worker starts.
  // The dialog waits for it by its id; until then nothing else stops it.
  const base::ThreadId thread =
      client.app.threads
          .Start("save rules",
                 [client, family, &file, path, rules, ticks = std::move(ticks), saved,
                  before = dialog.before_save_on_worker](std::stop_token stop) mutable {
                   if (before != nullptr) before(client, rules);
                   saved->store(WriteRuleFile(file, path, rules));
                   // The rule table is refilled only from a file that was actually written, and
                   // not once a stop has been requested.
                   if (saved->load() && !stop.stop_requested()) {
                     LoadRules(client.app, family, kLoadIntoRuleTable, nullptr, ticks);
                   }
                 })
          .Release();
  if (thread == 0) saved->store(WriteRuleFile(file, path, rules));
  return {thread, saved};
}

}  // namespace ui
