// Grids and feature caches of the modeling family: grid objects with their context
// words, grid parameters per part and context, and feature caches with their
// parameters by identifier.
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "zjhost/modeling.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/saved_state.h"
#include "zjhost/system.h"

namespace Orv {
// Keeps grid settings and per-feature parameter caches, and moves both to and from a saved part.
// Grid records, their defaults and feature types live in one process-wide store of maps. Grid
// objects, caches and their parameters are host objects that are built, adopted under a class id
// to get a tag, and then attached to a part or listed in a cache by that tag. Saving turns these
// into JSON through writer functions, and each matching reader checks its input and puts it back.
// The registrations run during static initialisation and use the class ids defined here, so these
// ids must stay above them.
OM::ClassId SKELETON_grid_modelingClassId = zjhost::register_host_class("Orv::SKELETON_grid_modeling", "Orv::RM_entity");
OM::ClassId SKELETON_grid_drawingClassId = zjhost::register_host_class("Orv::SKELETON_grid_drawing", "Orv::RM_entity");
OM::ClassId SKELETON_grid_sketcherClassId = zjhost::register_host_class("Orv::SKELETON_grid_sketcher", "Orv::RM_entity");
OM::ClassId FEAT_CACHEClassId = zjhost::register_host_class("Orv::FEAT_CACHE", "Orv::RM_entity");
OM::ClassId FEAT_CACHE_paramClassId = zjhost::register_host_class("Orv::FEAT_CACHE_param", "Orv::OM::TaggedObject");
OM::ClassId FEAT_CACHE_param_realClassId =
    zjhost::register_host_class("Orv::FEAT_CACHE_param_real", "Orv::FEAT_CACHE_param");
}  // namespace Orv

namespace {
// Defaults are keyed by context alone, parameters by part and context, and feature types by the
// record's tag. Entries are added or overwritten one at a time but removed only together, by the
// reset hook.
struct Store {
  std::map<int, SKEL_grid_s> defaults;
  std::map<std::pair<tag_t, int>, SKEL_grid_s> parameters;
  std::map<tag_t, int> feature_types;
};
// Created on first use, so the store is ready whichever static initialiser asks first. It is never
// deleted, so code that runs during shutdown can still reach it.
Store& store() {
  static auto* s = new Store;
  return *s;
}
// The comma expression runs the two registrations for their side effects and yields true. Type 236
// is the one zjhost::feat_cache::create attaches caches with, so the two numbers must change
// together.
[[maybe_unused]] const bool kRegistered = (zjhost::rm::set_class_entity_type(Orv::FEAT_CACHEClassId, 236, 0),
                                           zjhost::register_reset_hook("grids and feature caches",
                                                                       [] { store() = Store{}; }),
                                           true);

// Registers by name on every call instead of keeping an id. The constructors set at start-up and
// the objects adopted later meet only through this name, so repeated calls must give the same id.
Orv::OM::ClassId param_class(const char* name) {
  return zjhost::register_host_class(std::string("Orv::") + name, "Orv::FEAT_CACHE_param");
}

// A parameter object put into the cache under its identifier.
template <class T>
T* make_param(Orv::FEAT_CACHE* cache, FEAT_CACHE_param_ident_t identifier, const char* cls, const char* service) {
  // The tag is passed as 0 for a null cache because this call comes before the null check and must
  // not dereference the pointer.
  if (zjhost::enter_j(service, cache ? cache->GetTag() : 0u, identifier)) return nullptr;
  if (cache == nullptr) {
    zjhost::misuse(zjhost::kStrictBadArgument, "%s: null cache", service);
    return nullptr;
  }
  auto object = std::make_unique<T>();
  // The plain pointer is taken before the move, which empties the unique_ptr. The caller gets it
  // to fill in further members but does not own the object.
  T* raw = object.get();
  raw->identifier = identifier;
  const tag_t tag = zjhost::adopt_object(std::move(object), param_class(cls));
  // A second object under the same identifier takes over the entry, so AskParameter then finds the
  // newer one.
  cache->params[identifier] = tag;
  return raw;
}
}  // namespace

// Makes sure the part has one live grid object of each of the three classes. Each class is
// searched for separately, so a part that lacks only one of them gets just that one.
void SKELETON_create_grid_objects(tag_t rm_part) {
  if (zjhost::enter_j("SKELETON_create_grid_objects", rm_part)) return;
  // Each class id is paired with the context word its new object starts with. The words are 0,
  // which write_grid_context treats as nothing to save.
  const std::pair<Orv::OM::ClassId, std::int16_t> grids[3] = {
      {Orv::SKELETON_grid_modelingClassId, 0}, {Orv::SKELETON_grid_drawingClassId, 0},
      {Orv::SKELETON_grid_sketcherClassId, 0}};
  for (const auto& [cls, word] : grids) {
    // One grid object of each class: a part that has a live one keeps it.
    bool present = false;
    // The cursor carries the position between the two cycle calls, so each class needs a fresh one
    // to start its walk from the beginning.
    RM_type_cursor_t cursor{};
    tag_t t = NULL_TAG;
    for (bool more = RM_cycle_entities_by_type(rm_part, 52, &t, &cursor); more && t != NULL_TAG;
         more = RM_next_entity_of_type(&cursor, &t)) {
      // The three classes share entity type 52, so the type alone does not tell them apart and the
      // class id is compared too. An entity counts as live only if both low state bits are set and
      // it is not logged for deletion: state 7 passes, since 7 & 3 is 3, while state 2 does not.
      Orv::OM::Object* o = TAG_ask_pointer_of_tag(t);
      present = present || (o != nullptr && o->GetClassId() == cls && (RM_ask_entity_state(t) & 3) == 3 &&
                            !UPDATE_is_entity_logged_to_delete(t));
    }
    if (present) continue;
    auto object = std::make_unique<Orv::SKELETON_grid>();
    object->grid_context = word;
    // The C++ type is the same for the three grids, and only the class id given at adoption sets
    // them apart.
    const tag_t tag = zjhost::adopt_object(std::move(object), cls);
    // Type 52 must match the type walked in the search above, or a later call would not find this
    // object and would add another.
    zjhost::rm::attach_entity(tag, rm_part, 52, 1);
  }
}

// Answers for the current work part: its own record for the context first, then the context's
// default, otherwise zeros.
void SKELETON_GRID_ask_grid_parameters(int context, SKEL_grid_s* record) {
  // Cleared before the entry check, so the caller gets defined bytes even when that check returns
  // early.
  std::memset(record->bytes, 0, sizeof record->bytes);
  if (zjhost::enter("SKELETON_GRID_ask_grid_parameters", context)) return;
  auto it = store().parameters.find({CONTEXT_ask_work_part(), context});
  if (it != store().parameters.end()) {
    *record = it->second;
    return;
  }
  // Reached only when the work part has no record of its own. A part's record replaces the default
  // whole; the two are never merged.
  auto d = store().defaults.find(context);
  if (d != store().defaults.end()) *record = d->second;
}

// Copies the record under the part that is the work part at the time of the call. Changing the
// work part later does not move it.
void SKELETON_GRID_set_grid_parameters(int context, const SKEL_grid_s* record) {
  if (zjhost::enter_j("SKELETON_GRID_set_grid_parameters", context)) return;
  store().parameters[{CONTEXT_ask_work_part(), context}] = *record;
}

namespace zjhost::grid {
// Sets the fallback for a context in every part, without touching records already set for a part.
void set_parameters(int context, const SKEL_grid_s& record) { store().defaults[context] = record; }
// Reads only the work part's own record and does not fall back to the default. After
// set_parameters(1, r) with no record for the part, SKELETON_GRID_ask_grid_parameters(1, ...)
// gives r while this gives zeros.
SKEL_grid_s parameters(int context) {
  SKEL_grid_s r;
  std::memset(r.bytes, 0, sizeof r.bytes);
  auto it = store().parameters.find({CONTEXT_ask_work_part(), context});
  if (it != store().parameters.end()) r = it->second;
  return r;
}
}  // namespace zjhost::grid

namespace Orv {
FEAT_CACHE_param* FEAT_CACHE::AskParameter(FEAT_CACHE_param_ident_t identifier) const {
  if (zjhost::enter("FEAT_CACHE::AskParameter", GetTag(), identifier)) return nullptr;
  auto it = params.find(identifier);
  if (it == params.end()) return nullptr;
  // The cache holds tags, not pointers, so the object is looked up on each call. The cast gives
  // null when there is no object or it is not a parameter.
  return dynamic_cast<FEAT_CACHE_param*>(TAG_ask_pointer_of_tag(it->second));
}
// Out-of-line destructors keep each class's type information in the host library.
SKELETON_grid::~SKELETON_grid() { zjhost::rm::forget_entity(GetTag()); }
FEAT_CACHE::~FEAT_CACHE() = default;
FEAT_CACHE_param::~FEAT_CACHE_param() = default;
FEAT_CACHE_param_real::~FEAT_CACHE_param_real() = default;
FEAT_CACHE_param_thd_str::~FEAT_CACHE_param_thd_str() = default;
FEAT_CACHE_param_thd_count::~FEAT_CACHE_param_thd_count() = default;
FEAT_CACHE_param_thd_form::~FEAT_CACHE_param_thd_form() = default;
FEAT_CACHE_param_direct_r::~FEAT_CACHE_param_direct_r() = default;
FEAT_CACHE_param_length::~FEAT_CACHE_param_length() = default;

void FEAT_CACHE_param_blend_rad::SetValue(double v) {
  if (zjhost::enter_j("FEAT_CACHE_param_blend_rad::SetValue", GetTag(), v)) return;
  value = v;
}
void FEAT_CACHE_param_blend_rad::SetSwitch(int on) {
  if (zjhost::enter_j("FEAT_CACHE_param_blend_rad::SetSwitch", GetTag(), on)) return;
  switched = on;
}
// The class name passed here must match the one given a constructor in kSavedFeatureCaches, since
// that name links a saved object to its C++ type. The same holds for the factories below.
FEAT_CACHE_param_blend_rad* FEAT_CACHE_param_blend_radFactory::object(FEAT_CACHE* cache,
                                                                      FEAT_CACHE_param_ident_t identifier) {
  return make_param<FEAT_CACHE_param_blend_rad>(cache, identifier, "FEAT_CACHE_param_blend_rad",
                                                "FEAT_CACHE_param_blend_radFactory::object");
}
FEAT_CACHE_param_thd_str* FEAT_CACHE_param_thd_strFactory::object(FEAT_CACHE* cache,
                                                                  FEAT_CACHE_param_ident_t identifier) {
  return make_param<FEAT_CACHE_param_thd_str>(cache, identifier, "FEAT_CACHE_param_thd_str",
                                              "FEAT_CACHE_param_thd_strFactory::object");
}
FEAT_CACHE_param_thd_count* FEAT_CACHE_param_thd_countFactory::object(FEAT_CACHE* cache,
                                                                      FEAT_CACHE_param_ident_t identifier) {
  return make_param<FEAT_CACHE_param_thd_count>(cache, identifier, "FEAT_CACHE_param_thd_count",
                                                "FEAT_CACHE_param_thd_countFactory::object");
}
FEAT_CACHE_param_thd_form* FEAT_CACHE_param_thd_formFactory::object(FEAT_CACHE* cache,
                                                                    FEAT_CACHE_param_ident_t identifier) {
  return make_param<FEAT_CACHE_param_thd_form>(cache, identifier, "FEAT_CACHE_param_thd_form",
                                               "FEAT_CACHE_param_thd_formFactory::object");
}
// The condition is only stored on the object. It does not decide whether the object is made, so a
// condition of 0 still gives a parameter.
FEAT_CACHE_param_direct_r* FEAT_CACHE_param_direct_rFactory::conditional_object(FEAT_CACHE* cache,
                                                                                FEAT_CACHE_param_ident_t identifier,
                                                                                const char* name, int condition,
                                                                                double value) {
  auto* p = make_param<FEAT_CACHE_param_direct_r>(cache, identifier, "FEAT_CACHE_param_direct_r",
                                                  "FEAT_CACHE_param_direct_rFactory::conditional_object");
  if (p != nullptr) {
    // A null name is stored as an empty string, because a std::string must not be assigned from a
    // null pointer.
    p->name = name == nullptr ? "" : name;
    p->condition = condition;
    p->value = value;
  }
  return p;
}
FEAT_CACHE_param_length* FEAT_CACHE_param_lengthFactory::object(FEAT_CACHE* cache, FEAT_CACHE_param_ident_t identifier,
                                                                 int kind, const int pair[2]) {
  auto* p = make_param<FEAT_CACHE_param_length>(cache, identifier, "FEAT_CACHE_param_length",
                                                "FEAT_CACHE_param_lengthFactory::object");
  if (p != nullptr) {
    p->kind = kind;
    // Both numbers are copied, so the caller's array need not outlive the call, but it must hold
    // two elements whenever an object is made.
    p->pair[0] = pair[0];
    p->pair[1] = pair[1];
  }
  return p;
}
}  // namespace Orv

// When the entry check yields a status, that status is the answer. Otherwise a record with no
// stored type gives 0, the same as one whose type was set to 0.
int FEAT_ask_FREC_feature_type(tag_t frec) {
  if (auto st = zjhost::enter("FEAT_ask_FREC_feature_type", frec)) return *st;
  auto it = store().feature_types.find(frec);
  return it == store().feature_types.end() ? 0 : it->second;
}

namespace zjhost::feat_cache {
tag_t create(tag_t part, tag_t frec) {
  auto object = std::make_unique<Orv::FEAT_CACHE>();
  object->frec = frec;
  const tag_t tag = zjhost::adopt_object(std::move(object), Orv::FEAT_CACHEClassId);
  // Adoption comes first because attaching needs the tag. The given part is first mapped through
  // rm_part_of.
  zjhost::rm::attach_entity(tag, zjhost::rm_part_of(part), 236, 0);
  return tag;
}
// Does the work of make_param for a real value, but finds the cache by tag and returns a tag.
// NULL_TAG means the tag did not lead to a feature cache, and nothing was made.
tag_t add_real(tag_t cache, FEAT_CACHE_param_ident_t identifier, double value) {
  auto* c = dynamic_cast<Orv::FEAT_CACHE*>(TAG_ask_pointer_of_tag(cache));
  if (c == nullptr) return NULL_TAG;
  auto object = std::make_unique<Orv::FEAT_CACHE_param_real>();
  object->identifier = identifier;
  object->value = value;
  const tag_t tag = zjhost::adopt_object(std::move(object), Orv::FEAT_CACHE_param_realClassId);
  c->params[identifier] = tag;
  return tag;
}
void set_feature_type(tag_t frec, int type) { store().feature_types[frec] = type; }
}  // namespace zjhost::feat_cache

// ---------------------------------------------------------------------------
// What a saved part holds of its grids: the context word of each grid object and
// the grid parameters set for the part, per context (the 112 bytes of the record in
// hex).
// ---------------------------------------------------------------------------
namespace {
using zjhost::saved::json;

// Builds the object in memory supplied by the caller, which must be at least the size registered
// beside this function in kSavedGrids.
Orv::OM::Object* construct_grid(void* memory, int, void*) {
  return memory == nullptr ? nullptr : new (memory) Orv::SKELETON_grid;
}

json write_grid_context(tag_t t, const zjhost::saved::Codec&) {
  const auto* g = dynamic_cast<const Orv::SKELETON_grid*>(zjhost::object_of_tag(t));
  return g == nullptr || g->grid_context == 0 ? json() : json(g->grid_context);
}
void read_grid_context(tag_t t, const json& v, const zjhost::saved::Codec&) {
  auto* g = dynamic_cast<Orv::SKELETON_grid*>(zjhost::object_of_tag(t));
  if (g == nullptr) throw zjhost::saved::BadValue("grid_context belongs to a grid object");
  const int word = zjhost::saved::as_int(v, "grid_context");
  // Checked before narrowing, because the cast would wrap silently: 40000 would become -25536.
  if (word < -32768 || word > 32767) throw zjhost::saved::BadValue("grid_context must be a 16-bit integer");
  g->grid_context = static_cast<std::int16_t>(word);
}

json write_grid_parameters(tag_t part, const zjhost::saved::Codec&) {
  static const char digits[] = "0123456789abcdef";
  json out = json::array();
  // The map is ordered by part and then context, so contexts are written in ascending order and
  // equal contents give equal output. Defaults are not written.
  for (const auto& [key, record] : store().parameters) {
    if (key.first != part) continue;
    std::string hex;
    for (unsigned char b : record.bytes) {
      // The high half of the byte goes first, so 0x2f becomes "2f" and a 112-byte record becomes
      // 224 digits. The reader relies on this order.
      hex += digits[b >> 4];
      hex += digits[b & 0xf];
    }
    out.push_back(json::array({key.second, hex}));
  }
  return out.empty() ? json() : out;
}
// Gives -1 for anything the writer does not produce, upper-case letters included. For 'c' the
// result is 99 - 97 + 10 = 12.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}
void read_grid_parameters(tag_t part, const json& v, const zjhost::saved::Codec&) {
  // Entries gather here first, so a bad one throws before the store has changed.
  std::map<int, SKEL_grid_s> read;
  for (const json& e : zjhost::saved::as_list(v, 0, "grid_parameters")) {
    const json& pair = zjhost::saved::as_list(e, 2, "a context's grid parameters");
    const int context = zjhost::saved::as_int(pair[0], "grid context");
    const std::size_t n = sizeof(SKEL_grid_s::bytes);
    // The type test must come first, since the string access needs a string. The exact length also
    // keeps both indexes in the digit loop within range.
    if (!pair[1].is_string() || pair[1].get_ref<const std::string&>().size() != 2 * n)
      throw zjhost::saved::BadValue("grid parameters must be " + std::to_string(2 * n) + " hex digits");
    const std::string& hex = pair[1].get_ref<const std::string&>();
    SKEL_grid_s record;
    for (std::size_t i = 0; i < n; ++i) {
      const int hi = hex_digit(hex[2 * i]), lo = hex_digit(hex[2 * i + 1]);
      if (hi < 0 || lo < 0) throw zjhost::saved::BadValue("grid parameters must be lower-case hex digits");
      // Reverses the writer: "2f" gives 2 * 16 + 15 = 47, which is 0x2f.
      record.bytes[i] = static_cast<unsigned char>(hi * 16 + lo);
    }
    if (!read.emplace(context, record).second)
      throw zjhost::saved::BadValue("grid context " + std::to_string(context) + " given twice");
  }
  // Overwrites the contexts that were read and leaves other contexts of the part as they are.
  for (const auto& [context, record] : read) store().parameters[{part, context}] = record;
}

// What a saved part holds of its feature caches: a cache's feature record and its
// parameters by identifier (`feature_cache`), and the feature type of a record a cache
// names (`feature_type`). A parameter object reads back as its own class.
template <class T>
Orv::OM::Object* construct(void* memory, int, void*) {
  // One template serves the cache and its parameter classes. It only default-constructs the
  // object; the cache's contents come later from read_feature_cache.
  return memory == nullptr ? nullptr : new (memory) T;
}

json write_feature_cache(tag_t t, const zjhost::saved::Codec& c) {
  const auto* cache = dynamic_cast<const Orv::FEAT_CACHE*>(zjhost::object_of_tag(t));
  // A cache with neither a record nor parameters yields a null value, and below, each of the two
  // is written only if present.
  if (cache == nullptr || (cache->frec == NULL_TAG && cache->params.empty())) return json();
  json out = json::object();
  if (cache->frec != NULL_TAG) out["feature_record"] = c.link(cache->frec);
  if (!cache->params.empty()) {
    json params = json::array();
    for (const auto& [identifier, param] : cache->params) params.push_back(json::array({identifier, c.link(param)}));
    out["parameters"] = std::move(params);
  }
  return out;
}
void read_feature_cache(tag_t t, const json& v, const zjhost::saved::Codec& c) {
  auto* cache = dynamic_cast<Orv::FEAT_CACHE*>(zjhost::object_of_tag(t));
  if (cache == nullptr) throw zjhost::saved::BadValue("feature_cache belongs to a feature cache");
  zjhost::saved::as_object(v, {"feature_record", "parameters"}, "feature_cache");
  // Built apart from the cache, so the cache keeps its old map and record if an entry is rejected.
  std::map<FEAT_CACHE_param_ident_t, tag_t> params;
  if (v.contains("parameters"))
    for (const json& e : zjhost::saved::as_list(v.at("parameters"), 0, "feature_cache parameters")) {
      const json& pair = zjhost::saved::as_list(e, 2, "a feature cache parameter");
      const int identifier = zjhost::saved::as_int(pair[0], "parameter identifier");
      const tag_t param = c.tag(pair[1]);
      // The linked object must already exist under its tag here, or the entry is rejected.
      auto* p = dynamic_cast<Orv::FEAT_CACHE_param*>(zjhost::object_of_tag(param));
      if (p == nullptr) throw zjhost::saved::BadValue("a feature cache parameter links to a parameter object");
      if (!params.emplace(identifier, param).second)
        throw zjhost::saved::BadValue("parameter identifier " + std::to_string(identifier) + " given twice");
      // Keeps the object's own identifier equal to its key in the map, as make_param and add_real
      // do.
      p->identifier = identifier;
    }
  // A missing member means NULL_TAG, matching the writer, which leaves the record out in that
  // case.
  cache->frec = v.contains("feature_record") ? c.tag(v.at("feature_record")) : NULL_TAG;
  cache->params = std::move(params);
}

// Tells an absent type from a stored 0: the first gives a null value, the second is written as 0.
// FEAT_ask_FREC_feature_type answers 0 for both.
json write_feature_type(tag_t t, const zjhost::saved::Codec&) {
  auto it = store().feature_types.find(t);
  return it == store().feature_types.end() ? json() : json(it->second);
}
void read_feature_type(tag_t t, const json& v, const zjhost::saved::Codec&) {
  store().feature_types[t] = zjhost::saved::as_int(v, "feature_type");
}

// The comma list sets a constructor and its object size for each class, then yields true so the
// add_member calls follow. These are joined by &&, so a false result skips the rest. Most
// parameter classes have no id variable and get theirs from param_class. A new parameter class
// needs an entry here to read back as its own type.
[[maybe_unused]] const bool kSavedFeatureCaches =
    (zjhost::set_host_class_constructor(Orv::FEAT_CACHEClassId, &construct<Orv::FEAT_CACHE>, sizeof(Orv::FEAT_CACHE)),
     zjhost::set_host_class_constructor(Orv::FEAT_CACHE_param_realClassId, &construct<Orv::FEAT_CACHE_param_real>,
                                        sizeof(Orv::FEAT_CACHE_param_real)),
     zjhost::set_host_class_constructor(param_class("FEAT_CACHE_param_blend_rad"),
                                        &construct<Orv::FEAT_CACHE_param_blend_rad>,
                                        sizeof(Orv::FEAT_CACHE_param_blend_rad)),
     zjhost::set_host_class_constructor(param_class("FEAT_CACHE_param_thd_str"),
                                        &construct<Orv::FEAT_CACHE_param_thd_str>,
                                        sizeof(Orv::FEAT_CACHE_param_thd_str)),
     zjhost::set_host_class_constructor(param_class("FEAT_CACHE_param_thd_count"),
                                        &construct<Orv::FEAT_CACHE_param_thd_count>,
                                        sizeof(Orv::FEAT_CACHE_param_thd_count)),
     zjhost::set_host_class_constructor(param_class("FEAT_CACHE_param_thd_form"),
                                        &construct<Orv::FEAT_CACHE_param_thd_form>,
                                        sizeof(Orv::FEAT_CACHE_param_thd_form)),
     zjhost::set_host_class_constructor(param_class("FEAT_CACHE_param_direct_r"),
                                        &construct<Orv::FEAT_CACHE_param_direct_r>,
                                        sizeof(Orv::FEAT_CACHE_param_direct_r)),
     zjhost::set_host_class_constructor(param_class("FEAT_CACHE_param_length"),
                                        &construct<Orv::FEAT_CACHE_param_length>,
                                        sizeof(Orv::FEAT_CACHE_param_length)),
     true) &&
    zjhost::saved::add_member(zjhost::saved::Scope::item, {"feature_cache", write_feature_cache, read_feature_cache}) &&
    zjhost::saved::add_member(zjhost::saved::Scope::item, {"feature_type", write_feature_type, read_feature_type});

// The three grid classes share one constructor and size because they share one C++ type. The
// context word is saved per item, while the parameter records are saved per part, so their
// functions receive the part's tag.
[[maybe_unused]] const bool kSavedGrids =
    (zjhost::set_host_class_constructor(Orv::SKELETON_grid_modelingClassId, &construct_grid, sizeof(Orv::SKELETON_grid)),
     zjhost::set_host_class_constructor(Orv::SKELETON_grid_drawingClassId, &construct_grid, sizeof(Orv::SKELETON_grid)),
     zjhost::set_host_class_constructor(Orv::SKELETON_grid_sketcherClassId, &construct_grid, sizeof(Orv::SKELETON_grid)),
     true) &&
    zjhost::saved::add_member(zjhost::saved::Scope::item, {"grid_context", write_grid_context, read_grid_context}) &&
    zjhost::saved::add_member(zjhost::saved::Scope::part, {"grid_parameters", write_grid_parameters, read_grid_parameters});
}  // namespace
