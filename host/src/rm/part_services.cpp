// Services of migrated parts: part string attributes, foreign-part handlers, undo
// marks, monikers, failure reports, quiet context setters, URIs and managed names.
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "system/hand_out.h"
#include "rm_internal.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {

// One undo mark: the id a caller holds, the name it was given (empty for a null name) and its
// visibility, which UNDO_ZJ_set_mark_importance compares with UNDO_VISIBLE.
struct Mark {
  UNDO_mark_t id;
  std::string name;
  int visibility;
};

struct ServiceState {
  // From a part's tag to the tag of its attribute entity. An entry comes from the first attribute
  // write or from set_part_attribute_entity; a part without one reads as NULL_TAG.
  std::map<tag_t, tag_t> attribute_entities;
  std::optional<PART_foreign_file_type_fns_s> overriding;
  // Kept in order of creation, so the ids ascend. Undoing to a mark depends on this: whatever
  // stands behind a mark is newer than it.
  std::vector<Mark> marks;
  // Counts from 1, which leaves 0 free to mean "no mark" in UNDO_ZJ_set_mark.
  UNDO_mark_t next_mark = 1;
  bool monikers = false;
  bool report_failures = true;
  bool zjmanager = false;
};

// The state is allocated once and not deleted, so code that runs during static destruction still
// finds it. Creation on first use also makes it ready for static initializers.
ServiceState& ps() {
  static ServiceState* s = new ServiceState;
  return *s;
}

// Assigns fresh defaults into the same object, so its address stays valid. Mark ids start again at
// 1, and an id held from before a reset can then name a different mark.
void reset_services() { ps() = ServiceState{}; }

[[maybe_unused]] const bool kRegistered = (zjhost::register_reset_hook("part services", &reset_services), true);

// Finds the part's attribute entity, or makes it when `create` is set. A read passes false, so
// asking for an attribute does not add an entity to the part.
tag_t attribute_entity(tag_t part, bool create) {
  auto it = ps().attribute_entities.find(part);
  if (it != ps().attribute_entities.end()) return it->second;
  if (!create) return NULL_TAG;
  tag_t rm_part = zjhost::rm_part_of(part);
  if (rm_part == NULL_TAG) {
    zjhost::misuse(zjhost::kStrictBadArgument, "part attribute of %u, which is no part", part);
    return NULL_TAG;
  }
  tag_t e = zjhost::rm::create_entity(rm_part, PART_ATTRIBUTE_ENTITY_TYPE, 0);
  ps().attribute_entities[part] = e;
  return e;
}

int default_zero() { return 0; }

// `size` counts the closing NUL and must be at least 1: a size of 43 keeps up to 42 characters and
// cuts the rest. A null target is skipped, so a caller can leave out an output.
void copy_cut(const std::string& from, char* to, std::size_t size) {
  if (to == nullptr) return;
  std::size_t n = from.size() < size - 1 ? from.size() : size - 1;
  std::memcpy(to, from.data(), n);
  to[n] = '\0';
}

}  // namespace

// The string attributes of a part's attribute entity (null when it has none).
std::vector<zjhost::rm::EsAttribute>* part_attributes(tag_t part, bool create) {
  // The pointer leads into the entity's own extra block, so it must not be kept once the entity
  // may be gone. An entity without attributes gives an empty list, not null.
  tag_t e = attribute_entity(part, create);
  zjhost::rm::Entity* entity = e == NULL_TAG ? nullptr : zjhost::rm::detail::lookup(e);
  return entity == nullptr ? nullptr : &zjhost::rm::detail::extra(*entity).attributes;
}

tag_t ES_get_part_attribute_from_part(tag_t part) {
  // When enter yields a value, that value is the routine's answer and the body is not run. The
  // other entry points here follow the same pattern.
  if (auto st = zjhost::enter("ES_get_part_attribute_from_part", part)) return static_cast<tag_t>(*st);
  return attribute_entity(part, false);
}

// Keeps a title unique among the string attributes: a known title gets the new text in place, a
// new one is appended. The result is 0 for bad arguments as well, so it does not tell success.
int PART_sylva_set_part_attribute_value(tag_t part, const char* title, const char* value) {
  if (auto st = zjhost::enter("PART_sylva_set_part_attribute_value", part, title, value)) return *st;
  if (title == nullptr || value == nullptr) {
    zjhost::misuse(zjhost::kStrictBadArgument, "PART_sylva_set_part_attribute_value: null title or value");
    return 0;
  }
  auto* list = part_attributes(part, true);
  if (list == nullptr) return 0;
  // Type and title must both match. An attribute of another type with the same title is left
  // alone, and the string attribute is added beside it.
  for (auto& a : *list)
    if (a.type == ES_ATT_STRING && a.title == title) {
      a.text = value;
      return 0;
    }
  zjhost::rm::EsAttribute a;
  a.title = title;
  a.type = ES_ATT_STRING;
  a.text = value;
  list->push_back(std::move(a));
  return 0;
}

// Null stands for several cases: a value from enter, no attribute entity, a null title, or no
// string attribute of that title.
char* PART_sylva_ask_part_attribute_value_utf8(tag_t part, const char* title) {
  if (zjhost::enter("PART_sylva_ask_part_attribute_value_utf8", part, title)) return nullptr;
  tag_t e = attribute_entity(part, false);
  if (e == NULL_TAG || title == nullptr) return nullptr;
  for (const auto& a : zjhost::rm::attributes_of(e))
    if (a.type == ES_ATT_STRING && a.title == title) return zjhost::detail::copied_or_raise(SM_string_copy(a.text.c_str()));
  return nullptr;
}

void PART_sylva_delete_part_attribute(tag_t part, const char* title) {
  if (zjhost::enter("PART_sylva_delete_part_attribute", part, title)) return;
  auto* list = part_attributes(part, false);
  if (list == nullptr || title == nullptr) return;
  for (auto it = list->begin(); it != list->end(); ++it)
    if (it->type == ES_ATT_STRING && it->title == title) {
      // Erasing invalidates the iterator, so the loop has to be left at once.
      list->erase(it);
      return;
    }
}

// The whole table is cleared first, then the callbacks named below get a function that returns 0,
// so a handler that fills in just a few of them leaves the others callable.
void PART_foreign_init_fns(PART_foreign_file_type_fns_s* table) {
  if (zjhost::enter("PART_foreign_init_fns") || table == nullptr) return;
  *table = {};
  table->member1 = &default_zero;
  table->load_stub = &default_zero;
  table->file_kind = &default_zero;
  table->member5 = &default_zero;
  table->member6 = &default_zero;
  table->reference_kind = &default_zero;
}

void PART_sylva_reg_overriding_foreign_part_handlers(const PART_foreign_file_type_fns_s* table) {
  if (zjhost::enter("PART_sylva_reg_overriding_foreign_part_handlers")) return;
  if (table == nullptr) return;
  // Stored by value, so the caller's table need not outlive the call. A second registration
  // replaces the first.
  ps().overriding = *table;
}

void PART_sylva_remove_overriding_foreign_part_handlers() {
  if (zjhost::enter("PART_sylva_remove_overriding_foreign_part_handlers")) return;
  ps().overriding.reset();
}

// The output is set to 0 before anything can end the call, so a failed call leaves no stale id. A
// null `mark` gives status 1 and records nothing.
int UNDO_ZJ_set_mark(int visibility, const char* name, UNDO_mark_t* mark) {
  if (mark != nullptr) *mark = 0;
  if (auto st = zjhost::enter_j("UNDO_ZJ_set_mark", visibility, name)) return *st;
  if (mark == nullptr) return 1;
  UNDO_mark_t id = ps().next_mark++;
  ps().marks.push_back({id, name == nullptr ? "" : name, visibility});
  *mark = id;
  return 0;
}

void UNDO_ZJ_set_mark_importance(UNDO_mark_t mark, const char* name, bool* important) {
  if (important != nullptr) *important = false;
  if (zjhost::enter("UNDO_ZJ_set_mark_importance", mark, name)) return;
  if (important == nullptr) return;
  for (const Mark& m : ps().marks)
    if (m.id == mark) *important = m.visibility == UNDO_VISIBLE;
}

// Takes out this one mark and leaves later ones with their ids, unlike undoing to it. An unknown
// id gives 1.
int UNDO_ZJ_delete_mark(UNDO_mark_t mark) {
  if (auto st = zjhost::enter_j("UNDO_ZJ_delete_mark", mark)) return *st;
  for (auto it = ps().marks.begin(); it != ps().marks.end(); ++it)
    if (it->id == mark) {
      ps().marks.erase(it);
      return 0;
    }
  return 1;
}

int UNDO_ZJ_undo_to_mark_no_status(UNDO_mark_t mark) {
  if (auto st = zjhost::enter_j("UNDO_ZJ_undo_to_mark_no_status", mark)) return *st;
  for (std::size_t i = 0; i < ps().marks.size(); ++i)
    if (ps().marks[i].id == mark) {
      // The mark itself stays and can be undone to again; the newer ones go. With marks 1, 2, 3,
      // undoing to 2 finds i = 1 and resizes to 2, leaving 1 and 2.
      ps().marks.resize(i + 1);
      return 0;
    }
  return 1;
}

bool MONIKER_ask_moniker_allowed() {
  if (auto st = zjhost::enter("MONIKER_ask_moniker_allowed")) return *st != 0;
  return ps().monikers;
}
void MONIKER_set_moniker_allowed(bool allowed) {
  if (zjhost::enter("MONIKER_set_moniker_allowed", allowed)) return;
  ps().monikers = allowed;
}
void UPDATE_set_report_failures(bool on) {
  if (zjhost::enter("UPDATE_set_report_failures", on)) return;
  ps().report_failures = on;
}
int UPDATE_do_update_no_message() {
  if (auto st = zjhost::enter("UPDATE_do_update_no_message")) return *st;
  return UPDATE_do_update();
}
void CONTEXT_set_work_part_quiet(tag_t part) {
  if (zjhost::enter("CONTEXT_set_work_part_quiet", part)) return;
  CONTEXT_set_work_part(part);
}
void CONTEXT_set_root_part_quiet(tag_t part) {
  if (zjhost::enter("CONTEXT_set_root_part_quiet", part)) return;
  CONTEXT_set_root_part(part);
}

// Puts "file:" before the name without escaping anything: "/a/b" becomes "file:/a/b", and a null
// name gives just "file:".
char* PART_ask_uri_for_filename(const char* file_name) {
  if (zjhost::enter("PART_ask_uri_for_filename", file_name)) return nullptr;
  return zjhost::detail::copied_or_raise(SM_sprintf("file:%s", file_name == nullptr ? "" : file_name));
}
char* PART_uri_ask_doc_type(const char* uri) {
  if (zjhost::enter("PART_uri_ask_doc_type", uri)) return nullptr;
  std::string u = uri == nullptr ? "" : uri;
  // The type is the text before the first colon, provided it is not empty and no slash precedes
  // it. "dossiery:x" gives "dossiery"; "/a/b:c" has its slash at 0 and its colon at 4, so it
  // counts as a plain path and gives "file".
  std::size_t colon = u.find(':');
  std::size_t slash = u.find('/');
  if (colon == std::string::npos || colon == 0 || (slash != std::string::npos && slash < colon))
    return zjhost::detail::copied_or_raise(SM_string_copy("file"));
  return zjhost::detail::copied_or_raise(SM_string_copy(u.substr(0, colon).c_str()));
}
bool PART_is_dossiery_doc(const char* doc_type) {
  if (auto st = zjhost::enter("PART_is_dossiery_doc", doc_type)) return *st != 0;
  return doc_type != nullptr && std::strcmp(doc_type, "dossiery") == 0;
}
void PART_create_views_for_sylva_part(tag_t part) { zjhost::enter_j("PART_create_views_for_sylva_part", part); }
bool RTENV_ask_zjmanager_active() {
  if (auto st = zjhost::enter("RTENV_ask_zjmanager_active")) return *st != 0;
  return ps().zjmanager;
}
// A name that does not start with "@DB/" returns 1 with the outputs untouched. Otherwise the text
// after the prefix is split at slashes into number, revision, type and name.
int ZJMGR_decode_part_filename(const char* name, char* number, char* revision, char* type, char* part_name) {
  if (auto st = zjhost::enter("ZJMGR_decode_part_filename", name)) return *st;
  std::string n = name == nullptr ? "" : name;
  if (n.rfind("@DB/", 0) != 0) return 1;
  std::vector<std::string> parts;
  std::size_t pos = 4;
  while (true) {
    std::size_t slash = n.find('/', pos);
    parts.push_back(n.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos));
    if (slash == std::string::npos) break;
    pos = slash + 1;
  }
  // Forces exactly four fields: "@DB/100/A" yields "100" and "A" plus two empty strings, and
  // segments past the fourth are dropped.
  parts.resize(4);
  copy_cut(parts[0], number, 129);
  copy_cut(parts[1], revision, 129);
  copy_cut(parts[2], type, 43);
  copy_cut(parts[3], part_name, 129);
  return 0;
}

namespace zjhost {
tag_t part_attribute_entity(tag_t part) { return attribute_entity(part, false); }
void set_part_attribute_entity(tag_t part, tag_t entity) { ps().attribute_entities[part] = entity; }
// The pointer leads into the shared state and ends with a removal or a reset, so it should be
// asked for afresh.
const PART_foreign_file_type_fns_s* overriding_foreign_handlers() {
  return ps().overriding ? &*ps().overriding : nullptr;
}
std::vector<std::string> undo_marks() {
  std::vector<std::string> out;
  for (const Mark& m : ps().marks) out.push_back(m.name);
  return out;
}
bool report_failures() { return ps().report_failures; }
void set_zjmanager_active(bool on) { ps().zjmanager = on; }
}  // namespace zjhost

int UPDATE_allow_delete(tag_t object) {
  if (auto st = zjhost::enter("UPDATE_allow_delete", object)) return *st;
  return static_cast<int>(zjhost::answers().pop_int("UPDATE_allow_delete", 1));
}

namespace {
std::set<tag_t>& loaded_on_demand() {
  static auto* s = new std::set<tag_t>;
  return *s;
}
[[maybe_unused]] const bool kLoadOnDemandReset =
    (zjhost::register_reset_hook("load on demand", [] { loaded_on_demand().clear(); }), true);
}  // namespace

void PART_load_on_demand(tag_t prototype, int option) {
  if (zjhost::enter_j("PART_load_on_demand", prototype, option)) return;
  // A tag not entered through set_loaded_on_demand keeps its stub state. The entry is not used up,
  // so loading the same one again does no harm.
  if (loaded_on_demand().count(prototype) == 0) return;
  if (Orv::OM::Object* o = zjhost::object_of_tag(prototype)) o->stub_ = false;
}
void zjhost::set_loaded_on_demand(tag_t stub) { loaded_on_demand().insert(stub); }

namespace {
int& current_application() {
  static int application = 0;
  return application;
}
[[maybe_unused]] const bool kApplicationRegistered =
    (zjhost::register_reset_hook("current application", [] { current_application() = 0; }), true);
}  // namespace

int APP_ask_current_application() {
  if (auto st = zjhost::enter("APP_ask_current_application")) return *st;
  return current_application();
}
void zjhost::set_current_application(int application) { current_application() = application; }
