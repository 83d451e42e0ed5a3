/*
 * Resets the sign-in, QR, send-template and window values to their start; web_session and the
 * mutexes stay as they are.
 */
#include "base/program_state.h"

namespace base {

void ProgramState::Clear() {
  session.Set({});
  WxSignedIn = 0;
  session_phase = SessionPhase::kSignedOut;
  qr.Set({});
  QrPollThreadHandle = 0;
  SyncThreadHandle = 0;
  send_templates.Set({});
  WxUploadCounter = 0;
  WxVerifyUserBodyTemplate.Set({});
  ChatWindowExists = 0;
  BannerFlashThreadHandle = 0;
}

}  // namespace base
