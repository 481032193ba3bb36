// System services of the host beside the core: error texts, signal errors, the
// structured-exception filter, the version text, debug tokens, message
// translation, the clock and its timers, and string-keyed hash tables.
#include <chrono>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "system/hand_out.h"
#include "hand_out.h"
#include "zjhost/system.h"

// Implements C-style services over state kept in function-local statics, with setters and counters
// in zjhost that let a host fix the answers and see what is still alive. Many calls ask
// zjhost::enter first and return before their work when it yields a value, while the calls that
// delete tables, pools, objects and arrays run their work inside zjhost::releasing. Pools,
// persistent blocks and arrays are listed by address in registries, and a handle is looked up
// there before it is released. Reset hooks registered during static initialisation bring the
// groups of state back to their start.
struct RT_HASH_table_s {
  std::unordered_map<std::string, void*> entries;
  // Null means that the table does not own its data: replacing an entry or deleting the table then
  // leaves the data alone.
  void (*free_data)(void*) = nullptr;
};

namespace {

// Reset replaces this structure as a whole, so a new member needs a correct default value here,
// and no other reset code unless it must survive.
struct ServiceState {
  std::map<int, std::string> error_texts;
  int signal_errors = 0;
  std::vector<std::string> tokens;
  std::string prefix;
  // A deque keeps its existing elements in place when it grows at the end, so the pointers nat110
  // returned stay valid until reset.
  std::deque<std::string> translations;
  // While this is empty, timers run on the steady clock; once set, the time stands still at this
  // value until it is set again or reset.
  std::optional<double> clock_seconds;
  std::optional<CLOCK_decoded_time_s> local_time;
  std::map<std::int16_t, double> timers;
  std::int16_t next_timer = 1;
  int hash_tables = 0;
};

ServiceState& ss() {
  // Built on first use, so hooks and services can reach it in any initialisation order, and never
  // deleted, so it is still usable during program exit.
  static ServiceState* s = new ServiceState;
  return *s;
}

void reset_services() {
  auto& s = ss();
  // The count is saved before the assignment wipes it. Otherwise a later RT_HASH_delete_table
  // would take it below zero.
  int tables = s.hash_tables;
  s = ServiceState{};
  s.hash_tables = tables;  // tables still alive belong to their owners
}

[[maybe_unused]] const bool kRegistered = (zjhost::register_reset_hook("system services", &reset_services), true);

double now_seconds() {
  if (ss().clock_seconds) return *ss().clock_seconds;
  using namespace std::chrono;
  // Timers need differences only, and a steady clock does not jump when the system time is
  // changed.
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

// The pointer leads into the stored string, so it holds only until the text for that code is
// changed or removed, or the services are reset. An unknown code gives null.
const char* ERROR_decode(int code) {
  if (zjhost::enter("ERROR_decode", code)) return nullptr;
  auto it = ss().error_texts.find(code);
  return it == ss().error_texts.end() ? nullptr : it->second.c_str();
}

int ERROR_ask_count_of_signal_errors() {
  if (auto st = zjhost::enter("ERROR_ask_count_of_signal_errors")) return *st;
  return static_cast<int>(zjhost::answers().pop_int("ERROR_ask_count_of_signal_errors", ss().signal_errors));
}

int ERROR_filter_exception(unsigned code, void* information) {
  if (auto st = zjhost::enter_j("ERROR_filter_exception", code, static_cast<const void*>(information))) return *st;
  return static_cast<int>(zjhost::answers().pop_int("ERROR_filter_exception", 1));
}

const char* ENV_ask_version() {
  if (zjhost::enter("ENV_ask_version")) return nullptr;
  return "QJ7.5";
}

void RDEBUG_register_token(const char* name) {
  if (zjhost::enter("RDEBUG_register_token", name)) return;
  ss().tokens.emplace_back(name == nullptr ? "" : name);
}

// Without a prefix the caller's own pointer comes back. With prefix "X_" and text "abc" the result
// is "X_abc", held by this module and not to be freed by the caller.
const char* nat110(const char* text) {
  if (zjhost::enter("nat110", text)) return text;
  if (text == nullptr || ss().prefix.empty()) return text;
  ss().translations.push_back(ss().prefix + text);
  return ss().translations.back().c_str();
}

std::int16_t CLOCK_create_timer(bool real) {
  if (auto st = zjhost::enter("CLOCK_create_timer", real)) return static_cast<std::int16_t>(*st);
  std::int16_t id = ss().next_timer++;
  // After id 32767 the 16-bit counter turns negative and restarts at 1, so ids are always
  // positive.
  if (ss().next_timer <= 0) ss().next_timer = 1;
  ss().timers[id] = now_seconds();
  return id;
}

double CLOCK_read_timer(std::int16_t timer, int option) {
  if (zjhost::enter("CLOCK_read_timer", static_cast<int>(timer), option)) return 0.0;
  auto it = ss().timers.find(timer);
  if (it == ss().timers.end()) {
    zjhost::misuse(zjhost::kStrictBadArgument, "CLOCK_read_timer: no timer %d", static_cast<int>(timer));
    return 0.0;
  }
  return zjhost::answers().pop_real("CLOCK_read_timer", now_seconds() - it->second);
}

void CLOCK_delete_timer(std::int16_t timer) {
  if (zjhost::enter("CLOCK_delete_timer", static_cast<int>(timer))) return;
  if (ss().timers.erase(timer) == 0)
    zjhost::misuse(zjhost::kStrictBadArgument, "CLOCK_delete_timer: no timer %d", static_cast<int>(timer));
}

void CLOCK_local_decoded_time(CLOCK_decoded_time_s* time) {
  if (zjhost::enter("CLOCK_local_decoded_time") || time == nullptr) return;
  // A time fixed by set_local_time takes the place of the system clock.
  if (ss().local_time) {
    *time = *ss().local_time;
    return;
  }
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  // The tm fields count years from 1900 and months from 0, so tm_year 124 with tm_mon 0 becomes
  // year 2024, month 1.
  localtime_r(&now, &tm);
  *time = {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

void CLOCK_get_date_string(const CLOCK_decoded_time_s* time, int format, char* buffer) {
  if (zjhost::enter("CLOCK_get_date_string", format) || buffer == nullptr) return;
  // Terminated before the time is checked, so a null time still leaves the caller a valid empty
  // string.
  buffer[0] = '\0';
  if (time == nullptr) return;
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // Keeps the index inside the table: month 3 selects "Mar", and a month outside 1 to 12 falls
  // back to index 0.
  int m = time->month >= 1 && time->month <= 12 ? time->month - 1 : 0;
  // The caller's buffer must have room for the text, since its size is not passed in. A typical
  // result is "05-Mar-2024 09:07"; seconds are left out.
  std::snprintf(buffer, 257, "%02d-%s-%04d %02d:%02d", time->day, kMonths[m], time->year, time->hour, time->minute);
}

RT_HASH_table_t RT_HASH_create_table(int key_kind, int data_kind, void (*free_data)(void*)) {
  if (zjhost::enter("RT_HASH_create_table", key_kind, data_kind)) return nullptr;
  auto* t = new RT_HASH_table_s;
  t->free_data = free_data;
  ++ss().hash_tables;
  return t;
}

bool RT_HASH_insert(RT_HASH_table_t table, const char* key, void* data) {
  if (zjhost::enter("RT_HASH_insert", key)) return false;
  if (table == nullptr || key == nullptr) return false;
  // emplace leaves an existing entry as it is, so the old data is still there to be freed before
  // it is replaced.
  auto [it, fresh] = table->entries.emplace(key, data);
  if (!fresh) {
    // Inserting the same pointer again must not free it, or the table would keep a dangling entry.
    if (table->free_data != nullptr && it->second != data) table->free_data(it->second);
    it->second = data;
  }
  return true;
}

// Null stands for a missing key as well as for a key stored with null data; RT_HASH_find_key tells
// the two apart.
void* RT_HASH_lookup(RT_HASH_table_t table, const char* key) {
  if (zjhost::enter("RT_HASH_lookup", key)) return nullptr;
  if (table == nullptr || key == nullptr) return nullptr;
  auto it = table->entries.find(key);
  return it == table->entries.end() ? nullptr : it->second;
}

// This overload sets no free function, so data in the table stays with the caller. The size only
// reserves room and does not limit the number of entries.
RT_HASH_table_t RT_HASH_create_table(int size) {
  if (zjhost::enter("RT_HASH_create_table", size)) return nullptr;
  auto* t = new RT_HASH_table_s;
  if (size > 0) t->entries.reserve(static_cast<std::size_t>(size));
  ++ss().hash_tables;
  return t;
}

logical RT_HASH_find_key(RT_HASH_table_t table, const char* key) {
  if (zjhost::enter("RT_HASH_find_key", key)) return false;
  if (table == nullptr || key == nullptr) return false;
  return table->entries.count(key) != 0;
}

void RT_HASH_add_key_quietly(RT_HASH_table_t table, const char* key) {
  if (zjhost::enter("RT_HASH_add_key_quietly", key)) return;
  if (table == nullptr || key == nullptr) return;
  // A key that is already present keeps its data; only a new key gets null.
  table->entries.emplace(key, nullptr);
}

void RT_HASH_delete_table(RT_HASH_table_t table) {
  // A service that gives something back reports an error only after its work.
  zjhost::releasing("RT_HASH_delete_table", [table] {
    if (table == nullptr) return;
    // Every entry and the table go, whatever freeing one entry reports.
    std::exception_ptr first;
    if (table->free_data != nullptr)
      for (auto& [key, data] : table->entries) {
        // An exception from one entry must not stop the loop, or the remaining data and the table
        // itself would leak.
        try {
          table->free_data(data);
        } catch (...) {
          if (!first) first = std::current_exception();
        }
      }
    delete table;
    --ss().hash_tables;
    // Rethrown only after the table is gone and the count lowered, so the caller must not delete
    // the table again after an error.
    if (first) std::rethrow_exception(first);
  });
}

namespace zjhost {

StructuredException::~StructuredException() = default;

// An empty text removes the entry, after which ERROR_decode returns null for the code instead of
// an empty string.
void set_error_text(int code, const std::string& text) {
  if (text.empty())
    ss().error_texts.erase(code);
  else
    ss().error_texts[code] = text;
}
void set_signal_errors(int count) { ss().signal_errors = count; }
void set_clock_seconds(double seconds) { ss().clock_seconds = seconds; }
void set_local_time(const CLOCK_decoded_time_s& time) { ss().local_time = time; }
int live_timers() { return static_cast<int>(ss().timers.size()); }
void set_translation_prefix(const std::string& prefix) { ss().prefix = prefix; }
const std::vector<std::string>& debug_tokens() { return ss().tokens; }
int live_hash_tables() { return ss().hash_tables; }

}  // namespace zjhost

// ---------------------------------------------------------------------------
// Environment variables as objects
// ---------------------------------------------------------------------------
namespace Orv::System {

EnvironmentVariable::EnvironmentVariable(const char* name) : name_(name != nullptr ? name : "") {}

bool EnvironmentVariable::IsSet() const {
  // The result is not used, so the answer always comes from the real environment.
  zjhost::enter("Orv::System::EnvironmentVariable::IsSet", name_);
  // A variable that exists with an empty value counts as set; an empty name does not.
  return !name_.empty() && std::getenv(name_.c_str()) != nullptr;
}

}  // namespace Orv::System

// ---------------------------------------------------------------------------
// Private memory pools
// ---------------------------------------------------------------------------
namespace {
// Owns its blocks. Ring lists and their nodes are stored here too, so they live exactly as long as
// the pool and are not freed one by one.
struct Pool {
  std::string label;
  std::vector<void*> blocks;  // zeroed storage handed out from the pool
  ~Pool() {
    for (void* b : blocks) std::free(b);
  }
};
std::set<Pool*>& pools() {
  static std::set<Pool*> p;
  return p;
}
// Blocks that belong to no pool. Each stays listed until CMEM_private_delete_object or a reset
// frees it.
std::set<void*>& persistent_objects() {
  static std::set<void*> p;
  return p;
}
[[maybe_unused]] const bool kPoolsReset = (zjhost::register_reset_hook("system.pools",
                                                                        [] {
                                                                          // Deleting leaves dangling addresses in the set, so
                                                                          // it is cleared at once, before another call can
                                                                          // look a pool up.
                                                                          for (Pool* p : pools()) delete p;
                                                                          pools().clear();
                                                                          for (void* b : persistent_objects()) std::free(b);
                                                                          persistent_objects().clear();
                                                                        }),
                                           true);

// Zeroed storage of count * size bytes (at least one byte); null for a negative or
// overflowing request or when an allocation failure is injected.
void* zeroed(int count, int size) {
  if (count < 0 || size < 0) return nullptr;
  std::size_t bytes = static_cast<std::size_t>(count) * static_cast<std::size_t>(size);
  // Dividing back reveals a wrapped product. With a 32-bit size_t, 65536 * 65536 wraps to 0, and 0
  // / 65536 is not 65536. The test for size 0 avoids a division by zero.
  if (size != 0 && bytes / static_cast<std::size_t>(size) != static_cast<std::size_t>(count)) return nullptr;
  if (zjhost::hooks_armed != 0 && zjhost::faults().allocation_fails()) return nullptr;
  // calloc may return null for zero bytes, which callers would take for a failure; asking for one
  // byte avoids that.
  return std::calloc(bytes == 0 ? 1 : bytes, 1);
}

// The address is only compared with the registry and not read through, so an unlisted pointer is
// reported through misuse and gives null.
Pool* known_pool(const char* service, void* pool) {
  auto* p = static_cast<Pool*>(pool);
  if (pool == nullptr || pools().count(p) == 0) {
    zjhost::misuse(zjhost::kStrictBadArgument, "%s: unknown pool", service);
    return nullptr;
  }
  return p;
}
}  // namespace

// The alignment is handed to enter only; blocks of the pool have the alignment that calloc gives.
void* CMEM_private_create_pool(const char* label, int alignment) {
  if (zjhost::enter("CMEM_private_create_pool", label, alignment)) return nullptr;
  // Owned here until the pool list holds it: a list that cannot grow loses no pool.
  std::unique_ptr<Pool> pool(new Pool{label != nullptr ? label : "", {}});
  pools().insert(pool.get());
  return pool.release();
}

void CMEM_private_delete_pool(void* pool) {
  // The pool is given back even when the call reports an error.
  zjhost::releasing(
      "CMEM_private_delete_pool",
      [pool] {
        if (pool == nullptr) return;
        auto* p = static_cast<Pool*>(pool);
        // Erasing is both the check and the removal, so a second delete of the same pool finds
        // nothing and does not reach delete.
        if (pools().erase(p) == 0) {
          zjhost::misuse(zjhost::kStrictBadArgument, "CMEM_private_delete_pool: unknown pool");
          return;
        }
        delete p;
      },
      pool);
}

void* CMEM_private_alloc_in_pool(void* pool, int count, int size) {
  if (zjhost::enter("CMEM_private_alloc_in_pool", pool, count, size)) return nullptr;
  Pool* p = known_pool("CMEM_private_alloc_in_pool", pool);
  if (p == nullptr) return nullptr;
  void* block = zeroed(count, size);
  // Recording the block makes the pool its owner; a block missing from this list would not be
  // freed with the pool.
  if (block != nullptr) p->blocks.push_back(block);
  return block;
}

void* CMEM_private_alloc_persistent(int count, int size) {
  if (zjhost::enter("CMEM_private_alloc_persistent", count, size)) return nullptr;
  void* block = zeroed(count, size);
  if (block != nullptr) persistent_objects().insert(block);
  return block;
}

void CMEM_private_delete_object(void* block) {
  zjhost::releasing(
      "CMEM_private_delete_object",
      [block] {
        if (block == nullptr) return;
        // Blocks from a pool are not in this set, so passing one here is reported and the block is
        // not freed.
        if (persistent_objects().erase(block) == 0) {
          zjhost::misuse(zjhost::kStrictUnknownPointer, "CMEM_private_delete_object: unknown block");
          return;
        }
        std::free(block);
      },
      block);
}

RING_list_s* RING_create_in_pool_private(int kind, void* pool) {
  if (zjhost::enter("RING_create_in_pool_private", kind, pool)) return nullptr;
  Pool* p = known_pool("RING_create_in_pool_private", pool);
  if (p == nullptr) return nullptr;
  // Zeroed storage is already an empty list, with null head and tail and count 0, so only kind and
  // pool need setting.
  auto* list = static_cast<RING_list_s*>(zeroed(1, sizeof(RING_list_s)));
  if (list == nullptr) return nullptr;
  p->blocks.push_back(list);
  list->kind = kind;
  list->pool = pool;
  return list;
}

// A null node means insertion at the head. The node must belong to this list, which is not
// checked. Since list and nodes live in the pool, none of them may be used after the pool is
// deleted.
RING_node_s* RING_insert_after(RING_list_s* list, RING_node_s* node, void* element) {
  if (zjhost::enter("RING_insert_after", static_cast<const void*>(list), static_cast<const void*>(node), element))
    return nullptr;
  if (list == nullptr) {
    zjhost::misuse(zjhost::kStrictBadArgument, "RING_insert_after: null list");
    return nullptr;
  }
  Pool* p = known_pool("RING_insert_after", list->pool);
  if (p == nullptr) return nullptr;
  auto* n = static_cast<RING_node_s*>(zeroed(1, sizeof(RING_node_s)));
  if (n == nullptr) return nullptr;
  p->blocks.push_back(n);
  n->element = element;
  n->prev = node;
  // The successor is read before any link changes. Inserting X after A in A, B gives X.prev = A
  // and X.next = B, then B.prev = X and A.next = X.
  n->next = node != nullptr ? node->next : list->head;
  // Without a successor the new node is the last one, so tail moves to it. In an empty list both
  // head and tail end up at the new node.
  if (n->next != nullptr) n->next->prev = n; else list->tail = n;
  if (node != nullptr) node->next = n; else list->head = n;
  ++list->count;
  return n;
}

int zjhost::cmem_live_pools() { return static_cast<int>(pools().size()); }
int zjhost::cmem_live_objects() { return static_cast<int>(persistent_objects().size()); }

// ---------------------------------------------------------------------------
// Growable arrays of the CAM libraries
// ---------------------------------------------------------------------------
struct CARR_array_s {
  int element_size;
  int growth;
  std::vector<unsigned char> bytes;
  int length = 0;
};

namespace {
std::set<CARR_array_s*>& arrays() {
  static std::set<CARR_array_s*> a;
  return a;
}
[[maybe_unused]] const bool kArraysReset = (zjhost::register_reset_hook("system.arrays",
                                                                         [] {
                                                                           for (CARR_array_s* a : arrays()) delete a;
                                                                           arrays().clear();
                                                                         }),
                                            true);
// Looks the handle up by address before anything is read from it, as known_pool does for pools,
// and reports under the calling function's name.
CARR_array_s* need_array(const char* fn, CARR_array_t array) {
  if (array == nullptr || arrays().count(array) == 0) {
    zjhost::misuse(zjhost::kStrictBadArgument, "%s: unknown array", fn);
    return nullptr;
  }
  return array;
}
}  // namespace

CARR_array_t CARR_create_array(int element_size, int initial, int growth) {
  if (zjhost::enter("CARR_create_array", element_size, initial, growth)) return nullptr;
  if (element_size <= 0 || initial < 0 || growth <= 0) {
    zjhost::misuse(zjhost::kStrictBadArgument, "CARR_create_array: bad sizes");
    return nullptr;
  }
  auto* a = new CARR_array_s{element_size, growth, {}, 0};
  // Reserves capacity only, so the new array has length 0 whatever initial is.
  a->bytes.reserve(static_cast<std::size_t>(element_size) * static_cast<std::size_t>(initial));
  arrays().insert(a);
  return a;
}

void CARR_append_to_array(CARR_array_t array, const void* element) {
  if (zjhost::enter("CARR_append_to_array", static_cast<const void*>(array))) return;
  CARR_array_s* a = need_array("CARR_append_to_array", array);
  if (a == nullptr || element == nullptr) return;
  const auto* p = static_cast<const unsigned char*>(element);
  // Elements are copied as raw bytes, so they must be plain data. Growth may move the storage,
  // which makes pointers from CARR_ask_element invalid.
  a->bytes.insert(a->bytes.end(), p, p + a->element_size);
  ++a->length;
}

void zjhost::carr_clear(CARR_array_t array) {
  // The array stays registered and its handle usable; only the elements go.
  if (CARR_array_s* a = need_array("carr_clear", array)) {
    a->bytes.clear();
    a->length = 0;
  }
}

int CARR_ask_length(CARR_array_t array) {
  if (auto st = zjhost::enter("CARR_ask_length", static_cast<const void*>(array))) return *st;
  CARR_array_s* a = need_array("CARR_ask_length", array);
  return a == nullptr ? 0 : a->length;
}

void* CARR_ask_element(CARR_array_t array, int i) {
  CARR_array_s* a = need_array("CARR_ask_element", array);
  if (a == nullptr || i < 0 || i >= a->length) return nullptr;
  // With 8-byte elements, index 2 starts at byte 16. The pointer leads into the array itself, so
  // writing through it changes the stored element.
  return a->bytes.data() + static_cast<std::size_t>(i) * static_cast<std::size_t>(a->element_size);
}

void CARR_free_array(CARR_array_t array) {
  zjhost::releasing("CARR_free_array", [array] {
    if (array == nullptr) return;
    if (arrays().erase(array) == 0) {
      zjhost::misuse(zjhost::kStrictBadArgument, "CARR_free_array: unknown array");
      return;
    }
    delete array;
  }, static_cast<const void*>(array));
}

int zjhost::carr_live_arrays() { return static_cast<int>(arrays().size()); }

namespace {
// Only the number of handlers set is tracked; the handler functions themselves are not stored or
// called here.
int& handler_depth() {
  static int depth = 0;
  return depth;
}
[[maybe_unused]] const bool kHandlersRegistered =
    (zjhost::register_reset_hook("error handlers", [] { handler_depth() = 0; }), true);
}  // namespace

void ERROR__default_handler() {}

void ERROR_set_handler(ERROR_handler_t handler) {
  if (zjhost::enter("ERROR_set_handler")) return;
  if (handler == nullptr) {
    zjhost::misuse(zjhost::kStrictBadArgument, "ERROR_set_handler: no handler");
    return;
  }
  ++handler_depth();
}

void ERROR_cancel_handler() {
  if (zjhost::enter("ERROR_cancel_handler")) return;
  if (handler_depth() == 0) {
    zjhost::misuse(zjhost::kStrictBadArgument, "ERROR_cancel_handler: no handler set");
    return;
  }
  --handler_depth();
}

void ERROR_reraise() {
  // Lowered before the rethrow, because nothing after a throw would run. The test keeps the depth
  // from going below zero.
  if (handler_depth() > 0) --handler_depth();
  // current_exception is non-null only while an exception is being handled, so this has to be
  // called from within a catch block; elsewhere the internal error below is raised.
  if (std::exception_ptr error = std::current_exception()) std::rethrow_exception(error);
  ERROR_raise_internal("ERROR_reraise", 0, "ERROR_reraise outside a handled error");
}

int zjhost::error_handler_depth() { return handler_depth(); }

namespace {
int& log_status() {
  static int status = 0;
  return status;
}
[[maybe_unused]] const bool kLogStatusReset =
    (zjhost::register_reset_hook("log file status", [] { log_status() = 0; }), true);
}  // namespace

void ERROR_set_log_file_status(int status) {
  if (zjhost::enter_j("ERROR_set_log_file_status", status)) return;
  log_status() = status;
}

char* to_locale(const char* text) {
  if (zjhost::enter("to_locale", text)) return nullptr;
  if (text == nullptr) return nullptr;
  return zjhost::detail::copied_or_raise(SM_string_copy(text));
}

int zjhost::log_file_status() { return log_status(); }

void cdUIaskV9SURFdefaults(int values[3]) {
  // Set before enter is asked, so an early return leaves three zeros and not unset values.
  values[0] = values[1] = values[2] = 0;
  if (zjhost::enter_j("cdUIaskV9SURFdefaults")) return;
  for (int i = 0; i < 3; ++i) values[i] = static_cast<int>(zjhost::answers().pop_int("cdUIaskV9SURFdefaults", 0));
}

double CCD_ask_isv_max_time_incr() {
  if (zjhost::enter("CCD_ask_isv_max_time_incr")) return 0.0;
  // Stays the result if the lookup does not write a value.
  double value = 1.0;
  cdUIgetDefault("CAM_ISV_MaxTimeIncrement", CD_KIND_REAL, 0, &value);
  return value;
}

logical CCD_ask_isv_display_by_time() {
  if (zjhost::enter("CCD_ask_isv_display_by_time")) return false;
  int value = 0;
  cdUIgetDefault("CAM_ISV_DisplayByTime", CD_KIND_LOGICAL, 0, &value);
  return value != 0;
}

namespace zjhost::detail {
// Takes an array whose first count slots are set; null slots are skipped. A failing free does not
// stop the others, and the first failure is rethrown at the end.
void free_text_array(int count, char** texts) {
  if (texts == nullptr) return;
  std::exception_ptr failure;
  const auto free_one = [&failure](void* block) {
    try {
      SM_free(block);
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  };
  for (int i = 0; i < count; ++i)
    if (texts[i] != nullptr) free_one(texts[i]);
  // The array goes last, since the loop above still reads the text pointers from it.
  free_one(texts);
  if (failure) std::rethrow_exception(failure);
}

void hand_out_texts(const std::vector<std::string>& texts, int* count, char*** array, const char* file, int line) {
  // Both outputs are cleared first, so an empty list, or a failure further down, leaves the caller
  // with 0 and null. Either output may be null if it is not wanted.
  if (count != nullptr) *count = 0;
  if (array != nullptr) *array = nullptr;
  if (texts.empty()) return;
  if (array != nullptr) {
    auto** out = static_cast<char**>(SM_alloc(texts.size() * sizeof(char*)));
    if (out == nullptr)
      ERROR_raise(file, line, SM_ERROR_NO_MEMORY, "no storage for the %zu elements of a text list", texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
      out[i] = static_cast<char*>(SM_alloc(texts[i].size() + 1));
      if (out[i] == nullptr) {
        // Only the slots before i are filled, and the rest hold no valid pointer. A failure at i =
        // 2 frees texts 0 and 1 and the array.
        free_text_array(static_cast<int>(i), out);
        ERROR_raise(file, line, SM_ERROR_NO_MEMORY, "no storage for a text of %zu characters of a text list",
                    texts[i].size());
      }
      // The extra byte copies the terminator, matching the size() + 1 allocated above.
      std::memcpy(out[i], texts[i].c_str(), texts[i].size() + 1);
    }
    *array = out;
  }
  if (count != nullptr) *count = static_cast<int>(texts.size());
}
}  // namespace zjhost::detail
