#include "rules/row_worker.h"

#include <utility>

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
  static const std::string kName = "{name}";
  for (std::size_t at = notice.find(kName); at != std::string::npos;
       at = notice.find(kName, at + name.size()))
    notice.replace(at, kName.size(), name);
  return notice;
}

bool WorkerStopping() { return base::CurrentStopToken().stop_requested(); }

}  // namespace rules
