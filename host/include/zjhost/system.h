// System services of the host: errors and their texts, the system log, notes,
// internal errors, debug flags, environment, customer defaults, storage,
// old global blocks, the old bit and move routines, and the call journal
// with fault injection that every host service goes through.
#pragma once
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zjhost/types.h"

// ---------------------------------------------------------------------------
// Host error exceptions
// ---------------------------------------------------------------------------
namespace Orv::Error {

class ZJHOST_API Exception : public std::exception {
 public:
  explicit Exception(int code, std::string text = {});
  ~Exception() override;
  Exception(const Exception&) = default;
  Exception& operator=(const Exception&) = default;

  int askCode() const noexcept { return code_; }
  const std::string& askText() const noexcept { return text_; }
  const char* what() const noexcept override;

  // Adds a source file and line to the exception's list of places it passed.
  void AddFileAndLine(const char* file, int line);
  const std::vector<std::pair<std::string, int>>& Locations() const noexcept { return locations_; }

  // Throws this same exception again (with the places added so far).
  [[noreturn]] void reThrow() const;
  // Reports the exception without throwing it: an entry of the host's error table
  // (severity 0) holding its code and text, then each place it passed as "file:line".
  void Report() const noexcept;

 private:
  int code_;
  std::string text_;
  std::string what_;
  std::vector<std::pair<std::string, int>> locations_;
};

// The code a foreign (non-host) exception receives when it is converted.
constexpr int kSevereConvertCode = 9990100;

class ZJHOST_API Severe {
 public:
  // Turns any exception into a host exception: a host exception comes back as
  // it is, anything else becomes code kSevereConvertCode with its what() text.
  static Exception Convert(std::exception_ptr foreign);
};

}  // namespace Orv::Error

namespace Orv::System {

// An environment variable of the process, read when asked.
class ZJHOST_API EnvironmentVariable {
 public:
  explicit EnvironmentVariable(const char* name);
  // Whether the variable is set (to anything, the empty value included).
  bool IsSet() const;

 private:
  std::string name_;
};

}  // namespace Orv::System

// ---------------------------------------------------------------------------
// Errors, notes and the system log
// ---------------------------------------------------------------------------
// Throws a host exception with the code and formatted text, stamped with file and line.
[[noreturn]] ZJHOST_API void ERROR_raise(const char* file, int line, int code, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// Old-routine form: throws the code (severity recorded); see zjhost::set_ftn_raise_returns.
ZJHOST_API void error_ftn_raise(int* code, int* severity);
// Records an internal error, writes "INTERNAL ERROR <file>:<line>: <text>" and a
// newline to the system log, and returns to the caller.
ZJHOST_API void ERROR_internal(const char* file, int line, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// Records a note and writes "NOTE <file>:<line>: <text>" and a newline to the system log.
ZJHOST_API void ERROR_note(const char* file, int line, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// Reports an error to the host's error table: a severity and its messages.
ZJHOST_API void TSERR_report_error(int severity, int count, const char* const* messages);
// Appends exactly the formatted text to the system log.
ZJHOST_API void ERROR_lprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Records a failed assertion; raises in strict mode.
ZJHOST_API void ERROR_assertion_failed(const char* file, int line, const char* expression);

// Cuts trailing blanks off a terminated text in place.
ZJHOST_API void ZJ_STRING_remove_end_blanks(char* text);
// Compares two texts without regard to (ASCII) case: 0 when equal, else the sign of
// the first difference; a null text sorts before any other.
ZJHOST_API int STR_compare_i(const char* a, const char* b);
// A lower-case (ASCII) copy of a text from the storage manager (SM_free); null for null.
ZJHOST_API char* STR_copy_lc(const char* text);
// An upper-case (ASCII) copy of a text from the storage manager (SM_free); null for null.
ZJHOST_API char* STR_copy_uc(const char* text);

// A host text value (UTF-8).
class ZJHOST_API UString {
 public:
  UString() = default;
  explicit UString(std::string utf8) : utf8_(std::move(utf8)) {}
  const std::string& utf8() const { return utf8_; }
  // Formats like printf, where "%U" takes a `const UString*` and "%T" a host text
  // (TEXT_t). Supported directives: %U, %T, %s, %c, %d, %i, %u, %x, %f, %e, %g (with
  // flags, width and precision), %%.
  static UString format(const char* format, ...);
  // The text in upper case, character by character (multibyte characters included:
  // Latin, Greek and Cyrillic letters with a single upper-case form); bytes that
  // begin no valid sequence are kept.
  UString to_upper() const;
  // Appends another text.
  UString& append(const UString& tail);
  bool operator==(const UString& o) const { return utf8_ == o.utf8_; }
  bool operator!=(const UString& o) const { return utf8_ != o.utf8_; }

 private:
  std::string utf8_;
};

// A name handed to a factory for the time of one call.
class ZJHOST_API TemporaryNameString {
 public:
  explicit TemporaryNameString(const UString& name) : name_(name.utf8()) {}
  const std::string& str() const { return name_; }
  // Writes the name, cut to size - 1 bytes at a character boundary, into a buffer of
  // `size` bytes (terminated).
  static void Write(const std::string& name, char* buffer, int size);

 private:
  std::string name_;
};

// Debug flags switched by name; trace printers write to the trace log.
ZJHOST_API int RDEBUG_ask_flag(const char* name);
ZJHOST_API void RDEBUG_print_message(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Routine tracing into the trace log: whether a routine of a source file is traced
// (1 unless a test queues 0 under "DEBUG_routine"); its entry, a note's place and its
// return, each on a line of its own, indented by the current indentation, which a
// caller moves (RDEBUG_ask_indent / RDEBUG_set_indent).
ZJHOST_API int DEBUG_routine(const char* file, const char* routine);
ZJHOST_API void RDEBUG_print_enter(const char* routine);
ZJHOST_API void RDEBUG_print_note(const char* routine, int line);
ZJHOST_API void RDEBUG_print_returning(const char* routine, const char* message);
ZJHOST_API int RDEBUG_ask_indent();
ZJHOST_API void RDEBUG_set_indent(int indent);

// The host's checking level: above 0, class checks and assertions run.
extern ZJHOST_API int MACH__checking_level;
// The class of a double: 1 normal, 2 zero, 3 subnormal, 4 infinite, 5 not a number.
ZJHOST_API int MACH_classify_double(double value);

// ---------------------------------------------------------------------------
// Environment and customer defaults
// ---------------------------------------------------------------------------
// The value of an environment variable, or null when it is not set (empty is distinct).
ZJHOST_API const char* ENV_translate_variable(const char* name);
// Reads a number from the whole text (no other characters, surrounding blanks
// allowed) that lies within [min, max]: 0 and the value, else non-zero (value untouched).
ZJHOST_API int GENPOS_get_double_from_string(const char* text, double min, double max, double* value);

// Kinds of customer default value, with what `out` points to:
//   0 an int;  1 a distance, a double, for the unit system of `index` (1 metric,
//   2 inch);  2 an int;  3 a logical, an int 0 or 1;  8 a real, a double;
//   10 a colour number, an int.
// Every kind but 1 takes index 0.
enum : int {
  CD_KIND_INT0 = 0,
  CD_KIND_DISTANCE = 1,
  CD_KIND_INT = 2,
  CD_KIND_LOGICAL = 3,
  CD_KIND_REAL = 8,
  CD_KIND_COLOUR = 10,
};
enum : int { CD_INDEX_METRIC = 1, CD_INDEX_INCH = 2 };
// Reads a customer default into `out`. Returns 1 when found, else 0 (`out` untouched).
// An unknown kind, or an index the kind does not take, is a misuse: nothing is written.
ZJHOST_API int cdUIgetDefault(const char* name, int kind, int index, void* out);

// ---------------------------------------------------------------------------
// Storage manager
// ---------------------------------------------------------------------------
using SM_mark_t = std::uint64_t;
ZJHOST_API void* SM_alloc(std::size_t size);
ZJHOST_API void* SM_alloc_persistent(std::size_t size);
ZJHOST_API void* SM_realloc(void* pointer, std::size_t size);
// Grows persistent storage (a null pointer takes a new persistent block).
ZJHOST_API void* SM_realloc_persistent(void* pointer, std::size_t size);
ZJHOST_API void SM_free(void* pointer);
ZJHOST_API SM_mark_t SM_set_mark();
// The host's error for storage that could not be had.
constexpr int SM_ERROR_NO_MEMORY = 830002;
// Growable arrays of the host's array utility: elements of one size in a block from
// SM_alloc that grows by a fixed number of elements at a time; the caller frees
// `data` with SM_free.
struct ARRAY_area_s {
  void* data = nullptr;
  int count = 0;      // elements in use
  int allocated = 0;  // elements the block holds
};
// Sets the number of elements in use (new ones zeroed), growing the block to the next
// multiple of `growth` elements when it is too small: 0 when done, SM_ERROR_NO_MEMORY
// (the area unchanged) when the storage could not be had.
ZJHOST_API int ARRAY_chg_siz_area(ARRAY_area_s* area, int count, int element_size, int growth);
// Private memory pools of the CAM libraries: created with a label and an alignment,
// deleted whole (null is ignored).
ZJHOST_API void* CMEM_private_create_pool(const char* label, int alignment);
ZJHOST_API void CMEM_private_delete_pool(void* pool);
// Storage in a pool: `count` elements of `size` bytes, zeroed, living until the pool is
// deleted; null when the pool is null or the storage fails.
ZJHOST_API void* CMEM_private_alloc_in_pool(void* pool, int count, int size);
// Single zeroed blocks outside pools, deleted one by one (null is ignored).
ZJHOST_API void* CMEM_private_alloc_persistent(int count, int size);
ZJHOST_API void CMEM_private_delete_object(void* block);
// Doubly linked lists of pointers kept in a pool: a head and a tail node, each node
// pointing to its element. The list and its nodes go with the pool.
struct RING_node_s {
  RING_node_s* next;
  RING_node_s* prev;
  void* element;
};
struct RING_list_s {
  int kind;
  void* pool;
  RING_node_s* head;
  RING_node_s* tail;
  int count;
};
// A new empty list of the kind in the pool; null when the pool is null or storage fails.
ZJHOST_API RING_list_s* RING_create_in_pool_private(int kind, void* pool);
// Inserts a node for `element` after `node` (null: at the head); the new node, or null
// when storage fails.
ZJHOST_API RING_node_s* RING_insert_after(RING_list_s* list, RING_node_s* node, void* element);
ZJHOST_API void SM_free_to_mark(SM_mark_t mark);
// Strings taken from the storage manager (freed with SM_free); null when storage fails.
ZJHOST_API char* SM_string_copy(const char* text);
ZJHOST_API char* SM_string_append(char* text, const char* more);  // reallocates `text`
ZJHOST_API char* SM_sprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// ---------------------------------------------------------------------------
// Old global blocks and routines
// ---------------------------------------------------------------------------
// The part revision the old routines treat as current.
extern ZJHOST_API int revins;

ZJHOST_API void movi(const int* from, int* to, const int* count);
ZJHOST_API void movf(const double* from, double* to, const int* count);
ZJHOST_API void movch(const char* from, char* to, const int* count);
// Bit routines over an array of words: bits are numbered from 0, bit b being bit
// b % 32 (value 1 << (b % 32)) of word b / 32. A field of `width` (1..32) bits
// from `first_bit` holds its value's low bit at `first_bit` and may cross words.
ZJHOST_API void mbtst(int* words, const int* bit);
ZJHOST_API void mbtcl(int* words, const int* bit);
ZJHOST_API int mbtts(const int* words, const int* bit);
ZJHOST_API void mbtin(int* words, const int* first_bit, const int* width, const int* value);
ZJHOST_API int mbtex(const int* words, const int* first_bit, const int* width);

// ---------------------------------------------------------------------------
// Stand-in machinery (namespace zjhost): journal, faults, strict mode, blocks
// ---------------------------------------------------------------------------
namespace zjhost {

// Codes of misuse errors raised in strict mode.
enum StrictCode : int {
  kStrictWrongKind = 9990001,      // an element read as another kind than stored
  kStrictNoRecord = 9990002,       // a record or element past the end
  kStrictUnknownCode = 9990003,    // a record code the table does not know
  kStrictUnknownPointer = 9990004, // SM_free of a pointer the storage manager did not hand out
  kStrictUnknownTag = 9990005,     // a tag that names no object
  kStrictDeletedCursor = 9990006,  // a cycle continued from an entity deleted meanwhile
  kStrictNotLogged = 9990007,      // a member write without a preceding OM__log
  kStrictAssertion = 9990008,      // ERROR_assertion_failed
  kStrictWrongClass = 9990009,     // an object used as a class it is not
  kStrictBadArgument = 9990010,    // a null or out-of-range argument
  kStrictUnknownBlock = 9990011,   // a global block or offset that does not exist
};

ZJHOST_API bool strict();
ZJHOST_API void set_strict(bool on);
// Reports a misuse: throws Orv::Error::Exception(code) in strict mode; otherwise
// writes a line to the system log and returns so the caller can tolerate it.
ZJHOST_API void misuse(int code, const char* format, ...) __attribute__((format(printf, 2, 3)));

// One recorded host call: the function name exactly as the host names it, and
// its arguments formatted as text.
struct ZJHOST_API Call {
  std::string name;
  std::vector<std::string> args;
  std::string line() const;  // "name(arg, arg)"
};

// Argument formatting of journal lines: ints and tags decimal, doubles %.17g,
// bools true/false, strings double-quoted (null as null), pointers to numbers as
// "&" followed by the pointee, other pointers as "ptr" or "null".
ZJHOST_API std::string fmt_arg(int v);
ZJHOST_API std::string fmt_arg(unsigned v);
ZJHOST_API std::string fmt_arg(long v);
ZJHOST_API std::string fmt_arg(unsigned long v);
ZJHOST_API std::string fmt_arg(long long v);
ZJHOST_API std::string fmt_arg(unsigned long long v);
ZJHOST_API std::string fmt_arg(double v);
ZJHOST_API std::string fmt_arg(bool v);
ZJHOST_API std::string fmt_arg(const char* v);
ZJHOST_API std::string fmt_arg(const std::string& v);
ZJHOST_API std::string fmt_arg(const int* v);
ZJHOST_API std::string fmt_arg(const unsigned* v);
ZJHOST_API std::string fmt_arg(const double* v);
ZJHOST_API std::string fmt_arg(const void* v);
inline std::string fmt_arg(char* v) { return fmt_arg(static_cast<const char*>(v)); }
inline std::string fmt_arg(int* v) { return fmt_arg(static_cast<const int*>(v)); }
inline std::string fmt_arg(unsigned* v) { return fmt_arg(static_cast<const unsigned*>(v)); }
inline std::string fmt_arg(double* v) { return fmt_arg(static_cast<const double*>(v)); }
inline std::string fmt_arg(void* v) { return fmt_arg(static_cast<const void*>(v)); }
inline std::string fmt_arg(std::string_view v) { return fmt_arg(std::string(v)); }

class ZJHOST_API Journal {
 public:
  void add(std::string name, std::vector<std::string> args);
  const std::vector<Call>& calls() const { return calls_; }
  std::vector<std::string> lines() const;                    // every call, "name(args)"
  std::vector<Call> calls_of(std::string_view name) const;
  std::size_t count(std::string_view name) const;
  // Services that keep real state are journaled only while watched.
  void watch(const std::string& name);
  void watch_all(bool on);
  bool watched(std::string_view name) const;
  bool watching() const { return watch_all_ || !watched_.empty(); }
  void clear();
  // Recorded services write their calls while this is on, the default (reset_all
  // turns it back on; clear leaves it). A benchmark turns it off to time the
  // conversion alone: the host keeps no such record. Watched services are
  // journaled either way.
  void record_calls(bool on) { recording_ = on; }
  bool recording() const { return recording_; }

 private:
  std::vector<Call> calls_;
  std::vector<std::string> watched_;
  bool watch_all_ = false;
  bool recording_ = true;
};
ZJHOST_API Journal& journal();

// Faults a test injects into the n-th call (counted from 1 after injection) of a service.
class ZJHOST_API Faults {
 public:
  // The n-th call of `name` throws Orv::Error::Exception(code).
  void raise(const std::string& name, int code, int nth = 1);
  // The n-th call of `name` returns `status` without doing its work.
  void status(const std::string& name, int status, int nth = 1);
  // The n-th call of `name` raises a structured exception (zjhost::StructuredException)
  // with `code`.
  void structured(const std::string& name, unsigned code, int nth = 1);
  // The n-th allocation from now fails: a block of the storage manager (SM_alloc,
  // SM_alloc_persistent, SM_realloc, SM_realloc_persistent and the texts it copies), an
  // object's storage (CppMemory), pool storage (CMEM_private_alloc_in_pool and
  // CMEM_private_alloc_persistent, one each; a ring or ring node), and the evaluators'
  // own blocks (evallo, a banded matrix, a spline's defining data).
  void fail_allocation(int nth = 1);
  void clear();
  // Counts the calls of every service and the allocations from now on, so that a test
  // can list the services a run makes and fail each of its allocations in turn (clear()
  // stops it and forgets the counts).
  void count_calls(bool on);
  const std::map<std::string, int, std::less<>>& call_counts() const { return counts_; }
  int allocation_count() const { return allocations_; }
  // Called where the allocation that fail_allocation names fails (a test prints the
  // place with it); clear() forgets it.
  void on_failed_allocation(void (*hook)()) { failed_hook_ = hook; }

  // Used by services: counts the call; throws or returns an injected status.
  std::optional<int> check(const char* name);
  // Used at every allocation listed at fail_allocation: counts it and says whether it fails.
  bool allocation_fails();
  bool armed() const { return !faults_.empty() || counting_ || alloc_remaining_ > 0; }

 private:
  struct Fault { std::string name; int remaining; bool raise; int value; bool structured = false; };
  std::vector<Fault> faults_;
  int alloc_remaining_ = 0;
  bool counting_ = false;
  int allocations_ = 0;
  void (*failed_hook_)() = nullptr;
  std::map<std::string, int, std::less<>> counts_;
};
ZJHOST_API Faults& faults();

// Answers a test queues for services whose result the stand-in cannot know.
class ZJHOST_API Answers {
 public:
  void push_int(const std::string& name, long long v);
  void push_real(const std::string& name, double v);
  void push_text(const std::string& name, std::string v);
  long long pop_int(std::string_view name, long long fallback);
  double pop_real(std::string_view name, double fallback);
  std::string pop_text(std::string_view name, std::string fallback);
  void clear();

 private:
  struct Answer { std::string name; long long i; double r; std::string s; };
  std::vector<Answer> answers_;
  std::optional<Answer> pop(std::string_view name);
};
ZJHOST_API Answers& answers();

// Entry of every host service. `enter` (state-keeping services) counts the call,
// applies faults and journals only when the service is watched; `enter_j` (recorded
// services) journals while the journal records calls. Both return an injected status, if any.
// Nonzero while a test watches any service or has a fault armed; the stand-in
// keeps it up to date, so a call nobody watches costs one branch.
extern ZJHOST_API int hooks_armed;
template <class... A>
__attribute__((noinline, cold)) std::optional<int> enter_watched(const char* name, const A&... args) {
  if (journal().watched(name)) journal().add(name, {fmt_arg(args)...});
  return faults().check(name);
}
template <class... A>
inline std::optional<int> enter(const char* name, const A&... args) {
  if (__builtin_expect(hooks_armed == 0, 1)) return std::nullopt;
  return enter_watched(name, args...);
}
template <class... A>
std::optional<int> enter_j(const char* name, const A&... args) {
  if (__builtin_expect(journal().recording(), 1)) journal().add(name, {fmt_arg(args)...});
  if (__builtin_expect(hooks_armed == 0, 1)) return std::nullopt;
  return faults().check(name);
}

// Entry of a service that gives something back (closes a file, frees storage,
// releases a stream): an error injected into it is raised only after the service
// has done its work, as a close that fails still gives the file up. An injected
// status skips the work, as for other services.
template <class Enter, class Body>
void releasing_after(Enter&& entry, Body&& body) {
  std::exception_ptr error;
  std::optional<int> status;
  try {
    status = entry();
  } catch (...) {
    error = std::current_exception();
  }
  if (!status) body();
  if (error) std::rethrow_exception(error);
}
template <class Body, class... A>
void releasing(const char* name, Body&& body, const A&... args) {
  releasing_after([&] { return enter(name, args...); }, body);
}
// The same for a service the journal records on every call (enter_j).
template <class Body, class... A>
void releasing_j(const char* name, Body&& body, const A&... args) {
  releasing_after([&] { return enter_j(name, args...); }, body);
}

// System log, notes, internal errors, assertions and traces as recorded.
struct ZJHOST_API Report {
  std::string file;
  int line;
  std::string text;
};
ZJHOST_API const std::string& system_log();
ZJHOST_API void clear_system_log();
// Where the system log also goes as it is written (varnel-convert writes it live); null stops.
ZJHOST_API void set_system_log_sink(void (*sink)(const char* text));
ZJHOST_API const std::vector<Report>& notes();
// The host's error table, one entry per TSERR_report_error.
struct ZJHOST_API ErrorTableEntry {
  int severity;
  std::vector<std::string> messages;
};
ZJHOST_API const std::vector<ErrorTableEntry>& error_table();
ZJHOST_API const std::vector<Report>& internal_errors();
ZJHOST_API const std::vector<Report>& assertions();
ZJHOST_API const std::string& trace_log();
ZJHOST_API void set_debug_flag(const std::string& name, int value);
// When set, error_ftn_raise records and returns instead of throwing.
ZJHOST_API void set_ftn_raise_returns(bool on);

// Customer defaults held by the stand-in (tests and the defaults file set them).
ZJHOST_API void set_default(const std::string& name, const std::string& value);
ZJHOST_API void clear_default(const std::string& name);
// Reads "name=value" lines; blank lines and lines starting with '#' are skipped.
// Returns false with a message when the file cannot be read or a line has no '='.
ZJHOST_API bool load_defaults_file(const std::string& path, std::string* error);

// The host formats of UString::format and TEXT_format_string.
ZJHOST_API std::string vformat_host(const char* format, va_list ap);

// Private memory pools of the CAM libraries that are live.
ZJHOST_API int cmem_live_pools();
// Persistent blocks of the CAM libraries not yet deleted.
ZJHOST_API int cmem_live_objects();

// Storage accounting.
ZJHOST_API std::size_t live_blocks();                       // blocks not yet freed (persistent ones excluded)
ZJHOST_API std::size_t live_blocks_since(SM_mark_t mark);


// Old global blocks: byte blocks named as the host names them, addressed by byte offset.
class ZJHOST_API GlobalBlock {
 public:
  GlobalBlock(std::string name, std::size_t bytes);
  const std::string& name() const { return name_; }
  std::size_t size() const { return bytes_.size(); }
  unsigned char* data() { return bytes_.data(); }
  const unsigned char* data() const { return bytes_.data(); }
  int get_int(std::size_t offset) const;
  void set_int(std::size_t offset, int v);
  double get_real(std::size_t offset) const;
  void set_real(std::size_t offset, double v);
  tag_t get_tag(std::size_t offset) const;
  void set_tag(std::size_t offset, tag_t v);
  void clear();

 private:
  void check(std::size_t offset, std::size_t width) const;
  std::string name_;
  std::vector<unsigned char> bytes_;
};
// The block of that name; a block not yet registered is a misuse (null when tolerated).
ZJHOST_API GlobalBlock* block(std::string_view name);
// Registers a block of the given size (later families register their own blocks).
ZJHOST_API GlobalBlock& register_block(const std::string& name, std::size_t bytes);

// Resets of process-wide state. Each family of the stand-in registers its own,
// and the library registers its once-per-process caches (test builds reset them all).
ZJHOST_API void register_reset_hook(const char* owner, void (*hook)());
ZJHOST_API void reset_all();

}  // namespace zjhost

// ---------------------------------------------------------------------------
// Part merge: legacy routines, tolerances, message translation, blocks
// ---------------------------------------------------------------------------
// The host's merge mode: 1 a merge is under way, 2 after the solid fix-up, 5 ended.
// The stand-in keeps the last mode (zjhost::merge_mode()).
ZJHOST_API void s8006(const int* mode);
ZJHOST_API void s8007(const tag_t* entity);
ZJHOST_API void f2600(const double* unit_factor);
ZJHOST_API void f7999();
ZJHOST_API void tolr27();
ZJHOST_API double EQ_ask_length_tolerance();
// Host interaction mode (cu0007 reads it, cu0008 sets it); starts at 1.
ZJHOST_API void cu0007(int* mode);
ZJHOST_API void cu0008(const int* mode);
// The pattern list in the block patern: its first position (1) and its number of
// entries (int at byte 0; entry tags at bytes 4, 8, ...; byte 972 is the pattern flag).
ZJHOST_API void wf243(int* position);
ZJHOST_API void wf215(int* count);

namespace zjhost {
// Byte size of the tolerance block tolcom; int position k (1-based) is byte 4*(k-1).
constexpr std::size_t kTolcomBytes = 2008;
inline constexpr std::size_t tolcom_int(int k) { return static_cast<std::size_t>(4 * (k - 1)); }
// The transform block trnsf: the legacy transform (13 doubles) at byte 384, the
// three ints of the transform call at 576, 580 and 584, the kind at 596, and two
// ints at 600 and 608.
constexpr std::size_t kTrnsfBytes = 1024;
constexpr std::size_t kTrnsfLegacy = 384;
constexpr std::size_t kTrnsfCallInts = 576;
constexpr std::size_t kTrnsfCallInt2 = 580;
constexpr std::size_t kTrnsfCallInt3 = 584;
constexpr std::size_t kTrnsfKind = 596;
constexpr std::size_t kTrnsfClear1 = 600;
constexpr std::size_t kTrnsfClear2 = 608;
ZJHOST_API int merge_mode();
// Byte offsets in the block patern of the pattern list.
constexpr std::size_t kPaternCountOffset = 0;
constexpr std::size_t kPaternFirstEntryOffset = 4;
// A recorded service's int answer: journals the call and pops the answer queued
// under its name (or returns an injected status).
template <class... A>
long long recorded_answer(const char* name, long long fallback, const A&... args) {
  if (auto st = enter_j(name, args...)) return *st;
  return answers().pop_int(name, fallback);
}
}  // namespace zjhost

// ---------------------------------------------------------------------------
// Error texts, signal errors, structured exceptions, internal errors raised
// ---------------------------------------------------------------------------
// Code of the host exception an internal error raises (ERROR_raise_internal).
constexpr int ERROR_INTERNAL_RAISED = 9990200;
// Records an internal error like ERROR_internal and raises it as a host exception
// of code ERROR_INTERNAL_RAISED with its text.
[[noreturn]] ZJHOST_API void ERROR_raise_internal(const char* file, int line, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// The text of a host error code (host-owned), null when the host has none.
ZJHOST_API const char* ERROR_decode(int code);
// The number of errors the host caught and counted itself (signal errors).
ZJHOST_API int ERROR_ask_count_of_signal_errors();
// Filter of a structured exception: 1 handles it, 0 lets it pass on (recorded; the
// int answer queued under its name, 1 when none).
ZJHOST_API int ERROR_filter_exception(unsigned code, void* information);
// The host's version text.
ZJHOST_API const char* ENV_ask_version();
// Registers a debug token by name.
ZJHOST_API void RDEBUG_register_token(const char* name);
// Message translation of a text (host-owned result, valid until the next reset).
ZJHOST_API const char* nat110(const char* text);

// ---------------------------------------------------------------------------
// Clock
// ---------------------------------------------------------------------------
struct CLOCK_decoded_time_s {
  int year, month, day, hour, minute, second;
};
// A timer that starts now; `real` selects wall-clock time. Returns its id (>= 1).
ZJHOST_API std::int16_t CLOCK_create_timer(bool real);
// Seconds since the timer started (option 0 elapsed real time), or the real answer a
// test queued under "CLOCK_read_timer".
ZJHOST_API double CLOCK_read_timer(std::int16_t timer, int option);
ZJHOST_API void CLOCK_delete_timer(std::int16_t timer);
ZJHOST_API void CLOCK_local_decoded_time(CLOCK_decoded_time_s* time);
// The date as text into `buffer` (at least 257 characters); format 0 gives
// "14-Dec-2026 13:05".
ZJHOST_API void CLOCK_get_date_string(const CLOCK_decoded_time_s* time, int format, char* buffer);
// The current clock stamp (two ints: the day and the second of it); settable for tests
// (zjhost::cam::set_clock).
ZJHOST_API void clkrc(int stamp[2]);

// ---------------------------------------------------------------------------
// Hash tables (string keys, pointer data)
// ---------------------------------------------------------------------------
struct RT_HASH_table_s;
using RT_HASH_table_t = RT_HASH_table_s*;
enum : int { RT_HASH_KEY_STRING = 1, RT_HASH_DATA_POINTER = 1 };
// A table; `free_data` (or null) frees each entry's data when the table is deleted.
ZJHOST_API RT_HASH_table_t RT_HASH_create_table(int key_kind, int data_kind, void (*free_data)(void*));
// Inserts or replaces (the replaced data is freed); false when the key is null.
ZJHOST_API bool RT_HASH_insert(RT_HASH_table_t table, const char* key, void* data);
// The data of a key, null when none.
ZJHOST_API void* RT_HASH_lookup(RT_HASH_table_t table, const char* key);
ZJHOST_API void RT_HASH_delete_table(RT_HASH_table_t table);
// A table used as a set of texts (the size is a hint): whether a key is in it, and
// adding a key (no data) unless present, saying nothing either way.
ZJHOST_API RT_HASH_table_t RT_HASH_create_table(int size);
ZJHOST_API logical RT_HASH_find_key(RT_HASH_table_t table, const char* key);
ZJHOST_API void RT_HASH_add_key_quietly(RT_HASH_table_t table, const char* key);

namespace zjhost {

// A structured exception (an operating-system exception in the host): not a host
// error; faults().structured raises it in any service.
class ZJHOST_API StructuredException {
 public:
  explicit StructuredException(unsigned code) : code_(code) {}
  StructuredException(const StructuredException&) = default;
  StructuredException& operator=(const StructuredException&) = default;
  virtual ~StructuredException();  // defined in the host: its type data lives there
  unsigned code() const { return code_; }

 private:
  unsigned code_;
};

// The text ERROR_decode gives for a code (empty text removes it).
ZJHOST_API void set_error_text(int code, const std::string& text);
// The count of signal errors.
ZJHOST_API void set_signal_errors(int count);
// The seconds the clock stands at (timers read differences); unset: real time.
ZJHOST_API void set_clock_seconds(double seconds);
// The local time the clock gives (unset: the real local time).
ZJHOST_API void set_local_time(const CLOCK_decoded_time_s& time);
// Timers not yet deleted.
ZJHOST_API int live_timers();
// A prefix nat110 puts before every text (empty: the identity).
ZJHOST_API void set_translation_prefix(const std::string& prefix);
ZJHOST_API const std::vector<std::string>& debug_tokens();
// Hash tables not yet deleted.
ZJHOST_API int live_hash_tables();
// Persistent storage blocks not yet freed.
ZJHOST_API std::size_t live_persistent_blocks();

}  // namespace zjhost

// ---------------------------------------------------------------------------
// Growable arrays of the CAM libraries
// ---------------------------------------------------------------------------
// An array of elements of `element_size` bytes that starts with room for `initial`
// and grows by `growth`; appended elements are copied in. Null when creation fails.
struct CARR_array_s;
using CARR_array_t = CARR_array_s*;
ZJHOST_API CARR_array_t CARR_create_array(int element_size, int initial, int growth);
ZJHOST_API void CARR_append_to_array(CARR_array_t array, const void* element);
ZJHOST_API int CARR_ask_length(CARR_array_t array);
// Element i (from 0), null outside the array.
ZJHOST_API void* CARR_ask_element(CARR_array_t array, int i);
// Frees the array (null is ignored).
ZJHOST_API void CARR_free_array(CARR_array_t array);
namespace zjhost {
// Empties a growable array, for host services that replace an array's contents.
ZJHOST_API void carr_clear(CARR_array_s* array);
}  // namespace zjhost
namespace zjhost {
// Arrays created and not yet freed.
ZJHOST_API int carr_live_arrays();
}  // namespace zjhost

// ---------------------------------------------------------------------------
// Old routines of the FEM module's callers: error report, zero test, unit vector,
// byte comparison, upper-casing and the position of a text
// ---------------------------------------------------------------------------
// Reports an error message of `length` characters: writes "TSERR <message>" and a
// newline to the system log.
ZJHOST_API void tserr(const char* message, const int* length);
// 1 when x is zero within the host's zero tolerance (1e-9), else 0.
ZJHOST_API int eqz(const double* x);
// Makes the 3-vector unit length in place; a vector of length 0 stays as it is.
ZJHOST_API void vunt3(double* v);
// 1 when the first `count` bytes of a and b are equal, else 0.
ZJHOST_API int cmbytu(const char* a, const char* b, const int* count);
// Upper-cases `length` characters in place.
ZJHOST_API void xlsc(char* text, const int* length);
// Reads the decimal int in the `length` characters after the first `start` of `chars`
// (blanks around it and a sign allowed): *error 0, else 1 (an empty field, another
// character, a value past the int range) with *value 0.
ZJHOST_API void xlsin(const char* chars, const int* start, const int* length, int* value, int* error);
// The 8-character decimal text of the int, right-aligned with leading blanks (not
// terminated); 8 asterisks for a value that needs more characters.
ZJHOST_API void xlis(const int* value, char text[8]);
// The 1-based position of b (lb characters) in a (la characters), 0 when it does not occur.
ZJHOST_API int F2C_i_indx(const char* a, const char* b, long la, long lb);

// The host block of surface tolerances "srfc1" (a global block): its first double is
// the distance tolerance of curve extracts (0.001 after a reset).

// ---------------------------------------------------------------------------
// Error handlers of the old style, on the host's exceptions
// ---------------------------------------------------------------------------
// A handler frame: a caller sets one before host calls it protects and cancels it on
// success; on a host error it catches the exception, cleans up and re-raises it, which
// also ends the frame.
using ERROR_handler_t = void (*)();
ZJHOST_API void ERROR__default_handler();
ZJHOST_API void ERROR_set_handler(ERROR_handler_t handler);
ZJHOST_API void ERROR_cancel_handler();
// Ends the innermost frame and raises the host error being handled again, unchanged
// (outside a handler of an exception: an internal error).
[[noreturn]] ZJHOST_API void ERROR_reraise();
namespace zjhost {
ZJHOST_API int error_handler_depth();
}  // namespace zjhost

// ---------------------------------------------------------------------------
// Log file status and the locale's text
// ---------------------------------------------------------------------------
// Marks the system log file (1: it holds errors or warnings worth a look). Recorded;
// the stand-in keeps the last status (zjhost::log_file_status, 0 after a reset).
ZJHOST_API void ERROR_set_log_file_status(int status);
// A host text (UTF-8) as the locale's text, from the storage manager (freed with
// SM_free); null for a null text or when the storage fails. The stand-in's locale is
// UTF-8: the text is copied as it is.
ZJHOST_API char* to_locale(const char* text);
namespace zjhost {
ZJHOST_API int log_file_status();
}  // namespace zjhost
// The V9 surface-conversion defaults: mesh-curve layer, mesh-curve blank, B-surface
// rebuild. Recorded; each the int answer queued under "cdUIaskV9SURFdefaults" in
// that order, else 0.
ZJHOST_API void cdUIaskV9SURFdefaults(int values[3]);

// Upper-cases a terminated text in place (ASCII letters).
ZJHOST_API void ZJ_STRING_upper_case(char* text);

// Simulation time customer defaults of CAM: the maximum time increment (the real
// default "CAM_ISV_MaxTimeIncrement", 1.0 when unset) and whether the display goes by
// time (the logical default "CAM_ISV_DisplayByTime", false when unset).
ZJHOST_API double CCD_ask_isv_max_time_incr();
ZJHOST_API logical CCD_ask_isv_display_by_time();
// ---------------------------------------------------------------------------
// Path lock of old CAM parts: the customer default, the user name and the version
// record (the QJ6 CAM step). See host/src/cam_objects/README.md, "Path lock of old CAM parts".
// ---------------------------------------------------------------------------
// Customer default: whether operations of old parts get their tool path locked
// (false unless a test sets it: zjhost::set_lock_path_of_old_parts).
ZJHOST_API logical CCD_ask_lock_path_of_old_parts();
// The name of the user running the session, terminated, at most 255 characters
// ("zjuser" unless a test sets another: zjhost::set_username).
constexpr int MACH_USERNAME_SIZE = 256;
ZJHOST_API void MACH_ask_username(char name[MACH_USERNAME_SIZE]);
// The host's version record: the version text ("QJ7.5") starts at byte 50. The host
// fills the record as it is; nothing promises a terminator within it.
constexpr int ENV_VERSION_TEXT_OFFSET = 50;
struct ENV_version_s {
  char bytes[96];
};
ZJHOST_API void ENV_ask_version(ENV_version_s* record);
namespace zjhost {
ZJHOST_API void set_lock_path_of_old_parts(bool lock);
ZJHOST_API void set_username(const std::string& name);
// Bytes the next ENV_ask_version(record) calls copy into the record (cut to its size;
// the rest zeros); an empty vector restores the host's own record.
ZJHOST_API void set_version_record(const std::vector<char>& bytes);
}  // namespace zjhost
