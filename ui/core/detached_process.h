#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace ui {

// Starts the program with the arguments and returns without waiting for it: it runs in a
// session of its own and is not this process's child, so it outlives the program and leaves no
// zombie. True when the program was started (its file was found and could be run).
bool StartDetachedProcess(const std::filesystem::path& program,
                          const std::vector<std::string>& arguments);

}  // namespace ui
