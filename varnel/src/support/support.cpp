#include "support/support.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "support/clean_up_check.h"
#include "support/formatted.h"

namespace varnel {

namespace {
// Every cache, in fixed tables: the caches are made as the library is loaded, where
// storage refused could not be passed on.
template <class T>
struct CacheTable {
  static constexpr std::size_t kMost = 128;
  T* at[kMost];
  std::size_t count = 0;
  void add(T* cache) noexcept {
    if (count == kMost) {
      std::fputs("libvarnel: more once-per-process caches than their table holds\n", stderr);
      std::abort();
    }
    at[count++] = cache;
  }
  T* const* begin() const { return at; }
  T* const* end() const { return at + count; }
};
struct Caches {
  CacheTable<OnceEnv> envs;
  CacheTable<OnceDefault> defaults;
};
Caches& caches() {
  static Caches c;
  return c;
}
}  // namespace

namespace {
// The entry points' record of a clean-up that failed for lack of storage: how deep
// the calls are, and the first such clean-up within the outermost (fixed storage: it
// is set when there is none).
struct FailedCleanUps {
  int depth = 0;
  bool lacked_storage = false;
  char what[96] = {};
};
FailedCleanUps& failed_clean_ups() {
  static FailedCleanUps f;
  return f;
}

void forget_failed_clean_ups() {
  FailedCleanUps& f = failed_clean_ups();
  f.lacked_storage = false;
  f.what[0] = '\0';
}

struct RegisterCleanUpReset {
  RegisterCleanUpReset() {
    zjhost::register_reset_hook("varnel failed clean-ups", [] {
      forget_failed_clean_ups();
      failed_clean_ups().depth = 0;
    });
  }
} register_clean_up_reset;

// Whether the error being handled is storage the host or the system could not give.
bool lacks_storage(const std::exception_ptr& current) {
  try {
    std::rethrow_exception(current);
  } catch (const std::bad_alloc&) {
    return true;
  } catch (const Orv::Error::Exception& e) {
    return e.askCode() == SM_ERROR_NO_MEMORY;
  } catch (...) {
  }
  return false;
}
// Copies `text` into `to` (of `size` bytes), cut to fit: the name of a clean-up is
// kept in fixed storage, so that recording it takes none.
void copy_cut(char* to, std::size_t size, const char* text) noexcept {
  const std::size_t n = text == nullptr ? 0 : std::min(std::strlen(text), size - 1);
  if (n > 0) std::memcpy(to, text, n);
  to[n] = '\0';
}
}  // namespace

void note_failed_clean_up(const char* what) noexcept {
  const std::exception_ptr current = std::current_exception();
  // A clean-up that lacked storage on a path with no error of its own in flight fails
  // the call it ran in (an error path's own error goes to the caller anyway).
  if (current && std::uncaught_exceptions() == 0 && lacks_storage(current)) {
    FailedCleanUps& f = failed_clean_ups();
    if (!f.lacked_storage) copy_cut(f.what, sizeof f.what, what);
    f.lacked_storage = true;
  }
  try {
    std::string why = "unknown error";
    if (current) {
      try {
        std::rethrow_exception(current);
      } catch (const std::exception& e) {
        why = e.what();
      } catch (...) {
      }
    }
    ERROR_internal("varnel/no/ind/support", __LINE__, "clean-up %s failed: %s", what, why.c_str());
  } catch (...) {
    // Recording is best effort: the error the caller carries matters more.
  }
}

CleanUpsChecked::CleanUpsChecked() noexcept {
  if (failed_clean_ups().depth++ == 0) forget_failed_clean_ups();
}

CleanUpsChecked::~CleanUpsChecked() { --failed_clean_ups().depth; }

void CleanUpsChecked::finish() {
  FailedCleanUps& f = failed_clean_ups();
  if (f.depth != 1 || !f.lacked_storage) return;
  char what[sizeof f.what];
  copy_cut(what, sizeof what, f.what);
  forget_failed_clean_ups();
  no_storage("varnel/no/ind/support", __LINE__, "the clean-up %s", what);
}

std::string formatted(const char* format, va_list args) {
  va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, format, args);
  std::string text(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
  if (n > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
  va_end(again);
  return text;
}

void no_storage(const char* file, int line, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  const std::string what = formatted(format, ap);
  va_end(ap);
  ERROR_raise(file, line, SM_ERROR_NO_MEMORY, "no storage for %s", what.c_str());
}

void stamp_and_rethrow(const char* file, int line) {
  Orv::Error::Exception e = Orv::Error::Severe::Convert(std::current_exception());
  e.AddFileAndLine(file, line);
  throw e;
}

OnceEnv::OnceEnv(const char* name) : name_(name) { caches().envs.add(this); }

void OnceEnv::load() {
  if (loaded_) return;
  const char* v = ENV_translate_variable(name_);
  defined_ = v != nullptr;
  value_ = v != nullptr ? v : "";
  loaded_ = true;
}
bool OnceEnv::defined() {
  load();
  return defined_;
}
const std::string& OnceEnv::value() {
  load();
  return value_;
}
bool OnceEnv::equals(const char* text) {
  load();
  return defined_ && value_ == text;
}

OnceDefault::OnceDefault(const char* name, int kind) : name_(name), kind_(kind) {
  caches().defaults.add(this);
}
std::optional<int> OnceDefault::int_value() {
  if (!loaded_) {
    int v = 0;
    if (cdUIgetDefault(name_, kind_, 0, &v) != 0) value_ = v;
    loaded_ = true;
  }
  return value_;
}

void reset_process_caches() {
  for (OnceEnv* e : caches().envs) {
    e->loaded_ = false;
    e->defined_ = false;
    e->value_.clear();
  }
  for (OnceDefault* d : caches().defaults) {
    d->loaded_ = false;
    d->value_.reset();
  }
}

namespace {
// The host's test reset forgets the library's process caches as well.
struct RegisterReset {
  RegisterReset() { zjhost::register_reset_hook("varnel caches", &reset_process_caches); }
} register_reset;
}  // namespace

namespace {
// The length of the well-formed UTF-8 sequence at `at` (no overlong form, no
// surrogate, nothing past U+10FFFF), 0 when none starts there.
std::size_t sequence_at(const std::string& text, std::size_t at) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[at + k]); };
  const unsigned c = byte(0);
  if (c < 0x80) return 1;
  const std::size_t n = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
  if (n == 0 || at + n > text.size()) return 0;
  // The second byte's range narrows after the leads that could start an overlong
  // form, a surrogate or a code point past U+10FFFF.
  const unsigned low = c == 0xE0 ? 0xA0 : c == 0xF0 ? 0x90 : 0x80;
  const unsigned high = c == 0xED ? 0x9F : c == 0xF4 ? 0x8F : 0xBF;
  if (byte(1) < low || byte(1) > high) return 0;
  for (std::size_t k = 2; k < n; ++k)
    if ((byte(k) & 0xC0) != 0x80) return 0;
  return n;
}

bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
}  // namespace

bool is_utf8(const std::string& text) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t n = sequence_at(text, at);
    if (n == 0) return false;
    at += n;
  }
  return true;
}

std::size_t characters(const std::string& text) {
  if (!is_utf8(text)) return text.size();
  std::size_t n = 0;
  for (char c : text) n += continuation(c) ? 0 : 1;
  return n;
}

std::string first_characters(const std::string& text, std::size_t n) {
  if (!is_utf8(text)) return text.substr(0, n);
  std::size_t seen = 0, at = 0;
  for (; at < text.size(); ++at) {
    if (!continuation(text[at])) {
      if (seen == n) break;
      ++seen;
    }
  }
  return text.substr(0, at);
}

void drop_last_character(std::string& text, bool utf8) {
  if (text.empty()) return;
  std::size_t at = text.size() - 1;
  if (utf8)
    while (at > 0 && continuation(text[at])) --at;
  text.resize(at);
}

}  // namespace varnel
