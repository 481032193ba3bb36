// Helpers every converter of the library uses: brackets that restore the host's
// state on every path, owners of host arrays, the catch-stamp-rethrow helper and
// the once-per-process caches of environment variables and customer defaults.
#pragma once
#include <cfloat>
#include <climits>
#include <cmath>
#include <exception>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "zjhost/part.h"
#include "varnel/export.h"
#include "zjhost/system.h"

namespace varnel {

// Records a clean-up step that failed (called inside its catch block): the error
// goes to the internal errors, and nothing leaves.
void note_failed_clean_up(const char* what) noexcept;

// Runs a clean-up step where no error may leave (a destructor, an error path that
// carries an error of its own): a failure is recorded and the step is tried once
// more when `retry` (restoring a mode is idempotent; giving storage or a file back
// is not). Answers whether the step went through.
template <class Step>
bool clean_up(const char* what, Step&& step, bool retry = false) noexcept {
  for (int attempt = 0; attempt < (retry ? 2 : 1); ++attempt) {
    try {
      step();
      return true;
    } catch (...) {
      note_failed_clean_up(what);
    }
  }
  return false;
}

// Marks a part as transiently modified for the bracket's life and clears the mark
// afterwards only when this bracket set it.
class TransientModBracket {
 public:
  explicit TransientModBracket(tag_t part) : part_(part), was_set_(PART_set_transient_mod(part)) {}
  ~TransientModBracket() {
    if (!was_set_) clean_up("PART_clear_transient_mod", [this] { PART_clear_transient_mod(part_); }, true);
  }
  TransientModBracket(const TransientModBracket&) = delete;
  TransientModBracket& operator=(const TransientModBracket&) = delete;
  bool was_already_set() const { return was_set_; }

 private:
  tag_t part_;
  bool was_set_;
};

// A storage mark freed back to on every path.
class StorageMark {
 public:
  StorageMark() : mark_(SM_set_mark()) {}
  ~StorageMark() {
    clean_up("SM_free_to_mark", [this] { SM_free_to_mark(mark_); });
  }
  StorageMark(const StorageMark&) = delete;
  StorageMark& operator=(const StorageMark&) = delete;

 private:
  SM_mark_t mark_;
};

// How a HostArray gives its storage back: to the storage manager, a failure recorded
// as a failed clean-up.
struct FreeToStorageManager {
  void operator()(void* p) const noexcept {
    clean_up("SM_free", [p] { SM_free(p); });
  }
};

// Owns an array the host handed out and frees it with the storage manager (through
// `Free`, which records a failing free its own way).
template <class T, class Free = FreeToStorageManager>
class HostArray {
 public:
  HostArray() = default;
  explicit HostArray(T* p, int count = 0) : p_(p), count_(count) {}
  ~HostArray() { reset(); }
  HostArray(const HostArray&) = delete;
  HostArray& operator=(const HostArray&) = delete;
  HostArray(HostArray&& o) noexcept : p_(std::exchange(o.p_, nullptr)), count_(std::exchange(o.count_, 0)) {}
  HostArray& operator=(HostArray&& o) noexcept {
    if (this != &o) {
      reset();
      p_ = std::exchange(o.p_, nullptr);
      count_ = std::exchange(o.count_, 0);
    }
    return *this;
  }
  // Out-parameters for host calls that hand out an array and its count.
  T** out() {
    reset();
    return &p_;
  }
  int* count_out() { return &count_; }
  T* get() const { return p_; }
  int count() const { return count_; }
  T& operator[](int i) const { return p_[i]; }
  // Gives the array up to the caller.
  T* release() {
    count_ = 0;
    return std::exchange(p_, nullptr);
  }
  void reset() noexcept {
    T* p = std::exchange(p_, nullptr);
    count_ = 0;
    if (p != nullptr) Free{}(p);
  }

 private:
  T* p_ = nullptr;
  int count_ = 0;
};

// Restores a host-wide mode on every path: runs `restore` when it goes out of scope
// unless released. A failing restore is recorded and goes no further (an error
// leaving a destructor would end the process); `restore` protects steps of its own
// that must run whatever an earlier one did.
class ModeGuard {
 public:
  explicit ModeGuard(std::function<void()> restore) : restore_(std::move(restore)) {}
  ~ModeGuard() {
    if (restore_) clean_up("restoring a mode", restore_);
  }
  ModeGuard(const ModeGuard&) = delete;
  ModeGuard& operator=(const ModeGuard&) = delete;
  void release() { restore_ = nullptr; }

 private:
  std::function<void()> restore_;
};

// Storage the host could not hand out fails the step: raises the host's storage error
// (SM_ERROR_NO_MEMORY) with the text "no storage for <what>", stamped with the step's
// source file and line. A step never goes on as if the part held nothing.
[[noreturn]] void no_storage(const char* file, int line, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// The block a host allocation handed out; the storage error above when it handed out none.
template <class T>
T* storage_or_raise(T* block, const char* file, int line, const char* what) {
  if (block == nullptr) no_storage(file, line, "%s", what);
  return block;
}

// Called inside a catch block: turns a foreign exception into a host one, adds the
// source file and line, and throws it on.
[[noreturn]] void stamp_and_rethrow(const char* file, int line);

// Called where a step drops a host error and goes on: the storage error is never dropped
// (storage the host could not give ends the run), so it is thrown on as it stands.
inline void pass_on_no_storage(const Orv::Error::Exception& e) {
  if (e.askCode() == SM_ERROR_NO_MEMORY) e.reThrow();
}

// An environment variable read on first use and cached for the life of the process.
class OnceEnv {
 public:
  explicit OnceEnv(const char* name);
  // Whether the variable is set (to anything, the empty value included).
  bool defined();
  // Its value; empty when not set.
  const std::string& value();
  // Whether its whole value is exactly `text`.
  bool equals(const char* text);
  // Whether the variable has been read already (nothing is read by asking).
  bool loaded() const { return loaded_; }

 private:
  void load();
  const char* name_;
  bool loaded_ = false;
  bool defined_ = false;
  std::string value_;
  friend void reset_process_caches();
};

// An int customer default read on first use and cached for the life of the process.
class OnceDefault {
 public:
  OnceDefault(const char* name, int kind);
  // The value when the default is found, else nothing.
  std::optional<int> int_value();

 private:
  const char* name_;
  int kind_;
  bool loaded_ = false;
  std::optional<int> value_;
  friend void reset_process_caches();
};

// A real of old data cut to an int: truncated toward zero, held to the int range, and 0
// for NaN (a plain cast of such values is undefined).
inline int saturating_int(double v) {
  if (std::isnan(v)) return 0;
  if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(v);
}

// A real computed from finite values of a part (a change of unit, a product) held to the
// largest finite magnitude: a result past the double range stays a number, which the part
// can hold and its text form can write. NaN stays NaN.
inline double saturating_real(double v) { return std::isinf(v) ? std::copysign(DBL_MAX, v) : v; }

// Integer arithmetic on values read from a part, held to the int range (a plain int
// operation whose result leaves the range is undefined): for a value that is kept, such
// as a count or a code stored back into the part.
inline int saturating_of(long long v) {
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}
// An int of a part handed to a narrower host field (a short, a byte), held to the
// field's range: a plain cast would keep only the low bits and store another value.
template <class Narrow>
inline Narrow saturating_narrow(long long v) {
  static_assert(std::is_integral_v<Narrow>, "an integer field");
  if (v > static_cast<long long>(std::numeric_limits<Narrow>::max())) return std::numeric_limits<Narrow>::max();
  if (v < static_cast<long long>(std::numeric_limits<Narrow>::min())) return std::numeric_limits<Narrow>::min();
  return static_cast<Narrow>(v);
}
inline int saturating_add(int a, int b) { return saturating_of(static_cast<long long>(a) + b); }
inline int saturating_sub(int a, int b) { return saturating_of(static_cast<long long>(a) - b); }

// Characters of a name, and its first n characters (the whole name when it has no
// more), so that a name is never cut inside a character. A name that is well-formed
// UTF-8 counts its UTF-8 characters; any other was written in a single-byte encoding
// and counts a byte as a character.
// Whether the whole text is well-formed UTF-8; a name that is not was written in a
// single-byte encoding, where every byte is a character.
bool is_utf8(const std::string& text);
std::size_t characters(const std::string& text);
std::string first_characters(const std::string& text, std::size_t n);
// Cuts the last character off a cut of a name (nothing when it is empty): a UTF-8
// character when the whole name is UTF-8, a byte otherwise. The encoding is the whole
// name's, decided once: a cut of a single-byte name may end in bytes that happen to
// form a UTF-8 sequence and still loses one byte.
void drop_last_character(std::string& text, bool utf8);

// Forgets every cached variable and default (the test reset calls it).
void reset_process_caches();

}  // namespace varnel
