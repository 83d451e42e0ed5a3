#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/app_state.h"

namespace fuzz {

// The program folder of this fuzzing process: a fresh folder under /tmp named after the target,
// with the one data folder the target writes into (`data_dir` names it, e.g. &Paths::rule_dir).
// Made at the first call; every later call returns the same. A few files, left behind.
inline const base::Paths& FuzzPaths(const char* target,
                                    std::filesystem::path base::Paths::*data_dir) {
  static const base::Paths paths = [&] {
    std::string folder = std::string("/tmp/") + target + ".XXXXXX";
    if (::mkdtemp(folder.data()) == nullptr) std::abort();
    base::Paths made{std::filesystem::path(folder)};
    std::filesystem::create_directories(made.*data_dir);
    return made;
  }();
  return paths;
}

}  // namespace fuzz
