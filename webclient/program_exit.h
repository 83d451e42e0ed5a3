#pragma once

#include <chrono>

#include "webclient/web_client.h"

namespace webclient {

// The end of the program's work: signs out of the web session (the logout is posted while the
// service answers within the deadline), then stops every worker, waiting at most the deadline
// for each step. True when no worker is left running. Runs its work once; later calls only
// report.
bool EndProgramWork(WebClient& client, std::chrono::milliseconds deadline);

}  // namespace webclient
