#pragma once

#include "base/app_state.h"

namespace base {

// The program folder as the program needs it before any sign-in: data/, data/rule and
// data/record made when missing, and the member database created with its two tables when its
// file is missing. Run at every start; what is there already is left as it is. False when
// something could not be made (the session start then reports the database failure itself).
bool PrepareProgramFolder(AppState& app);

}  // namespace base
