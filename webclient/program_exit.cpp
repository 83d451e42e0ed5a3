#include "webclient/program_exit.h"

#include "webclient/sign_out.h"

namespace webclient {

bool EndProgramWork(WebClient& client, std::chrono::milliseconds deadline) {
  base::AppState& app = client.app;
  // On a worker, so that a service that does not answer costs at most the deadline; the window
  // thread waits here, with nothing left to show.
  const base::ThreadId sign_out = SignOutWeChatThread(client);
  if (sign_out != 0) (void)app.threads.Join(sign_out, deadline);
  (void)app.FreeGlobalsAtExit(deadline);
  return app.AllWorkersStopped();
}

}  // namespace webclient
