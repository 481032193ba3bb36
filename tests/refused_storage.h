// Runs of a conversion step with one allocation refused at a time, from the first the
// step makes to the last (storage in a pool counts as one): storage that the library
// itself could not have ends the step with the host's storage error, or with the step's
// own failure status; a step that goes through wrote what the clean run wrote.
//
// The library's allocations are told from the host's by where they come from: the
// storage services the library calls are wrapped here (the wrappers pass every call on
// to the host unchanged) and note whether a refusal met a caller of this program, where
// the library's objects are linked, or one inside the host's library. Include this file
// in one source file of a test program only: it defines the wrappers.
#pragma once
#include <dlfcn.h>
#include <execinfo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "support/formatted.h"
#include "support/support.h"
#include "zjhost/om.h"
#include "zjhost/system.h"
#include "zjhost/testing/reset.h"
#include "zjhost/text_form.h"

namespace refused_storage {

// Who met the refused allocation.
enum class Origin { kNone, kLibrary, kHost };

inline Origin& refused_in() {
  static Origin origin = Origin::kNone;
  return origin;
}

// Notes who called the service whose answer was a refusal.
inline void note_refusal(const void* caller) {
  Dl_info here{}, there{};
  dladdr(reinterpret_cast<const void*>(&note_refusal), &here);
  dladdr(caller, &there);
  // REFUSED_STORAGE_TRACE set: the calls that lead to each refusal go to the error output.
  if (std::getenv("REFUSED_STORAGE_TRACE") != nullptr) {
    void* calls[16];
    backtrace_symbols_fd(calls, backtrace(calls, 16), 2);
  }
  refused_in() = there.dli_fbase != nullptr && there.dli_fbase == here.dli_fbase ? Origin::kLibrary : Origin::kHost;
}

// The host's own service of a wrapper: the name as the compiler gives it to a function
// of these parameters (`parameters` their mangled form).
template <class F>
F next_of(const char* name, const char* parameters) {
  static_assert(sizeof(F) == sizeof(void*), "a function pointer");
  const std::string symbol = "_Z" + std::to_string(std::strlen(name)) + name + parameters;
  void* f = dlsym(RTLD_NEXT, symbol.c_str());
  if (f == nullptr) std::terminate();
  F out;
  __builtin_memcpy(&out, &f, sizeof out);
  return out;
}

// One run: the allocation refused, the host error that left the step (0 when none, -1
// for any other exception), who met the refusal and the part's text form afterwards.
struct Run {
  int nth = 0;
  int code = 0;
  Origin origin = Origin::kNone;
  std::string part;
  std::string log;  // what the run added to the system log
  // Whether the run's log says what failed.
  bool logged_the_failure() const { return log.find("no storage for") != std::string::npos; }
};

// What the runs of a step came to.
struct Tally {
  int allocations = 0;  // of the clean run
  int library = 0;      // refusals the library met
  int failed = 0;       // of those, runs that ended with the storage error
};

// The contents of a file.
inline std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Reads a part from its text form into a host put back to its clean state, tolerant of
// misuse (logged, where varnel-convert refuses it), so that a test sees every such call.
inline tag_t read_part(const std::string& text) {
  zjhost::testing::reset();
  zjhost::set_strict(false);
  return zjhost::text_form::read(text);
}

// The part's text form; what stops the writing, in its place.
inline std::string text_of(tag_t part) {
  try {
    return zjhost::text_form::write(part);
  } catch (const std::exception& e) {
    return std::string("no text form: ") + e.what();
  }
}

// Runs `step` on the part `prepare` makes, once clean and then once for every
// allocation of the clean run with that one refused; after each refused run `check`
// sees the run and the clean run's text form. A refusal the library met must not go
// unnoticed: the run ends with the storage error, or `check` accepts what it did.
inline Tally each_refusal(const std::function<tag_t()>& prepare, const std::function<void()>& step,
                          const std::function<void(const Run&, const std::string& clean)>& check) {
  Tally tally;
  const tag_t clean_part = prepare();
  step();
  const std::string clean = text_of(clean_part);
  for (int nth = 1; nth < 100000; ++nth) {
    const tag_t part = prepare();
    const std::size_t logged = zjhost::system_log().size();
    refused_in() = Origin::kNone;
    zjhost::faults().count_calls(true);  // pool storage is refused as well
    zjhost::faults().fail_allocation(nth);
    Run run;
    run.nth = nth;
    try {
      step();
    } catch (const Orv::Error::Exception& e) {
      run.code = e.askCode();
    } catch (...) {
      run.code = -1;
    }
    // A refusal still pending: the step made fewer than nth allocations.
    bool pending = false;
    for (int i = 0; i < nth && !pending; ++i) {
      void* probe = SM_alloc(1);
      pending = probe == nullptr;
      if (probe != nullptr) SM_free(probe);
    }
    zjhost::faults().clear();
    if (pending) break;
    tally.allocations = nth;
    run.origin = refused_in();
    run.part = text_of(part);
    run.log = zjhost::system_log().substr(std::min(logged, zjhost::system_log().size()));
    if (run.origin == Origin::kLibrary) {
      ++tally.library;
      if (run.code == SM_ERROR_NO_MEMORY) ++tally.failed;
    }
    SCOPED_TRACE("allocation " + std::to_string(nth));
    check(run, clean);
  }
  return tally;
}

// The usual check: a refusal the library met ends the step with the storage error, or
// the step went through and wrote what the clean run wrote or logged what failed.
inline void fails_or_writes_the_same(const Run& run, const std::string& clean) {
  if (run.origin != Origin::kLibrary) return;
  if (run.code == 0) {
    if (!run.logged_the_failure()) {
      EXPECT_EQ(zjhost::text_form::diff(clean, run.part), "") << "went through with another part";
    }
  } else {
    EXPECT_EQ(run.code, SM_ERROR_NO_MEMORY);
  }
}

// A step run on the part of a fixture (a text-form file of tests/fixtures).
struct FixtureStep {
  const char* file;
  const char* name;
  std::function<void()> step;
};

// Every refusal of every step on its fixture, checked by `check`; the tally of them all,
// written to the output.
inline Tally each_fixture_step(const std::vector<FixtureStep>& steps,
                               const std::function<void(const Run&, const std::string& clean)>& check) {
  Tally all;
  for (const FixtureStep& s : steps) {
    SCOPED_TRACE(std::string(s.file) + ", " + s.name);
    const std::string text = file_text(std::string(VARNEL_FIXTURES) + "/" + s.file);
    const Tally t = each_refusal([&] { return read_part(text); }, s.step, check);
    all.allocations += t.allocations;
    all.library += t.library;
    all.failed += t.failed;
  }
  std::printf("[ refused  ] %d runs, %d refusals met by the steps, %d of them failing the step\n", all.allocations,
              all.library, all.failed);
  return all;
}

// The strict check: a refusal the library met ends the step with the storage error.
inline void fails_with_the_storage_error(const Run& run, const std::string&) {
  if (run.origin == Origin::kLibrary) {
    EXPECT_EQ(run.code, SM_ERROR_NO_MEMORY);
  }
}

}  // namespace refused_storage

// The storage services the library calls, passed on to the host; a refusal notes its caller.
#define REFUSED_STORAGE_WRAP(ret, name, params, mangled, args)                         \
  ret name params {                                                                    \
    static const auto next = refused_storage::next_of<ret(*) params>(#name, mangled);  \
    ret out = next args;                                                               \
    if (out == nullptr) refused_storage::note_refusal(__builtin_return_address(0));    \
    return out;                                                                        \
  }
REFUSED_STORAGE_WRAP(void*, SM_alloc, (std::size_t size), "m", (size))
REFUSED_STORAGE_WRAP(void*, SM_alloc_persistent, (std::size_t size), "m", (size))
REFUSED_STORAGE_WRAP(void*, SM_realloc, (void* pointer, std::size_t size), "Pvm", (pointer, size))
REFUSED_STORAGE_WRAP(void*, SM_realloc_persistent, (void* pointer, std::size_t size), "Pvm", (pointer, size))
REFUSED_STORAGE_WRAP(void*, CMEM_private_alloc_in_pool, (void* pool, int count, int size), "Pvii", (pool, count, size))
REFUSED_STORAGE_WRAP(void*, CMEM_private_alloc_persistent, (int count, int size), "ii", (count, size))
REFUSED_STORAGE_WRAP(RING_list_s*, RING_create_in_pool_private, (int kind, void* pool), "iPv", (kind, pool))
REFUSED_STORAGE_WRAP(RING_node_s*, RING_insert_after, (RING_list_s* list, RING_node_s* node, void* element),
                     "P11RING_list_sP11RING_node_sPv", (list, node, element))
REFUSED_STORAGE_WRAP(Orv::OM::Object*, OM_create_object, (Orv::OM::ClassId cls), "i", (cls))
#undef REFUSED_STORAGE_WRAP
// A formatted text: formatted here, handed to the host's own as it stands.
char* SM_sprintf(const char* format, ...) {
  static const auto next = refused_storage::next_of<char* (*)(const char*, ...)>("SM_sprintf", "PKcz");
  va_list ap;
  va_start(ap, format);
  const std::string text = varnel::formatted(format, ap);
  va_end(ap);
  char* out = next("%s", text.c_str());
  if (out == nullptr) refused_storage::note_refusal(__builtin_return_address(0));
  return out;
}
// Copies of texts: a null text has a null copy, which is no refusal.
#define REFUSED_STORAGE_WRAP_TEXT(name)                                                       \
  char* name(const char* text) {                                                              \
    static const auto next = refused_storage::next_of<char* (*)(const char*)>(#name, "PKc");         \
    char* out = next(text);                                                                   \
    if (out == nullptr && text != nullptr) refused_storage::note_refusal(__builtin_return_address(0)); \
    return out;                                                                               \
  }
REFUSED_STORAGE_WRAP_TEXT(SM_string_copy)
REFUSED_STORAGE_WRAP_TEXT(STR_copy_lc)
REFUSED_STORAGE_WRAP_TEXT(STR_copy_uc)
#undef REFUSED_STORAGE_WRAP_TEXT
