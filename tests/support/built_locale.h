#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "support/temp_folder.h"

extern char** environ;

namespace testing_support {

// A locale built with localedef from the C library's locale sources into a folder of its own,
// for a test that needs a locale the machine may not have installed: set LOCPATH to folder()
// and LC_ALL to name(). Build() gives nullopt when it cannot be built (no localedef, no
// sources), and the test that needs it skips what needs it.
class BuiltLocale {
 public:
  // `source` as localedef's -i takes it ("en_US"), `charmap` as its -f ("UTF-8").
  static std::optional<BuiltLocale> Build(const std::string& source, const std::string& charmap) {
    BuiltLocale locale(source + "." + charmap);
    const std::string output = (locale.folder_->path() / locale.name_).string();
    std::string i = "-i", f = "-f", force = "-c", quiet = "--quiet";
    std::string program = "localedef", in = source, map = charmap, out = output;
    char* argv[] = {program.data(), force.data(), quiet.data(), i.data(), in.data(),
                    f.data(),       map.data(),   out.data(),   nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, "localedef", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return std::nullopt;
    int status = 0;
    if (waitpid(child, &status, 0) != child) return std::nullopt;
    // Warnings give a non-zero status with the locale written all the same: what counts is
    // that the categories are there.
    std::error_code error;
    for (const char* category : {"LC_TIME", "LC_CTYPE"})
      if (!std::filesystem::is_regular_file(std::filesystem::path(output) / category, error))
        return std::nullopt;
    return locale;
  }

  [[nodiscard]] const std::filesystem::path& folder() const { return folder_->path(); }
  [[nodiscard]] const std::string& name() const { return name_; }

 private:
  explicit BuiltLocale(std::string name)
      : folder_(std::make_shared<TempFolder>()), name_(std::move(name)) {}

  std::shared_ptr<TempFolder> folder_;
  std::string name_;
};

}  // namespace testing_support
