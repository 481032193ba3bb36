// Test API: puts the whole host back to a clean state between tests.
#pragma once

namespace zjhost::testing {

// Resets every family of the host and the plug-in's process caches, then turns
// strict mode on (misuse raises instead of being tolerated).
void reset();

// Sets an environment variable for the scope's life and restores it afterwards.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value);  // value null unsets
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  bool had_;
  char* old_;
};

}  // namespace zjhost::testing
