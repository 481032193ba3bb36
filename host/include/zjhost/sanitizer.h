// The build's own sanitizer, and the one place that reaches its runtime. Every
// compiler ships the sanitizers' headers, but their functions exist only in the
// runtime a sanitized build links: a call made because a header exists leaves a
// build without the sanitizer unable to link. So each call here is made only when the
// build itself runs under AddressSanitizer (and so LeakSanitizer), and is nothing
// otherwise. The stand-in, the tests, the fuzz targets and the benchmarks reach the
// sanitizer through here and nowhere else.
#pragma once
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define ZJHOST_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZJHOST_ADDRESS_SANITIZER 1
#endif
#endif

#ifdef ZJHOST_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#include <sanitizer/lsan_interface.h>
#endif

namespace zjhost::sanitizer {

// Whether the build runs under AddressSanitizer.
#ifdef ZJHOST_ADDRESS_SANITIZER
inline constexpr bool kAddress = true;
#else
inline constexpr bool kAddress = false;
#endif

// `bytes` at `place` may not be touched (a touch is reported as of freed memory), or
// may be again.
inline void hide(const void* place, std::size_t bytes) {
#ifdef ZJHOST_ADDRESS_SANITIZER
  __asan_poison_memory_region(place, bytes);
#else
  (void)place;
  (void)bytes;
#endif
}
inline void show(const void* place, std::size_t bytes) {
#ifdef ZJHOST_ADDRESS_SANITIZER
  __asan_unpoison_memory_region(place, bytes);
#else
  (void)place;
  (void)bytes;
#endif
}

// Prints the caller's stack to standard error; nothing without the sanitizer.
inline void print_stack_trace() {
#ifdef ZJHOST_ADDRESS_SANITIZER
  __sanitizer_print_stack_trace();
#endif
}

// `callback` runs when the sanitizer ends the process on a report; nothing without it.
inline void on_death(void (*callback)()) {
#ifdef ZJHOST_ADDRESS_SANITIZER
  __sanitizer_set_death_callback(callback);
#else
  (void)callback;
#endif
}

// Whether memory allocated so far is no longer reachable (reported, the process goes
// on); false without LeakSanitizer, which then looks only at the program's exit.
inline bool leak_found() {
#ifdef ZJHOST_ADDRESS_SANITIZER
  return __lsan_do_recoverable_leak_check() != 0;
#else
  return false;
#endif
}

}  // namespace zjhost::sanitizer
