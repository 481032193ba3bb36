// System services of the stand-in: errors, logs, journal, faults, answers,
// environment, customer defaults, storage, global blocks and the old routines.
#include <cmath>
#include "system/hand_out.h"
#include "zjhost/system.h"

#include "named_hooks.h"

#include "zjhost/rm.h"

#include <cctype>
#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <new>
#include <unordered_map>

namespace {

// Formats in two passes: the first only measures, the second writes. The measuring pass works on a
// copy because vsnprintf uses up its va_list. A null format, an empty result and a format error
// give an empty string. The caller still has to call va_end on ap.
std::string vformat(const char* format, va_list ap) {
  if (format == nullptr) return {};
  va_list copy;
  va_copy(copy, ap);
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (n <= 0) return {};
  // One byte more for the terminator that vsnprintf writes; the resize below drops it again.
  std::string out(static_cast<std::size_t>(n) + 1, '\0');
  std::vsnprintf(out.data(), out.size(), format, ap);
  out.resize(static_cast<std::size_t>(n));
  return out;
}

// What the services here record and the switches they obey, in one process-wide object reached
// through sys(). reset_all brings it back to its starting state, apart from log_sink.
struct SystemState {
  std::string system_log;
  std::string trace_log;
  std::vector<zjhost::Report> notes;
  std::vector<zjhost::Report> internal_errors;
  std::vector<zjhost::Report> assertions;
  std::vector<zjhost::ErrorTableEntry> error_table;
  std::map<std::string, int, std::less<>> debug_flags;
  std::map<std::string, std::string, std::less<>> defaults;
  // Decides what misuse does: throw when set, write a log line when not.
  bool strict = false;
  // Lets error_ftn_raise return to its caller instead of throwing.
  bool ftn_raise_returns = false;
  // Gets each piece of text as it is added to system_log. reset_all leaves it set, so the function
  // must stay callable until it is replaced.
  void (*log_sink)(const char*) = nullptr;
};

SystemState& sys() {
  static SystemState s;
  return s;
}

// Storage registry: every block with its sequence number, size and persistence.
struct Block {
  // The place of the block in the order of allocation, which marks are compared with. A block that
  // is reallocated keeps its number.
  std::uint64_t seq;
  std::size_t size;
  // Persistent blocks are passed over by SM_free_to_mark and reset_all; only SM_free or a
  // reallocation ends them.
  bool persistent;
};
struct Storage {
  std::unordered_map<void*, Block> blocks;
  // Only counts up, even over reset_all, so a later block never gets a lower number than an
  // earlier one.
  std::uint64_t next_seq = 1;
};
Storage& storage() {
  static Storage s;
  return s;
}

// A map's entries stay where they are when others are added, and none is erased, so pointers from
// block() and references from register_block stay valid. std::less<> allows a search by
// string_view without building a string.
struct Blocks {
  std::map<std::string, zjhost::GlobalBlock, std::less<>> blocks;
};
Blocks& blocks() {
  static Blocks b;
  return b;
}

// The reset hooks by owner, in the order registered. A fixed table: hooks are
// registered by static initialisers, also of a library being loaded, where storage
// refused could not be passed on to anyone.
struct ResetHooks {
  static constexpr std::size_t kMost = 512;
  struct Hook {
    // Holds at most 63 characters and the terminator; register_reset_hook cuts longer names.
    char owner[64];
    void (*hook)();
  };
  Hook hooks[kMost];
  std::size_t count = 0;
};
ResetHooks& reset_hooks() {
  static ResetHooks h;
  return h;
}

// The sink gets only the new text, not the whole log, and the pointer it gets belongs to the
// caller's string.
void append_log(const std::string& text) {
  sys().system_log += text;
  if (sys().log_sink != nullptr) sys().log_sink(text.c_str());
}

}  // namespace

// ---------------------------------------------------------------------------
namespace Orv::Error {

// Builds the text of what() once, so what() itself cannot fail. Code 7 with text "bad" gives "host
// error 7: bad"; with no text the colon is left out.
Exception::Exception(int code, std::string text) : code_(code), text_(std::move(text)) {
  what_ = "host error " + std::to_string(code_);
  if (!text_.empty()) what_ += ": " + text_;
}
Exception::~Exception() = default;

const char* Exception::what() const noexcept { return what_.c_str(); }

// Adds a location behind the earlier ones, so an exception passed up through several places can
// collect them in order. A null file becomes an empty name.
void Exception::AddFileAndLine(const char* file, int line) {
  locations_.emplace_back(file != nullptr ? file : "", line);
}

// Throws a copy of static type Exception, with its code, text and locations. An object of a
// derived class arrives as a plain Exception.
void Exception::reThrow() const { throw *this; }

// Adds one entry of severity 0 to the error table: first "code: text", then one "file:line"
// message for each location. Being noexcept it must swallow a failed allocation, which would
// otherwise end the process.
void Exception::Report() const noexcept {
  try {
    zjhost::ErrorTableEntry entry{0, {std::to_string(code_) + ": " + text_}};
    for (const auto& [file, line] : locations_) entry.messages.push_back(file + ":" + std::to_string(line));
    sys().error_table.push_back(std::move(entry));
  } catch (...) {
    // Reporting is best effort.
  }
}

// Rethrows the pointer so that the catch clauses can sort it by type. Their order matters: an
// Exception keeps its own code and locations, and bad_alloc must come before std::exception, its
// base class. A null pointer reaches the last line and gives "no exception".
Exception Severe::Convert(std::exception_ptr foreign) {
  try {
    if (foreign) std::rethrow_exception(foreign);
  } catch (const Exception& e) {
    return e;
  } catch (const std::bad_alloc& e) {
    // Storage refused is the storage error, whoever refused it.
    return Exception(SM_ERROR_NO_MEMORY, std::string("no storage: ") + e.what());
  } catch (const std::exception& e) {
    return Exception(kSevereConvertCode, e.what());
  } catch (...) {
    return Exception(kSevereConvertCode, "unknown exception");
  }
  return Exception(kSevereConvertCode, "no exception");
}

}  // namespace Orv::Error

// ---------------------------------------------------------------------------
int MACH__checking_level = 0;
// Gives 1 for a normal number and 2 to 5 for the special cases. The sign plays no part: -0.0 gives
// 2 and minus infinity gives 4. A status set for this routine is returned in place of the class.
int MACH_classify_double(double value) {
  if (auto st = zjhost::enter("MACH_classify_double", value)) return *st;
  switch (std::fpclassify(value)) {
    case FP_ZERO: return 2;
    case FP_SUBNORMAL: return 3;
    case FP_INFINITE: return 4;
    case FP_NAN: return 5;
    default: return 1;
  }
}
int revins = 48;

// Never returns: the formatted text, the code and the one location leave as an Exception. Nothing
// is written to the log or the error table here.
void ERROR_raise(const char* file, int line, int code, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  std::string text = vformat(format, ap);
  va_end(ap);
  Orv::Error::Exception e(code, std::move(text));
  e.AddFileAndLine(file, line);
  throw e;
}

// Null pointers count as 0. The severity goes only to the journal call; the exception carries the
// code and no text.
void error_ftn_raise(int* code, int* severity) {
  int c = code != nullptr ? *code : 0;
  int s = severity != nullptr ? *severity : 0;
  // The result is not looked at, so a status set for this routine does not stop the throw below.
  zjhost::enter_j("error_ftn_raise", c, s);
  if (sys().ftn_raise_returns) return;
  throw Orv::Error::Exception(c);
}

namespace {
// Keeps the report for tests and writes its one line to the system log:
// "<prefix> <file>:<line>: <text>".
void report(std::vector<zjhost::Report>& kept, const char* prefix, const char* file, int line, std::string text) {
  std::string where = file != nullptr ? file : "";
  // The line is written before the two strings are moved into the record; after the move they can
  // no longer be used.
  append_log(std::string(prefix) + " " + where + ":" + std::to_string(line) + ": " + text + "\n");
  kept.push_back({std::move(where), line, std::move(text)});
}
}  // namespace

// Records the error, logs it and returns, so the caller goes on. ERROR_raise_internal is the form
// that throws.
void ERROR_internal(const char* file, int line, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  std::string text = vformat(format, ap);
  va_end(ap);
  report(sys().internal_errors, "INTERNAL ERROR", file, line, std::move(text));
}

void ERROR_raise_internal(const char* file, int line, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  std::string text = vformat(format, ap);
  va_end(ap);
  // Goes straight into the list and not through report, so no log line is written. The text is
  // copied here because the exception takes it next.
  sys().internal_errors.push_back({file != nullptr ? file : "", line, text});
  Orv::Error::Exception e(ERROR_INTERNAL_RAISED, std::move(text));
  e.AddFileAndLine(file, line);
  throw e;
}

void ERROR_note(const char* file, int line, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  std::string text = vformat(format, ap);
  va_end(ap);
  report(sys().notes, "NOTE", file, line, std::move(text));
}

// A count of 0 is valid, with messages null or not, and adds an entry without messages. A null
// message among the others is kept as an empty one, so positions do not shift.
void TSERR_report_error(int severity, int count, const char* const* messages) {
  if (auto st = zjhost::enter_j("TSERR_report_error", severity, count)) return;
  if (count < 0 || (count > 0 && messages == nullptr)) {
    zjhost::misuse(zjhost::kStrictBadArgument, "TSERR_report_error: %d messages", count);
    return;
  }
  zjhost::ErrorTableEntry entry{severity, {}};
  for (int i = 0; i < count; ++i) entry.messages.emplace_back(messages[i] != nullptr ? messages[i] : "");
  sys().error_table.push_back(std::move(entry));
}

// The text goes to the log as formatted; no prefix and no line end is added.
void ERROR_lprintf(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  std::string text = vformat(format, ap);
  va_end(ap);
  append_log(text);
}

// The failure is recorded in both modes before anything is thrown. When strict is off the call
// returns and the caller runs on past its failed assertion.
void ERROR_assertion_failed(const char* file, int line, const char* expression) {
  sys().assertions.push_back({file != nullptr ? file : "", line, expression != nullptr ? expression : ""});
  if (zjhost::strict()) {
    Orv::Error::Exception e(zjhost::kStrictAssertion,
                            std::string("assertion failed: ") + (expression != nullptr ? expression : ""));
    e.AddFileAndLine(file, line);
    throw e;
  }
}

// A flag that was not set reads as 0, the same as one set to 0.
int RDEBUG_ask_flag(const char* name) {
  if (name == nullptr) return 0;
  auto it = sys().debug_flags.find(name);
  return it == sys().debug_flags.end() ? 0 : it->second;
}

void RDEBUG_print_message(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  sys().trace_log += vformat(format, ap);
  va_end(ap);
}

namespace {
// Made on first use and never destroyed, so it can be used from static initialisers and during
// process exit.
int& trace_indent() {
  static int* i = new int(0);
  return *i;
}
// The comma expression registers the hook while statics are initialised; the constant itself is
// not read.
[[maybe_unused]] const bool kIndentReset = (zjhost::register_reset_hook("trace indent", [] { trace_indent() = 0; }), true);
void trace_line(const std::string& text) { sys().trace_log += std::string(static_cast<std::size_t>(trace_indent()), ' ') + text + "\n"; }
}  // namespace
int DEBUG_routine(const char* file, const char* routine) {
  return static_cast<int>(zjhost::recorded_answer("DEBUG_routine", 1, file, routine));
}
void RDEBUG_print_enter(const char* routine) { trace_line(std::string("enter ") + (routine ? routine : "")); }
void RDEBUG_print_note(const char* routine, int line) {
  trace_line(std::string(routine ? routine : "") + ":" + std::to_string(line));
}
void RDEBUG_print_returning(const char* routine, const char* message) {
  trace_line(std::string("return ") + (routine ? routine : "") + ": " + (message ? message : ""));
}
int RDEBUG_ask_indent() { return trace_indent(); }
void RDEBUG_set_indent(int indent) { trace_indent() = indent; }

// ---------------------------------------------------------------------------
int GENPOS_get_double_from_string(const char* text, double min, double max, double* value) {
  if (auto st = zjhost::enter("GENPOS_get_double_from_string", text == nullptr ? "" : text, min, max)) return *st;
  if (text == nullptr) return 1;
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  if (*p == '\0') return 1;
  char* end = nullptr;
  // strtod sets errno on a range error but does not clear it on success, so an old ERANGE would
  // look like a failure.
  errno = 0;
  double v = std::strtod(p, &end);
  if (end == p || errno == ERANGE) return 1;
  while (*end == ' ' || *end == '\t') ++end;
  // NaN needs the isfinite test, since both comparisons with the limits are false for it.
  if (*end != '\0' || !std::isfinite(v) || v < min || v > max) return 1;
  *value = v;
  return 0;
}

// The result points into the process environment and must not be freed; it is null for a variable
// that is not set. The result of enter is not used.
const char* ENV_translate_variable(const char* name) {
  if (name == nullptr) return nullptr;
  zjhost::enter("ENV_translate_variable", name);
  return std::getenv(name);
}

namespace {
// The whole text must be one decimal number. long may be wider than int, so the int range is
// checked apart from errno. out is written only on success.
bool parse_int(const std::string& v, int* out) {
  char* end = nullptr;
  errno = 0;
  long n = std::strtol(v.c_str(), &end, 10);
  if (end == v.c_str() || *end != '\0' || errno != 0 || n < INT32_MIN || n > INT32_MAX) return false;
  *out = static_cast<int>(n);
  return true;
}
bool parse_real(const std::string& v, double* out) {
  char* end = nullptr;
  double d = std::strtod(v.c_str(), &end);
  if (end == v.c_str() || *end != '\0') return false;
  *out = d;
  return true;
}
// The value of a distance default for a unit system: "metric,inch" (index 1 the
// metric value, 2 the inch value); a single value is the metric one only.
bool parse_distance(const std::string& v, int index, double* out) {
  const auto comma = v.find(',');
  auto trim = [](std::string t) {
    const auto b = t.find_first_not_of(" \t");
    const auto e = t.find_last_not_of(" \t");
    // An all-blank part becomes empty, which parse_real then refuses.
    return b == std::string::npos ? std::string() : t.substr(b, e - b + 1);
  };
  if (comma == std::string::npos) return index == 1 && parse_real(trim(v), out);
  return parse_real(trim(index == 1 ? v.substr(0, comma) : v.substr(comma + 1)), out);
}
}  // namespace

// Returns 1 with the value written, or 0 with out untouched. out must point to a double for the
// distance and real kinds and to an int for the others. Defaults are kept as text and parsed at
// each request, so a text that does not fit the kind gives 0 just like a missing default.
int cdUIgetDefault(const char* name, int kind, int index, void* out) {
  if (auto st = zjhost::enter("cdUIgetDefault", name, kind, index)) return *st;
  if (name == nullptr || out == nullptr) {
    zjhost::misuse(zjhost::kStrictBadArgument, "cdUIgetDefault: null name or output");
    return 0;
  }
  // Must come before the index test, which treats every kind other than distance alike.
  const bool known = kind == CD_KIND_INT0 || kind == CD_KIND_DISTANCE || kind == CD_KIND_INT ||
                     kind == CD_KIND_LOGICAL || kind == CD_KIND_REAL || kind == CD_KIND_COLOUR;
  if (!known) {
    zjhost::misuse(zjhost::kStrictBadArgument, "cdUIgetDefault: %s: unknown kind %d", name, kind);
    return 0;
  }
  const bool index_ok = kind == CD_KIND_DISTANCE ? (index == 1 || index == 2) : index == 0;
  if (!index_ok) {
    zjhost::misuse(zjhost::kStrictBadArgument, "cdUIgetDefault: %s: index %d for kind %d", name, index, kind);
    return 0;
  }
  auto it = sys().defaults.find(name);
  if (it == sys().defaults.end()) return 0;
  const std::string& v = it->second;
  switch (kind) {
    case CD_KIND_DISTANCE:
    case CD_KIND_REAL: {
      double d = 0.0;
      if (kind == CD_KIND_DISTANCE ? !parse_distance(v, index, &d) : !parse_real(v, &d)) return 0;
      *static_cast<double*>(out) = d;
      return 1;
    }
    default: {
      int n = 0;
      if (!parse_int(v, &n)) return 0;
      *static_cast<int*>(out) = kind == CD_KIND_LOGICAL ? (n != 0 ? 1 : 0) : n;
      return 1;
    }
  }
}

// ---------------------------------------------------------------------------
namespace {
// The common source of blocks for the SM routines. It makes no enter call, so only the routine
// that was called is journaled, and a simulated allocation failure is asked for in this one place.
// Each block it returns is in the registry, and null means that nothing was taken.
void* take_block(std::size_t size, bool persistent) {
  if (zjhost::faults().allocation_fails()) return nullptr;
  // malloc(0) may return null, which would look like a refusal; one byte gives every block an
  // address of its own.
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) return nullptr;
  // (No room to note the block in: the block is refused as well.)
  try {
    storage().blocks[p] = Block{storage().next_seq++, size, persistent};
  } catch (const std::bad_alloc&) {
    std::free(p);
    return nullptr;
  }
  return p;
}
}  // namespace

// The block is released by SM_free, by SM_free_to_mark with a mark set before it, or at the latest
// by reset_all. A status set for this routine shows as a null result.
void* SM_alloc(std::size_t size) {
  if (auto st = zjhost::enter("SM_alloc", static_cast<unsigned long>(size))) return nullptr;
  return take_block(size, false);
}

void* SM_alloc_persistent(std::size_t size) {
  if (auto st = zjhost::enter("SM_alloc_persistent", static_cast<unsigned long>(size))) return nullptr;
  return take_block(size, true);
}

namespace {
// A block grown or shrunk in place of the old one, which stays valid when this fails.
void* grow_block(const char* fn, void* pointer, std::size_t size, bool persistent) {
  // Like the standard realloc, a null pointer asks for a new block.
  if (pointer == nullptr) return take_block(size, persistent);
  auto it = storage().blocks.find(pointer);
  if (it == storage().blocks.end()) {
    zjhost::misuse(zjhost::kStrictUnknownPointer, "%s of a pointer not handed out", fn);
    return nullptr;
  }
  if (zjhost::faults().allocation_fails()) return nullptr;
  Block b = it->second;
  // The entry leaves the registry before realloc, which may release the old address. When realloc
  // fails the old block still exists, so the same entry is put back.
  storage().blocks.erase(it);
  void* p = std::realloc(pointer, size == 0 ? 1 : size);
  if (p == nullptr) {
    storage().blocks.emplace(pointer, b);
    return nullptr;
  }
  b.size = size;
  // Persistence is only ever gained: SM_realloc on a persistent block leaves it persistent.
  b.persistent = b.persistent || persistent;
  // b still has the old sequence number. A block taken before a mark and grown after it therefore
  // survives SM_free_to_mark.
  storage().blocks[p] = b;
  return p;
}
}  // namespace

void* SM_realloc(void* pointer, std::size_t size) {
  if (auto st = zjhost::enter("SM_realloc", pointer, static_cast<unsigned long>(size))) return nullptr;
  return grow_block("SM_realloc", pointer, size, false);
}

void* SM_realloc_persistent(void* pointer, std::size_t size) {
  if (auto st = zjhost::enter("SM_realloc_persistent", pointer, static_cast<unsigned long>(size))) return nullptr;
  return grow_block("SM_realloc_persistent", pointer, size, true);
}

// A null pointer is ignored. A pointer missing from the registry is reported and not passed to
// free, which would corrupt the heap.
void SM_free(void* pointer) {
  zjhost::releasing("SM_free", [pointer] {
    if (pointer == nullptr) return;
    auto it = storage().blocks.find(pointer);
    if (it == storage().blocks.end()) {
      zjhost::misuse(zjhost::kStrictUnknownPointer, "SM_free of a pointer not handed out");
      return;
    }
    storage().blocks.erase(it);
    std::free(pointer);
  }, pointer);
}

// Makes the area hold count elements, returning 0 or the storage error. The allocation grows in
// whole steps of growth and never shrinks. On failure data, allocated and count keep their values,
// so the area can still be used.
int ARRAY_chg_siz_area(ARRAY_area_s* area, int count, int element_size, int growth) {
  if (auto st = zjhost::enter("ARRAY_chg_siz_area", count, element_size, growth)) return *st;
  if (area == nullptr || count < 0 || element_size <= 0 || growth <= 0) {
    zjhost::misuse(zjhost::kStrictBadArgument, "ARRAY_chg_siz_area: bad area, count, size or growth");
    return SM_ERROR_NO_MEMORY;
  }
  if (count > area->allocated) {
    // Rounds up to a multiple of growth in 64 bits: count 10 with growth 8 gives 17 / 8 * 8 = 16
    // elements.
    const long long wanted = (static_cast<long long>(count) + growth - 1) / growth * growth;
    const std::size_t size = static_cast<std::size_t>(wanted) * static_cast<std::size_t>(element_size);
    // data comes from the registry or is null, as an area not yet filled has it; SM_realloc then
    // takes a new block.
    void* grown = SM_realloc(area->data, size);
    if (grown == nullptr) return SM_ERROR_NO_MEMORY;
    area->data = grown;
    area->allocated = static_cast<int>(wanted);
  }
  // Elements between the old and the new count are zeroed even when no storage was needed. An area
  // cut from 10 to 4 and then set to 6 thus has zeros in elements 4 and 5, not their old contents.
  if (count > area->count)
    std::memset(static_cast<char*>(area->data) + static_cast<std::size_t>(area->count) * element_size, 0,
                static_cast<std::size_t>(count - area->count) * element_size);
  area->count = count;
  return 0;
}

// The mark is the number the next block will get, so every block taken from now on has a number
// equal to it or higher. Setting a mark changes nothing and needs no release.
SM_mark_t SM_set_mark() {
  zjhost::enter("SM_set_mark");
  return storage().next_seq;
}

void SM_free_to_mark(SM_mark_t mark) {
  zjhost::releasing("SM_free_to_mark", [mark] {
    auto& blocks = storage().blocks;
    // The map has no order by sequence number, so all blocks are looked at. erase gives the next
    // valid iterator.
    for (auto it = blocks.begin(); it != blocks.end();) {
      if (!it->second.persistent && it->second.seq >= mark) {
        std::free(it->first);
        it = blocks.erase(it);
      } else {
        ++it;
      }
    }
  }, static_cast<unsigned long long>(mark));
}

// The copy is a non-persistent block to be released with SM_free. A null text gives null, as a
// refused allocation does.
char* SM_string_copy(const char* text) {
  if (auto st = zjhost::enter("SM_string_copy", text)) return nullptr;
  if (text == nullptr) return nullptr;
  std::size_t n = std::strlen(text);
  char* out = static_cast<char*>(take_block(n + 1, false));
  if (out != nullptr) std::memcpy(out, text, n + 1);
  return out;
}

// Takes over text and returns the block to use from then on, since the old address may be gone. A
// null text gives a copy of more, and a null more gives text back unchanged. When storage is
// refused the result is null but text is still valid and still the caller's.
char* SM_string_append(char* text, const char* more) {
  if (auto st = zjhost::enter("SM_string_append", text, more)) return nullptr;
  if (text == nullptr) return SM_string_copy(more);
  if (more == nullptr) return text;
  std::size_t a = std::strlen(text), b = std::strlen(more);
  char* out = static_cast<char*>(SM_realloc(text, a + b + 1));
  // Copies b + 1 bytes to bring the terminator along.
  if (out != nullptr) std::memcpy(out + a, more, b + 1);
  return out;
}

char* SM_sprintf(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  std::string text = vformat(format, ap);
  va_end(ap);
  // Comes after the formatting so that the journal shows the finished text and not the format.
  if (auto st = zjhost::enter("SM_sprintf", text)) return nullptr;
  char* out = static_cast<char*>(take_block(text.size() + 1, false));
  if (out != nullptr) std::memcpy(out, text.c_str(), text.size() + 1);
  return out;
}

// ---------------------------------------------------------------------------
void movi(const int* from, int* to, const int* count) {
  if (count == nullptr || *count <= 0) return;
  std::memmove(to, from, static_cast<std::size_t>(*count) * sizeof(int));
}
void movf(const double* from, double* to, const int* count) {
  if (count == nullptr || *count <= 0) return;
  std::memmove(to, from, static_cast<std::size_t>(*count) * sizeof(double));
}
void movch(const char* from, char* to, const int* count) {
  if (count == nullptr || *count <= 0) return;
  std::memmove(to, from, static_cast<std::size_t>(*count));
}

// Bit b of a bit array is bit b % 32 (value 1 << (b % 32)) of word b / 32.
namespace {
// Only the lower limit can be checked: the length of the array is not passed, so the caller must
// make sure that the word exists.
bool bit_ok(const int* words, const int* bit) { return words != nullptr && bit != nullptr && *bit >= 0; }
// A width of 1 to 32 keeps the shifts in mbtin and mbtex below the word size, and the last
// condition keeps first + k from overflowing int.
bool field_ok(const int* words, const int* first, const int* width) {
  return words != nullptr && first != nullptr && width != nullptr && *first >= 0 && *width >= 1 && *width <= 32 &&
         *first <= INT32_MAX - *width;
}
std::uint32_t bit_mask(int bit) { return 1u << (bit % 32); }
bool get_bit(const int* words, int bit) { return (static_cast<std::uint32_t>(words[bit / 32]) & bit_mask(bit)) != 0; }
// Works on the unsigned form, as bit 31 is the sign bit of the int. The other 31 bits stay as they
// are.
void put_bit(int* words, int bit, bool on) {
  std::uint32_t w = static_cast<std::uint32_t>(words[bit / 32]);
  w = on ? (w | bit_mask(bit)) : (w & ~bit_mask(bit));
  words[bit / 32] = static_cast<int>(w);
}
}  // namespace

void mbtst(int* words, const int* bit) {
  if (!bit_ok(words, bit)) return zjhost::misuse(zjhost::kStrictBadArgument, "mbtst: bad bit");
  put_bit(words, *bit, true);
}
void mbtcl(int* words, const int* bit) {
  if (!bit_ok(words, bit)) return zjhost::misuse(zjhost::kStrictBadArgument, "mbtcl: bad bit");
  put_bit(words, *bit, false);
}
int mbtts(const int* words, const int* bit) {
  if (!bit_ok(words, bit)) {
    zjhost::misuse(zjhost::kStrictBadArgument, "mbtts: bad bit");
    return 0;
  }
  return get_bit(words, *bit) ? 1 : 0;
}
// Stores the low width bits of value, lowest bit first, and may cross a word border. Value 5 with
// width 3 at bit 30 sets bit 30, clears bit 31 and sets bit 0 of the next word. Higher bits of
// value are dropped.
void mbtin(int* words, const int* first_bit, const int* width, const int* value) {
  if (!field_ok(words, first_bit, width) || value == nullptr)
    return zjhost::misuse(zjhost::kStrictBadArgument, "mbtin: bad field");
  const auto v = static_cast<std::uint32_t>(*value);
  for (int k = 0; k < *width; ++k) put_bit(words, *first_bit + k, ((v >> k) & 1u) != 0);
}
// The reverse of mbtin. The bits above width are 0, so a negative value stored in fewer than 32
// bits comes back positive: -1 stored with width 3 reads as 7.
int mbtex(const int* words, const int* first_bit, const int* width) {
  if (!field_ok(words, first_bit, width)) {
    zjhost::misuse(zjhost::kStrictBadArgument, "mbtex: bad field");
    return 0;
  }
  std::uint32_t v = 0;
  for (int k = 0; k < *width; ++k)
    if (get_bit(words, *first_bit + k)) v |= 1u << k;
  return static_cast<int>(v);
}

// ---------------------------------------------------------------------------
namespace zjhost {

bool strict() { return sys().strict; }
void set_strict(bool on) { sys().strict = on; }

// The one way in which wrong use is reported. In strict mode it throws; otherwise it logs one line
// and returns, so every caller needs a harmless way out after it.
void misuse(int code, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  std::string text = vformat(format, ap);
  va_end(ap);
  if (sys().strict) throw Orv::Error::Exception(code, text);
  append_log("host misuse " + std::to_string(code) + ": " + text + "\n");
}

// Gives the call as name(arg, arg), with the arguments already turned to text by fmt_arg.
std::string Call::line() const {
  std::string out = name + "(";
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i != 0) out += ", ";
    out += args[i];
  }
  return out + ")";
}

std::string fmt_arg(int v) { return std::to_string(v); }
std::string fmt_arg(unsigned v) { return std::to_string(v); }
std::string fmt_arg(long v) { return std::to_string(v); }
std::string fmt_arg(unsigned long v) { return std::to_string(v); }
std::string fmt_arg(long long v) { return std::to_string(v); }
std::string fmt_arg(unsigned long long v) { return std::to_string(v); }
std::string fmt_arg(double v) {
  char buf[40];
  // 17 significant digits identify a double exactly, so different values give different texts; 0.1
  // shows as 0.10000000000000001.
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}
std::string fmt_arg(bool v) { return v ? "true" : "false"; }
// The quotes keep a null pointer apart from the text "null".
std::string fmt_arg(const char* v) { return v == nullptr ? "null" : "\"" + std::string(v) + "\""; }
std::string fmt_arg(const std::string& v) { return "\"" + v + "\""; }
// A pointer to a number shows the number behind it, 5 as &5, so it must be null or readable at the
// time of the call.
std::string fmt_arg(const int* v) { return v == nullptr ? "null" : "&" + std::to_string(*v); }
std::string fmt_arg(const unsigned* v) { return v == nullptr ? "null" : "&" + std::to_string(*v); }
std::string fmt_arg(const double* v) { return v == nullptr ? "null" : "&" + fmt_arg(*v); }
// No address is shown, because it would differ from one run to the next.
std::string fmt_arg(const void* v) { return v == nullptr ? "null" : "ptr"; }

int hooks_armed = 0;

namespace {
// Recomputes hooks_armed after a watch or a fault changed.
void refresh_hooks() { hooks_armed = (journal().watching() || faults().armed()) ? 1 : 0; }
}  // namespace

void Journal::add(std::string name, std::vector<std::string> args) {
  calls_.push_back(Call{std::move(name), std::move(args)});
}
std::vector<std::string> Journal::lines() const {
  std::vector<std::string> out;
  out.reserve(calls_.size());
  for (const auto& c : calls_) out.push_back(c.line());
  return out;
}
// Returns copies in the order of the calls, so they stay valid when the journal is cleared.
std::vector<Call> Journal::calls_of(std::string_view name) const {
  std::vector<Call> out;
  for (const auto& c : calls_)
    if (c.name == name) out.push_back(c);
  return out;
}
std::size_t Journal::count(std::string_view name) const {
  return static_cast<std::size_t>(
      std::count_if(calls_.begin(), calls_.end(), [&](const Call& c) { return c.name == name; }));
}
// Watching a name twice keeps one entry.
void Journal::watch(const std::string& name) {
  if (!watched(name)) watched_.push_back(name);
  refresh_hooks();
}
void Journal::watch_all(bool on) {
  watch_all_ = on;
  refresh_hooks();
}
bool Journal::watched(std::string_view name) const {
  if (watch_all_) return true;
  return std::find(watched_.begin(), watched_.end(), name) != watched_.end();
}
// Drops the watches along with the calls, so a name must be watched again afterwards. The switch
// set by record_calls is not changed here.
void Journal::clear() {
  calls_.clear();
  watched_.clear();
  watch_all_ = false;
  refresh_hooks();
}
Journal& journal() {
  static Journal j;
  return j;
}

// The nth matching call from now on throws an error with this code; an nth below 1 means the next
// call. The fault fires once and is then gone.
void Faults::raise(const std::string& name, int code, int nth) {
  faults_.push_back(Fault{name, nth < 1 ? 1 : nth, true, code});
  refresh_hooks();
}
// As raise, but the value is handed back by check as a status and not thrown.
void Faults::status(const std::string& name, int status, int nth) {
  faults_.push_back(Fault{name, nth < 1 ? 1 : nth, false, status});
  refresh_hooks();
}
// Sets both flags; check tests the structured one first, so the StructuredException is what gets
// thrown.
void Faults::structured(const std::string& name, unsigned code, int nth) {
  faults_.push_back(Fault{name, nth < 1 ? 1 : nth, true, static_cast<int>(code), true});
  refresh_hooks();
}
// Only one allocation failure can be pending; a second request replaces the first.
void Faults::fail_allocation(int nth) {
  alloc_remaining_ = nth < 1 ? 1 : nth;
  refresh_hooks();
}
void Faults::count_calls(bool on) {
  counting_ = on;
  refresh_hooks();
}
void Faults::clear() {
  faults_.clear();
  alloc_remaining_ = 0;
  counting_ = false;
  allocations_ = 0;
  failed_hook_ = nullptr;
  counts_.clear();
  refresh_hooks();
}
// Counts the call and fires at most one fault. Faults on the same name count down in the order
// added, but those behind the one that fires are not reached in that call. With nth 1 added before
// nth 2, the first fires at call 1 and the second, counted from call 2, at call 3.
std::optional<int> Faults::check(const char* name) {
  if (counting_) ++counts_[name];
  if (faults_.empty()) return std::nullopt;
  for (auto it = faults_.begin(); it != faults_.end(); ++it) {
    if (it->name != name) continue;
    if (--it->remaining > 0) continue;
    // Copied because the entry is erased next. Erasing and refreshing come before the throw, so
    // the fault is gone when the exception is caught.
    Fault f = *it;
    faults_.erase(it);
    refresh_hooks();
    if (f.structured) throw StructuredException(static_cast<unsigned>(f.value));
    if (f.raise) throw Orv::Error::Exception(f.value, std::string("injected fault in ") + name);
    return f.value;
  }
  return std::nullopt;
}
// With 3 set, the first two allocations pass, the third fails, and later ones pass again since the
// counter rests at 0.
bool Faults::allocation_fails() {
  if (counting_) ++allocations_;
  if (alloc_remaining_ <= 0) return false;
  if (--alloc_remaining_ != 0) return false;
  refresh_hooks();
  // Runs after the counter has reached 0, so an allocation made by the hook itself is not refused
  // by the same request.
  if (failed_hook_ != nullptr) failed_hook_();
  return true;
}
Faults& faults() {
  static Faults f;
  return f;
}

void Answers::push_int(const std::string& name, long long v) { answers_.push_back({name, v, 0.0, {}}); }
void Answers::push_real(const std::string& name, double v) { answers_.push_back({name, 0, v, {}}); }
void Answers::push_text(const std::string& name, std::string v) { answers_.push_back({name, 0, 0.0, std::move(v)}); }
// Takes the oldest answer of that name, so answers are used up in the order pushed, apart from
// those for other names.
std::optional<Answers::Answer> Answers::pop(std::string_view name) {
  for (auto it = answers_.begin(); it != answers_.end(); ++it) {
    if (it->name == name) {
      Answer a = *it;
      answers_.erase(it);
      return a;
    }
  }
  return std::nullopt;
}
// The fallback is used only when no answer is left. The kind is not compared: an answer pushed by
// push_real and popped here is used up and gives 0.
long long Answers::pop_int(std::string_view name, long long fallback) {
  auto a = pop(name);
  return a ? a->i : fallback;
}
double Answers::pop_real(std::string_view name, double fallback) {
  auto a = pop(name);
  return a ? a->r : fallback;
}
std::string Answers::pop_text(std::string_view name, std::string fallback) {
  auto a = pop(name);
  return a ? a->s : fallback;
}
void Answers::clear() { answers_.clear(); }
Answers& answers() {
  static Answers a;
  return a;
}

const std::string& system_log() { return sys().system_log; }
void clear_system_log() { sys().system_log.clear(); }
void set_system_log_sink(void (*sink)(const char*)) { sys().log_sink = sink; }
const std::vector<Report>& notes() { return sys().notes; }
const std::vector<ErrorTableEntry>& error_table() { return sys().error_table; }
const std::vector<Report>& internal_errors() { return sys().internal_errors; }
const std::vector<Report>& assertions() { return sys().assertions; }
const std::string& trace_log() { return sys().trace_log; }
void set_debug_flag(const std::string& name, int value) { sys().debug_flags[name] = value; }
void set_ftn_raise_returns(bool on) { sys().ftn_raise_returns = on; }

// The text is stored unchecked; whether it fits a kind shows only in cdUIgetDefault.
void set_default(const std::string& name, const std::string& value) { sys().defaults[name] = value; }
void clear_default(const std::string& name) { sys().defaults.erase(name); }

// Reads name=value lines into a list first and sets them only when the whole file was good, so a
// failed load changes no default. Defaults the file does not name keep their values, and of two
// lines with the same name the later one counts.
bool load_defaults_file(const std::string& path, std::string* error) {
  std::ifstream in(path);
  if (!in) {
    if (error != nullptr) *error = "cannot read customer defaults file " + path;
    return false;
  }
  std::string line;
  int number = 0;
  std::vector<std::pair<std::string, std::string>> read;
  while (std::getline(in, line)) {
    ++number;
    // A UTF-8 byte order mark would otherwise become part of the first name.
    if (number == 1 && line.rfind("\xef\xbb\xbf", 0) == 0) line.erase(0, 3);
    // Removes what getline leaves of a CR LF line end.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    auto first = line.find_first_not_of(" \t");
    // '#' starts a comment only as the first non-blank character; further on it is part of the
    // value.
    if (first == std::string::npos || line[first] == '#') continue;
    // The first '=' divides the line: "a = b = c" gives the name "a" and the value "b = c". An
    // empty value is allowed, an empty name is not.
    auto eq = line.find('=');
    if (eq == std::string::npos) {
      if (error != nullptr) *error = path + ":" + std::to_string(number) + ": expected name=value";
      return false;
    }
    auto trim = [](std::string s) {
      auto b = s.find_first_not_of(" \t");
      auto e = s.find_last_not_of(" \t");
      return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
    };
    std::string name = trim(line.substr(0, eq));
    if (name.empty()) {
      if (error != nullptr) *error = path + ":" + std::to_string(number) + ": empty name";
      return false;
    }
    read.emplace_back(name, trim(line.substr(eq + 1)));
  }
  // A folder opens but cannot be read: nothing of it is taken.
  if (in.bad()) {
    if (error != nullptr) *error = "cannot read customer defaults file " + path;
    return false;
  }
  for (auto& [n, v] : read) set_default(n, v);
  return true;
}

std::size_t live_blocks() {
  return static_cast<std::size_t>(std::count_if(storage().blocks.begin(), storage().blocks.end(),
                                                [](const auto& b) { return !b.second.persistent; }));
}
std::size_t live_persistent_blocks() {
  return static_cast<std::size_t>(std::count_if(storage().blocks.begin(), storage().blocks.end(),
                                                [](const auto& b) { return b.second.persistent; }));
}
// Uses the same condition as SM_free_to_mark, so it tells how many blocks that call would release
// for this mark.
std::size_t live_blocks_since(SM_mark_t mark) {
  return static_cast<std::size_t>(std::count_if(storage().blocks.begin(), storage().blocks.end(), [&](const auto& b) {
    return !b.second.persistent && b.second.seq >= mark;
  }));
}

GlobalBlock::GlobalBlock(std::string name, std::size_t bytes) : name_(std::move(name)), bytes_(bytes, 0) {}
void GlobalBlock::check(std::size_t offset, std::size_t width) const {
  // Written as a subtraction so that offset + width cannot overflow. In a block of 64 bytes an int
  // fits at offset 60, but at 61 only 3 bytes are left.
  if (offset > bytes_.size() || width > bytes_.size() - offset)
    misuse(kStrictUnknownBlock, "block %s: offset %zu out of range", name_.c_str(), offset);
}
// Outside strict mode check returns after logging, so the range is tested again: a bad read gives
// 0 and a bad write changes nothing. memcpy is used because the offset need not be aligned. The
// other getters and setters work the same way.
int GlobalBlock::get_int(std::size_t offset) const {
  int v = 0;
  check(offset, sizeof v);
  if (offset + sizeof v <= bytes_.size()) std::memcpy(&v, bytes_.data() + offset, sizeof v);
  return v;
}
void GlobalBlock::set_int(std::size_t offset, int v) {
  check(offset, sizeof v);
  if (offset + sizeof v <= bytes_.size()) std::memcpy(bytes_.data() + offset, &v, sizeof v);
}
double GlobalBlock::get_real(std::size_t offset) const {
  double v = 0;
  check(offset, sizeof v);
  if (offset + sizeof v <= bytes_.size()) std::memcpy(&v, bytes_.data() + offset, sizeof v);
  return v;
}
void GlobalBlock::set_real(std::size_t offset, double v) {
  check(offset, sizeof v);
  if (offset + sizeof v <= bytes_.size()) std::memcpy(bytes_.data() + offset, &v, sizeof v);
}
tag_t GlobalBlock::get_tag(std::size_t offset) const {
  tag_t v = 0;
  check(offset, sizeof v);
  if (offset + sizeof v <= bytes_.size()) std::memcpy(&v, bytes_.data() + offset, sizeof v);
  return v;
}
void GlobalBlock::set_tag(std::size_t offset, tag_t v) {
  check(offset, sizeof v);
  if (offset + sizeof v <= bytes_.size()) std::memcpy(bytes_.data() + offset, &v, sizeof v);
}
// Sets the contents to zero and keeps the size, so the block stays registered and usable.
void GlobalBlock::clear() { std::fill(bytes_.begin(), bytes_.end(), 0); }

GlobalBlock* block(std::string_view name) {
  auto it = blocks().blocks.find(name);
  if (it == blocks().blocks.end()) {
    // A string_view need not end in a terminator, hence the printed length.
    misuse(kStrictUnknownBlock, "no global block named %.*s", static_cast<int>(name.size()), name.data());
    return nullptr;
  }
  return &it->second;
}

// The first registration fixes the size. A later one of the same name gets the existing block with
// its contents, whatever size it asks for.
GlobalBlock& register_block(const std::string& name, std::size_t bytes) {
  auto it = blocks().blocks.find(name);
  if (it != blocks().blocks.end()) return it->second;
  return blocks().blocks.emplace(name, GlobalBlock(name, bytes)).first->second;
}

// One hook per owner: a second registration replaces the function and keeps the place in the
// order. Uses only fixed storage, and the table is made on first use, so it works from a static
// initialiser.
void register_reset_hook(const char* owner, void (*hook)()) {
  ResetHooks& h = reset_hooks();
  char name[sizeof h.hooks[0].owner];
  // The name is cut to the table's length before the comparison, so a long owner finds its own
  // entry again. Owners alike in their first 63 characters share one entry.
  std::snprintf(name, sizeof name, "%s", owner != nullptr ? owner : "");
  for (std::size_t i = 0; i < h.count; ++i)
    if (std::strcmp(h.hooks[i].owner, name) == 0) {
      h.hooks[i].hook = hook;
      return;
    }
  if (h.count == ResetHooks::kMost) {
    std::fputs("zjhost: more reset hooks than the table of them holds\n", stderr);
    std::abort();
  }
  std::memcpy(h.hooks[h.count].owner, name, sizeof name);
  h.hooks[h.count++].hook = hook;
}

// Brings the process back to its starting state. The order counts: logs, switches and faults go
// first, so hooks run non-strict and without injected faults, and the blocks go last, so a hook
// can still read or free storage its family holds.
void reset_all() {
  auto& s = sys();
  s.system_log.clear();
  s.trace_log.clear();
  s.notes.clear();
  s.internal_errors.clear();
  s.assertions.clear();
  s.error_table.clear();
  s.debug_flags.clear();
  s.defaults.clear();
  s.strict = false;
  s.ftn_raise_returns = false;
  journal().clear();
  // Journal::clear leaves this switch alone, so it is turned back on separately.
  journal().record_calls(true);
  faults().clear();
  answers().clear();
  MACH__checking_level = 0;
  revins = 48;
  // Only the contents go; registrations are made once at load and would not be repeated.
  for (auto& [name, b] : blocks().blocks) b.clear();
  // The count is read anew at each step, so a hook registered by another hook is run as well.
  for (std::size_t i = 0; i < reset_hooks().count; ++i) reset_hooks().hooks[i].hook();
  // Blocks still handed out belong to the test that took them; persistent blocks
  // (process-wide tables of the plug-in) stay.
  auto& taken = storage().blocks;
  for (auto it = taken.begin(); it != taken.end();) {
    if (it->second.persistent) {
      ++it;
    } else {
      std::free(it->first);
      it = taken.erase(it);
    }
  }
}

}  // namespace zjhost

namespace {
// The old global blocks the core reads; later families register their own.
struct RegisterCoreBlocks {
  // Runs during static initialisation. The block table is made on first use, so it does not matter
  // which initialiser comes first.
  RegisterCoreBlocks() {
    zjhost::register_block("acom", 8192);
    zjhost::register_block("pfcom", 64);
    zjhost::register_block("cvp1", 160 * sizeof(int));
    zjhost::register_block("patern", 1024);
    zjhost::register_block("tolcom", zjhost::kTolcomBytes);
    zjhost::register_block("trnsf", zjhost::kTrnsfBytes);
  }
} register_core_blocks;
}  // namespace

// ---------------------------------------------------------------------------
// Part merge: legacy routines, tolerances, message translation, blocks
// ---------------------------------------------------------------------------
namespace {
// The initial values are also the reset values, since the reset hook assigns a new object.
struct MergeSystem {
  int merge_mode = 0;
  int interaction_mode = 1;
};
MergeSystem& merge_system() {
  static MergeSystem* m = new MergeSystem;
  return *m;
}
[[maybe_unused]] const bool kMergeSystemRegistered =
    (zjhost::register_reset_hook("system merge", [] { merge_system() = MergeSystem{}; }), true);
}  // namespace

int zjhost::merge_mode() { return merge_system().merge_mode; }

// A null mode is journaled and leaves the stored mode as it was; zjhost::merge_mode reads it back.
void s8006(const int* mode) {
  if (zjhost::enter_j("s8006", mode)) return;
  if (mode != nullptr) merge_system().merge_mode = *mode;
}
// This routine and the three after it only journal their call; they change no state.
void s8007(const tag_t* entity) { zjhost::enter_j("s8007", entity); }
void f2600(const double* unit_factor) { zjhost::enter_j("f2600", unit_factor); }
void f7999() { zjhost::enter_j("f7999"); }
void tolr27() { zjhost::enter_j("tolr27"); }

// ---------------------------------------------------------------------------
// Status texts, translations and host text values
// ---------------------------------------------------------------------------
double EQ_ask_length_tolerance() {
  if (zjhost::enter("EQ_ask_length_tolerance")) return 0.0;
  // A pushed answer is used first, one per call; without one the tolerance is 0.0001.
  return zjhost::answers().pop_real("EQ_ask_length_tolerance", 0.0001);
}
// Reads the mode that cu0008 stores, which is 1 after a reset.
void cu0007(int* mode) {
  if (zjhost::enter("cu0007")) return;
  if (mode != nullptr) *mode = merge_system().interaction_mode;
}
void cu0008(const int* mode) {
  if (zjhost::enter_j("cu0008", mode)) return;
  if (mode != nullptr) merge_system().interaction_mode = *mode;
}
void wf243(int* position) {
  if (zjhost::enter("wf243")) return;
  if (position != nullptr) *position = 1;
}
void wf215(int* count) {
  if (zjhost::enter("wf215")) return;
  if (count == nullptr) return;
  zjhost::GlobalBlock* b = zjhost::block("patern");
  *count = b == nullptr ? 0 : b->get_int(zjhost::kPaternCountOffset);
}

// Gives -1, 0 or 1. A null sorts before every text, even an empty one, and two nulls are equal. A
// text that is the start of the other is the smaller: "ab" against "ABC" compares the terminator
// with 'c' and gives -1.
int STR_compare_i(const char* a, const char* b) {
  if (auto st = zjhost::enter("STR_compare_i", a, b)) return *st;
  if (a == nullptr || b == nullptr) return (a == nullptr ? 0 : 1) - (b == nullptr ? 0 : 1);
  for (;; ++a, ++b) {
    // tolower is undefined for negative values, which a plain char above 127 may have.
    int x = std::tolower(static_cast<unsigned char>(*a));
    int y = std::tolower(static_cast<unsigned char>(*b));
    if (x != y) return x < y ? -1 : 1;
    if (x == 0) return 0;
  }
}

char* STR_copy_lc(const char* text) {
  if (auto st = zjhost::enter("STR_copy_lc", text)) return nullptr;
  if (text == nullptr) return nullptr;
  char* copy = SM_string_copy(text);
  for (char* c = copy; *c != '\0'; ++c) *c = static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
  return copy;
}

// Converts byte by byte with toupper into a new block that the caller frees; UString::to_upper is
// the form that understands UTF-8.
char* STR_copy_uc(const char* text) {
  if (auto st = zjhost::enter("STR_copy_uc", text)) return nullptr;
  if (text == nullptr) return nullptr;
  char* copy = SM_string_copy(text);
  // SM_string_copy has its own enter call and allocation, so either can make the copy null.
  if (copy == nullptr) return nullptr;
  for (char* c = copy; *c != '\0'; ++c) *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
  return copy;
}

// Works in place and removes spaces only; tabs and line ends stay. A text of spaces alone becomes
// empty.
void ZJ_STRING_remove_end_blanks(char* text) {
  if (zjhost::enter("ZJ_STRING_remove_end_blanks", text)) return;
  if (text == nullptr) return;
  std::size_t n = std::strlen(text);
  while (n > 0 && text[n - 1] == ' ') text[--n] = '\0';
}

// Walks the format itself because the C library does not know %U and %T. Each directive takes one
// argument of the type its letter names, so format and arguments must agree exactly. Ordinary
// directives are passed on one at a time to snprintf with their flags, width and precision.
std::string zjhost::vformat_host(const char* format, va_list ap) {
  std::string out;
  if (format == nullptr) return out;
  for (const char* p = format; *p != '\0'; ++p) {
    if (*p != '%') {
      out += *p;
      continue;
    }
    const char* start = p++;
    if (*p == '%') {
      out += '%';
      continue;
    }
    while (*p != '\0' && std::strchr("-+ #0123456789.", *p) != nullptr) ++p;
    // The format ended inside a directive; the unfinished part is left out.
    if (*p == '\0') break;
    std::string spec(start, static_cast<std::size_t>(p - start + 1));
    char buf[512];
    switch (*p) {
      case 'U': {
        // A null string adds nothing. Flags and width have no effect on %U and %T.
        const UString* u = va_arg(ap, const UString*);
        if (u != nullptr) out += u->utf8();
        continue;
      }
      case 'T': {
        TEXT_t t = va_arg(ap, TEXT_t);
        out += TEXT_ask_chars(t);
        continue;
      }
      case 's': {
        const char* text = va_arg(ap, const char*);
        // A plain %s is added directly, so its length is not bound by buf and a null shows as
        // "(null)".
        if (spec == "%s") {
          out += text != nullptr ? text : "(null)";
          continue;
        }
        std::snprintf(buf, sizeof buf, spec.c_str(), text);
        break;
      }
      case 'c': case 'd': case 'i': std::snprintf(buf, sizeof buf, spec.c_str(), va_arg(ap, int)); break;
      case 'u': case 'x': std::snprintf(buf, sizeof buf, spec.c_str(), va_arg(ap, unsigned)); break;
      case 'f': case 'e': case 'g': std::snprintf(buf, sizeof buf, spec.c_str(), va_arg(ap, double)); break;
      // Length modifiers and '*' land here too: "%ld" stops at 'l'. The type of the argument is
      // then unknown and the rest of the list cannot be read, so the text so far is returned.
      default:
        zjhost::misuse(zjhost::kStrictBadArgument, "host format: directive %s", spec.c_str());
        return out;
    }
    out += buf;
  }
  return out;
}

UString UString::format(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  std::string out = zjhost::vformat_host(format, ap);
  va_end(ap);
  return UString(out);
}

namespace {

// The upper-case form of a code point (itself when it has no single one).
char32_t upper_of(char32_t c) {
  if (c >= U'a' && c <= U'z') return c - 0x20;
  if (c < 0x80) return c;
  // 0xF7 is the division sign; subtracting 0x20 would turn it into the multiplication sign.
  if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 0x20;
  // The capital of this letter lies outside Latin-1.
  if (c == 0xFF) return 0x178;
  // Here capitals are even and small letters odd, so clearing the lowest bit gives the capital:
  // 0x101 becomes 0x100. In the next range capitals are odd, so 0x13A becomes 0x139.
  if (c >= 0x100 && c <= 0x137 && c != 0x131) return c & ~char32_t{1};
  if (c >= 0x139 && c <= 0x148) return (c & 1) == 0 ? c - 1 : c;
  if (c >= 0x14A && c <= 0x177) return c & ~char32_t{1};
  if (c == 0x17A || c == 0x17C || c == 0x17E) return c - 1;
  // 0x3C2, the final sigma, has no letter 0x20 below it and stays as it is.
  if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return c - 0x20;
  if (c >= 0x430 && c <= 0x44F) return c - 0x20;
  if (c >= 0x450 && c <= 0x45F) return c - 0x50;
  return c;
}

// Decodes one UTF-8 sequence at `i`; its length, 0 when the bytes begin none.
std::size_t decode_utf8(const std::string& s, std::size_t i, char32_t* c) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char lead = b(i);
  // The length is read from the leading bits of the first byte. A continuation byte matches none
  // of the patterns and gives 0.
  std::size_t n = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
  if (n == 0 || i + n > s.size()) return 0;
  // The mask keeps the payload bits of the first byte. For C3 A9, n is 2, 0xC3 & 0x1F is 3, and (3
  // << 6) | 0x29 gives 0xE9.
  char32_t v = n == 1 ? lead : lead & (0x7F >> n);
  for (std::size_t k = 1; k < n; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return 0;
    v = (v << 6) | (b(i + k) & 0x3F);
  }
  static const char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  // Refuses overlong forms, such as C0 80 for 0, as well as surrogates and values past the end of
  // Unicode. c is written only after this.
  if (v < kMin[n] || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0;
  *c = v;
  return n;
}

// Expects a valid code point and checks nothing; to_upper passes only values derived from decoded
// ones.
void encode_utf8(char32_t c, std::string* out) {
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (c >> 6)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (c >> 12)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (c >> 18)));
    out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace

UString UString::to_upper() const {
  std::string out;
  out.reserve(utf8_.size());
  for (std::size_t i = 0; i < utf8_.size();) {
    char32_t c = 0;
    std::size_t n = decode_utf8(utf8_, i, &c);
    if (n == 0) {
      // A byte that begins no valid sequence is copied unchanged and decoding resumes at the next
      // byte, so damaged text is not lost.
      out.push_back(utf8_[i]);
      ++i;
      continue;
    }
    encode_utf8(upper_of(c), &out);
    i += n;
  }
  return UString(std::move(out));
}

// Returns the string itself so that calls can be chained; tail is left unchanged unless it is the
// same object.
UString& UString::append(const UString& tail) {
  utf8_ += tail.utf8_;
  return *this;
}
