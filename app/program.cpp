#include "app/program.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/file_io.h"
#include "base/first_start.h"
#include "rules/engine.h"
#include "rules/prepaid_code_journal.h"

namespace app {
namespace {

std::unique_ptr<webclient::RuleEngine> MakeRuleEngine(base::AppState& state,
                                                      const Program::RuleEngineMaker& make) {
  if (make) return make(state);
  return std::make_unique<rules::Engine>(state);
}

}  // namespace

Program::Program(base::Paths paths, base::WindowPort& port, const RuleEngineMaker& make_rules)
    : state_(std::make_unique<base::AppState>(std::move(paths), port)),
      rules_(MakeRuleEngine(*state_, make_rules)),
      client_{*state_, *rules_} {}

Program::~Program() {
  // The workers use the engine as well as the state: they go first.
  (void)state_->threads.StopAll(std::chrono::hours(24));
  rules_.reset();
  state_.reset();
}

bool Program::Start() {
  // A write cut short by a crash left its temporary beside the file; no worker writes yet.
  base::RemoveStaleTemporaries(state_->paths.data_dir);
  const bool prepared = base::PrepareProgramFolder(*state_);
  // Prepaid codes that a crash left between their stock file and their buyer are never sold
  // again; they are listed for the user before any sale can start.
  rules::ListUnconfirmedCodeSales(*state_);
  return prepared;
}

void Program::StopForExit(int exit_code, std::chrono::milliseconds deadline) {
  (void)state_->FreeGlobalsAtExit(deadline);
  if (state_->AllWorkersStopped()) return;
  for (const std::string& name : state_->threads.RunningNames())
    std::fprintf(stderr,
                 "qinglan: worker \"%s\" did not stop within %lld ms; ending without "
                 "releasing what it uses\n",
                 name.c_str(), static_cast<long long>(deadline.count()));
  std::fflush(stderr);
  std::fflush(stdout);
  std::_Exit(exit_code);
}

}  // namespace app
