#pragma once

#include <filesystem>
#include <utility>

#include "base/file_io.h"

namespace testing_support {

// Sets the file readers' observer for one test and takes it away again, before anything the
// observer refers to goes.
class ScopedReadObserver {
 public:
  explicit ScopedReadObserver(base::ReadObserver observer) {
    base::SetReadObserverForTesting(std::move(observer));
  }
  ScopedReadObserver(const ScopedReadObserver&) = delete;
  ScopedReadObserver& operator=(const ScopedReadObserver&) = delete;
  ~ScopedReadObserver() { base::SetReadObserverForTesting(nullptr); }
};

// Every read of the file fails, as a disk error or a file restored with another owner makes it
// fail, also for a test that runs as root.
class UnreadableFile : public ScopedReadObserver {
 public:
  explicit UnreadableFile(std::filesystem::path file)
      : ScopedReadObserver(
            [file = std::move(file)](const std::filesystem::path& read) { return read != file; }) {}
};

}  // namespace testing_support
