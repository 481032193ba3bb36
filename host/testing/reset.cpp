/*
 * Resets the host with strict checking on, and overrides or unsets an environment variable for a
 * scope, putting back its former value or absence on destruction.
 */
#include "zjhost/testing/reset.h"

#include <cstdlib>
#include <cstring>

#include "zjhost/system.h"

namespace zjhost::testing {

void reset() {
  zjhost::reset_all();
  zjhost::set_strict(true);
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
  const char* old = std::getenv(name);
  had_ = old != nullptr;
  // Copied because changing the variable may invalidate the string getenv returned.
  old_ = had_ ? strdup(old) : nullptr;
  if (value != nullptr)
    setenv(name, value, 1);
  else
    unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
  if (had_)
    setenv(name_, old_, 1);
  else
    unsetenv(name_);
  std::free(old_);
}

}  // namespace zjhost::testing
