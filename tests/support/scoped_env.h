#pragma once

#include <time.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace testing_support {

// Sets an environment variable for one test and puts the old value back afterwards. The zone
// is read again at once, so a TZ set here is the machine's zone for the test.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value, 1);
    tzset();
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
    tzset();
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

}  // namespace testing_support
