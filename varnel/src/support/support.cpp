#include "support/support.h"

#include <algorithm>
#include <exception>
#include <string>
#include <vector>

namespace varnel {

namespace {
struct Caches {
  std::vector<OnceEnv*> envs;
  std::vector<OnceDefault*> defaults;
};
Caches& caches() {
  static Caches c;
  return c;
}
}  // namespace

void note_failed_clean_up(const char* what) noexcept {
  try {
    std::string why = "unknown error";
    if (std::exception_ptr current = std::current_exception()) {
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

void stamp_and_rethrow(const char* file, int line) {
  Orv::Error::Exception e = Orv::Error::Severe::Convert(std::current_exception());
  e.AddFileAndLine(file, line);
  throw e;
}

OnceEnv::OnceEnv(const char* name) : name_(name) { caches().envs.push_back(this); }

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
  caches().defaults.push_back(this);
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

std::size_t characters(const std::string& text) {
  std::size_t n = 0;
  for (unsigned char c : text) n += (c & 0xC0) != 0x80 ? 1 : 0;
  return n;
}

std::string first_characters(const std::string& text, std::size_t n) {
  std::size_t seen = 0, at = 0;
  for (; at < text.size(); ++at) {
    if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80) {
      if (seen == n) break;
      ++seen;
    }
  }
  return text.substr(0, at);
}

void drop_last_character(std::string& text) {
  std::size_t at = text.size();
  while (at > 0 && (static_cast<unsigned char>(text[at - 1]) & 0xC0) == 0x80) --at;
  text.resize(at > 0 ? at - 1 : 0);
}

}  // namespace varnel
