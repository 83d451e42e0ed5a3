#pragma once

#include <string>
#include <vector>

namespace base {

// Binds the process to the first processor it may run on. Called before any thread starts, so
// every later thread inherits the binding. A failure is ignored.
void BindProcessToFirstCpu();

// The running executable's file name, without its folder.
[[nodiscard]] std::string OwnExecutableName();

// Appends the id of every running process whose executable file name equals `name` when both
// are lower-cased (ASCII letters only) and returns the size of the list afterwards; -1, with the
// list unchanged, when the process list cannot be read.
int FindProcessIdsByName(const std::string& name, std::vector<int>& process_ids,
                         const std::string& proc_root = "/proc");

}  // namespace base
