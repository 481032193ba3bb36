// varnel-convert-refusing: varnel-convert with the process's own operator new replaced,
// so that a test can refuse one allocation of the run, wherever it is made: in the
// tool, the stand-in, the plug-in (its set-up inside dlopen too), or a library they
// use. Every operator new and delete of the process comes here, as the program's own
// replacement; the storage itself is still malloc's (the sanitizer's, in the checking
// tree, which goes on seeing a use after free or an overflow).
//
// The count starts when main begins (varnel_convert_main_begun). Set by the
// environment:
//   VARNEL_CONVERT_REFUSE_NEW=N    the N-th operator new is refused (std::bad_alloc, or
//                                  null from a nothrow form); "N+": every one from the
//                                  N-th on
//   VARNEL_CONVERT_COUNT_NEW=FILE  the number made from main on is written to FILE as
//                                  the process ends
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> counting{false};
std::atomic<long> made{0};
long refused_from = 0;    // 0: none
bool refuse_after = false;  // every one from refused_from on
const char* count_file = nullptr;

void write_count() {
  counting = false;
  if (count_file == nullptr) return;
  const int fd = ::open(count_file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  char text[32];
  const int n = std::snprintf(text, sizeof text, "%ld\n", made.load());
  if (n > 0 && ::write(fd, text, static_cast<std::size_t>(n)) < 0) {
    // (The test finds no count and says so.)
  }
  ::close(fd);
}

// Whether this allocation is refused.
bool refuse() {
  if (!counting.load(std::memory_order_relaxed)) return false;
  const long nth = ++made;
  return refused_from != 0 && (nth == refused_from || (refuse_after && nth > refused_from));
}

void* allocate(std::size_t size, std::size_t alignment) {
  if (refuse()) return nullptr;
  if (size == 0) size = 1;
  if (alignment <= alignof(std::max_align_t)) return std::malloc(size);
  void* p = nullptr;
  return ::posix_memalign(&p, alignment, size) == 0 ? p : nullptr;
}

void* allocate_or_throw(std::size_t size, std::size_t alignment) {
  void* p = allocate(size, alignment);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

}  // namespace

extern "C" void varnel_convert_main_begun() {
  if (const char* n = std::getenv("VARNEL_CONVERT_REFUSE_NEW"); n != nullptr) {
    char* end = nullptr;
    refused_from = std::strtol(n, &end, 10);
    refuse_after = end != nullptr && *end == '+';
  }
  count_file = std::getenv("VARNEL_CONVERT_COUNT_NEW");
  if (count_file != nullptr) std::atexit(&write_count);
  counting = true;
}

void* operator new(std::size_t size) { return allocate_or_throw(size, 0); }
void* operator new[](std::size_t size) { return allocate_or_throw(size, 0); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size, 0); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size, 0); }
void* operator new(std::size_t size, std::align_val_t a) { return allocate_or_throw(size, std::size_t(a)); }
void* operator new[](std::size_t size, std::align_val_t a) { return allocate_or_throw(size, std::size_t(a)); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return allocate(size, std::size_t(a));
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return allocate(size, std::size_t(a));
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
