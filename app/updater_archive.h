#pragma once

#include <string_view>

namespace app {

// The updater's zip archive built into the program (made at build time from app/updater).
[[nodiscard]] std::string_view BuiltInUpdaterArchive();

}  // namespace app
