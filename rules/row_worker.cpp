#include "rules/row_worker.h"

#include <utility>

#include "base/text.h"
#include "base/time_util.h"

namespace rules {

base::ThreadId StartRowWorker(const webclient::WebClient& client, std::string name,
                              RowWorker worker, base::RowId row) {
  try {
    return client.app.threads.Start(std::move(name),
                                    [client = client, worker, row](std::stop_token) mutable {
                                      try {
                                        worker(client, row);
                                      } catch (...) {
                                        // A worker that fails leaves its rule undone; the
                                        // program and the other workers go on.
                                      }
                                    });
  } catch (...) {
    return 0;
  }
}

std::string NoticeFor(std::string notice, const std::string& name) {
  return base::ReplaceAll(std::move(notice), "{name}", name);
}

bool WorkerStopping() { return base::CurrentStopRequested(); }

}  // namespace rules
