// Simulation object model of the host stand-in: the analysis environments (solver
// languages) of a part, their descriptors and the objects that use them, the report
// lists of a language switch, and the materials of PHYS_MAT_*.
//
// The master's `language` is the current environment; its stand-in member
// `languages` lists the part's environments. A language carries its full name
// (`name`), its solver (`solver`), its model kind and its incompleteness; a
// descriptor its kind (0 to 4), its name and the objects that use it (`users`).
#include <algorithm>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "system/hand_out.h"
#include "simulation_internal.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/simulation.h"
#include "zjhost/system.h"

using Orv::OM::AttributeId;
using Orv::OM::Object;

namespace Orv {
OM::AttributeId ATT_solver__SFEM_lang8883 = zjhost::attribute_id("SFEM", "solver", true);
}  // namespace Orv

namespace {

// All these members are keyed under the one class name, whichever object carries them, so an id
// can serve several kinds of object: kUsers holds the users of a descriptor and also those of a
// material.
AttributeId member(const char* name) { return zjhost::attribute_id("Orv::SFEM_object", name); }

const AttributeId kLanguages = member("languages");
const AttributeId kModelKind = member("model_kind");
const AttributeId kIncomplete = member("incomplete");
const AttributeId kKindDescriptors = member("kind_descriptors");
const AttributeId kDescriptorKind = member("descriptor_kind");
const AttributeId kUsers = member("users");
const AttributeId kPairedWith = member("paired_with");

// Runs during static initialisation and must stay below the ids it reads: within a source file
// such variables are set in order of definition, so further up it would declare kinds for ids not
// yet set.
const bool kKindsDeclared = [] {
  for (const AttributeId* att : {&kLanguages, &kKindDescriptors, &kUsers})
    zjhost::declare_attribute_kind<std::vector<tag_t>>(*att);
  for (const AttributeId* att : {&kModelKind, &kIncomplete, &kDescriptorKind})
    zjhost::declare_attribute_kind<int>(*att);
  zjhost::declare_attribute_kind<tag_t>(kPairedWith);
  return true;
}();

struct Library {
  std::string name, solver;
  int model_kind;
};
// What belongs to no object: the languages that can be loaded but need not exist yet, and the axis
// last registered, -1 until there is one.
struct LanguageState {
  std::vector<Library> library;
  int axis = -1;
};
// Built on first use, so static initialisers elsewhere may call it in any order, and not
// destroyed, so it outlives the other statics at exit.
LanguageState& state() {
  static auto* s = new LanguageState;
  return *s;
}
// The hook drops the library and sets the axis back to -1. It does not touch the attributes of
// objects.
[[maybe_unused]] const bool kReset =
    (zjhost::register_reset_hook("simulation languages", [] { state() = LanguageState{}; }), true);

using zjhost::sim::detail::value_or;
// Gives a copy, empty when the object or the attribute is missing. A caller that changes the list
// has to store it back in attributes_, as the functions below do.
std::vector<tag_t> tags_of(const Object* o, const AttributeId& att) {
  return value_or<std::vector<tag_t>>(o, att, {});
}
std::string text_of(const Object* o, const AttributeId& att) { return value_or<std::string>(o, att, ""); }

Object* master() { return zjhost::object_of_tag(SFOM_locate_master(nullptr)); }

using zjhost::sim::detail::current_language;

// The part's languages, the current one first.
std::vector<tag_t> part_languages() {
  std::vector<tag_t> out;
  const tag_t current = current_language();
  if (current != NULL_TAG) out.push_back(current);
  // The current language is already in, even if the master's list lacks it, so it is skipped here,
  // and so are tags whose object is gone. With the list 7, 5, 9, current 5 and 7 deleted, the
  // result is 5, 9.
  for (tag_t t : tags_of(master(), kLanguages))
    if (t != current && zjhost::object_of_tag(t) != nullptr) out.push_back(t);
  return out;
}

// Searches all objects, not the master's list, so it also finds languages that were created but
// not linked to the part. The whole name must match exactly, and the first match wins.
tag_t find_language(const char* name) {
  if (name == nullptr) return NULL_TAG;
  for (tag_t t : zjhost::all_object_tags()) {
    const Object* o = zjhost::object_of_tag(t);
    if (o != nullptr && OM_IsSubClass(o->class_id_, Orv::SFEM_FEA_LanguageClassId) &&
        text_of(o, Orv::ATT_name__SFEM8887) == name)
      return t;
  }
  return NULL_TAG;
}

// Checks the class as well as the tag. Control can come back from misuse, so callers must be ready
// for a null result.
Object* language_object(const char* fn, tag_t language) {
  Object* o = zjhost::object_of_tag(language);
  if (o == nullptr || !OM_IsSubClass(o->class_id_, Orv::SFEM_FEA_LanguageClassId)) {
    zjhost::misuse(zjhost::kStrictWrongClass, "%s: %u is no language", fn, language);
    return nullptr;
  }
  return o;
}

// Writes at most SFOM_LANG_NAME_BUFSIZE bytes with the terminator and cuts longer text without
// notice. The caller's buffer must have that size, as nothing here can check it.
void copy_text(char* out, const std::string& text) {
  if (out == nullptr) return;
  const std::size_t n = std::min<std::size_t>(text.size(), SFOM_LANG_NAME_BUFSIZE - 1);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

// Appends a copy of the line to a list of lines in the host's storage.
void append_line(int* count, char*** lines, const char* line);

// A tag that the rm layer knows as an entity is deleted through that layer; other tags are
// destroyed directly as objects.
void delete_object(tag_t tag) {
  if (zjhost::rm::find_entity(tag) != nullptr)
    zjhost::rm::delete_entity(tag);
  else
    zjhost::destroy_object(tag);
}

}  // namespace

void SFOM_LANG_ask_language_name(tag_t language, char* full_name, char* type_name, int* analysis_type,
                                 int* model_kind, int* reserved1, int* reserved2, char** solver) {
  // The outputs are given their empty values before anything can return, so a caller reads defined
  // values on every early exit. The two reserved ones stay 0.
  copy_text(full_name, "");
  copy_text(type_name, "");
  for (int* out : {analysis_type, model_kind, reserved1, reserved2})
    if (out != nullptr) *out = 0;
  if (solver != nullptr) *solver = nullptr;
  if (zjhost::enter("SFOM_LANG_ask_language_name", language)) return;
  // NULL_TAG asks for the current language; if there is none either, the empty outputs stand and
  // no misuse is reported.
  if (language == NULL_TAG) language = current_language();
  if (language == NULL_TAG) return;
  const Object* o = language_object("SFOM_LANG_ask_language_name", language);
  if (o == nullptr) return;
  const std::string name = text_of(o, Orv::ATT_name__SFEM8887);
  copy_text(full_name, name);
  // The type name is what follows the first slash: "A/B" gives "B", and "A/B/C" gives "B/C".
  // Without a slash substr starts at the end of the name, which is allowed and gives an empty
  // text.
  copy_text(type_name, name.substr(name.find('/') == std::string::npos ? name.size() : name.find('/') + 1));
  if (model_kind != nullptr) *model_kind = value_or<int>(o, kModelKind, 0);
  if (analysis_type != nullptr)
    *analysis_type = value_or<int>(o, zjhost::attribute_id("Orv::SFEM_object", "analysis_type"), 0);
  const std::string s = text_of(o, Orv::ATT_solver__SFEM_lang8883);
  // The caller gets a copy of its own, or keeps the null pointer when the language has no solver.
  if (solver != nullptr && !s.empty()) *solver = zjhost::detail::copied_or_raise(SM_string_copy(s.c_str()));
}

void SFOM_LANG_load_languages() {
  if (zjhost::enter_j("SFOM_LANG_load_languages")) return;
  // The name is looked up again for each entry, so a second call, or two entries of the same name,
  // creates no second language. The new objects are not put on the master's list; linking does
  // that.
  for (const Library& l : state().library)
    if (find_language(l.name.c_str()) == NULL_TAG) zjhost::sim::add_language(l.name, l.solver, l.model_kind);
}

void SFOM_LANG_ask_anl_langs(int* count, char*** names) {
  // append_line needs a valid list to start from: count 0 and a null array are the empty one, and
  // its first call grows that null pointer.
  if (count != nullptr) *count = 0;
  if (names != nullptr) *names = nullptr;
  if (zjhost::enter("SFOM_LANG_ask_anl_langs")) return;
  for (tag_t t : part_languages())
    append_line(count, names, text_of(zjhost::object_of_tag(t), Orv::ATT_name__SFEM8887).c_str());
}

// Takes the language off the master, then destroys its descriptors, then the language itself. The
// users of the descriptors are not deleted here; SFOM_LANG__delete_orphans does that and has to be
// called before, while the descriptors still exist.
void SFOM_LANG_delete_language(tag_t language, void*, void*) {
  if (zjhost::enter("SFOM_LANG_delete_language", language)) return;
  Object* o = language_object("SFOM_LANG_delete_language", language);
  if (o == nullptr) return;
  if (Object* m = master()) {
    auto list = tags_of(m, kLanguages);
    list.erase(std::remove(list.begin(), list.end(), language), list.end());
    m->attributes_[kLanguages.id] = list;
    // When the current language goes, the part is left with none; the next on the list does not
    // take its place.
    if (value_or<tag_t>(m, Orv::ATT_language__SFEM3544, NULL_TAG) == language)
      m->attributes_[Orv::ATT_language__SFEM3544.id] = NULL_TAG;
  }
  // Has to come before the language is deleted, since the list is read from its object. The loop
  // runs over a copy, and a descriptor already gone is skipped.
  for (tag_t d : tags_of(o, kKindDescriptors))
    if (zjhost::object_of_tag(d) != nullptr) zjhost::destroy_object(d);
  delete_object(language);
}

// Non-zero means incomplete. The result is 0 for a language never marked, and also for a tag that
// is no language, because value_or accepts the null object.
int SFOM_LANG_test_anl_lang(tag_t language) {
  if (auto st = zjhost::enter("SFOM_LANG_test_anl_lang", language)) return *st;
  return value_or<int>(language_object("SFOM_LANG_test_anl_lang", language), kIncomplete, 0);
}

// Makes the language current as well as listing it. The mode and the flag are only passed to enter
// and do not change the result.
void SFOM_LANG__link_language_to_master(tag_t language, int mode, int flag) {
  if (zjhost::enter("SFOM_LANG__link_language_to_master", language, mode, flag)) return;
  if (language_object("SFOM_LANG__link_language_to_master", language) == nullptr) return;
  Object* m = master();
  if (m == nullptr) {
    zjhost::misuse(zjhost::kStrictBadArgument, "SFOM_LANG__link_language_to_master: the part has no master");
    return;
  }
  // The master is logged before its attributes change, and only if it does not carry the logged
  // flag already.
  if ((m->stateFlags & Object::kLogged) == 0) OM__log(m);
  auto list = tags_of(m, kLanguages);
  // Removing before inserting keeps each language on the list once: linking 9 to 5, 7, 9 gives 9,
  // 5, 7.
  list.erase(std::remove(list.begin(), list.end(), language), list.end());
  list.insert(list.begin(), language);
  m->attributes_[kLanguages.id] = list;
  m->attributes_[Orv::ATT_language__SFEM3544.id] = language;
}

void SFOM_LANG__V13_patch_up() { zjhost::enter_j("SFOM_LANG__V13_patch_up"); }

int SFOM_reg_axisym_axis(int axis) {
  if (auto st = zjhost::enter_j("SFOM_reg_axisym_axis", axis)) return *st;
  state().axis = axis;
  return 0;
}

// Fills two arrays of equal length: entry i of the new ones is the counterpart of entry i of the
// old ones, or NULL_TAG when there is none. The one count serves both, so hand_out gets a null
// count for the second.
void SFOM_LANG__match_desc(const char* old_name, const char* new_name, int kind, int* count,
                           tag_t** old_descriptors, tag_t** new_descriptors) {
  zjhost::detail::hand_out<tag_t>({}, count, old_descriptors);
  zjhost::detail::hand_out<tag_t>({}, nullptr, new_descriptors);
  if (zjhost::enter("SFOM_LANG__match_desc", old_name, new_name, kind)) return;
  const Object* from = zjhost::object_of_tag(find_language(old_name));
  const Object* to = zjhost::object_of_tag(find_language(new_name));
  std::vector<tag_t> olds, news;
  const auto of_kind = [kind](const Object* language) {
    std::vector<tag_t> out;
    // The fallback -1 lies outside the kinds 0 to 4, so a descriptor without an object or a kind
    // matches none of them.
    for (tag_t d : tags_of(language, kKindDescriptors))
      if (value_or<int>(zjhost::object_of_tag(d), kDescriptorKind, -1) == kind) out.push_back(d);
    return out;
  };
  const std::vector<tag_t> candidates = of_kind(to);
  for (tag_t d : of_kind(from)) {
    const Object* o = zjhost::object_of_tag(d);
    // A pairing made by pair_descriptors goes first, but counts only if its target is among the
    // new language's descriptors of this kind. Otherwise the first candidate of the same name is
    // taken. With candidates 21 and 22, old 11 paired with 22 and old 12 named like 21, the new
    // array is 22, 21.
    tag_t match = value_or<tag_t>(o, kPairedWith, NULL_TAG);
    if (std::find(candidates.begin(), candidates.end(), match) == candidates.end()) {
      match = NULL_TAG;
      for (tag_t c : candidates)
        if (text_of(zjhost::object_of_tag(c), Orv::ATT_name__SFEM8887) == text_of(o, Orv::ATT_name__SFEM8887)) {
          match = c;
          break;
        }
    }
    olds.push_back(d);
    news.push_back(match);
  }
  zjhost::detail::hand_out(olds, count, old_descriptors);
  zjhost::detail::hand_out(news, nullptr, new_descriptors);
}

// Deletes the objects that use the descriptor and returns how many; the descriptor itself stays,
// with an empty list.
int SFOM_LANG__delete_orphans(tag_t descriptor) {
  if (auto st = zjhost::enter("SFOM_LANG__delete_orphans", descriptor)) return *st;
  Object* d = zjhost::object_of_tag(descriptor);
  if (d == nullptr) {
    zjhost::misuse(zjhost::kStrictUnknownTag, "SFOM_LANG__delete_orphans: tag %u names no object", descriptor);
    return 0;
  }
  int deleted = 0;
  // Each tag is looked up just before its deletion, so one listed twice, or one that went along
  // with an earlier user, is neither deleted nor counted again.
  for (tag_t user : tags_of(d, kUsers))
    if (zjhost::object_of_tag(user) != nullptr) {
      delete_object(user);
      ++deleted;
    }
  d->attributes_[kUsers.id] = std::vector<tag_t>{};
  return deleted;
}

void SFOM_LANG__hand_over_objects(tag_t old_descriptor, tag_t new_descriptor) {
  if (zjhost::enter("SFOM_LANG__hand_over_objects", old_descriptor, new_descriptor)) return;
  Object* from = zjhost::object_of_tag(old_descriptor);
  Object* to = zjhost::object_of_tag(new_descriptor);
  if (from == nullptr || to == nullptr) {
    zjhost::misuse(zjhost::kStrictUnknownTag, "SFOM_LANG__hand_over_objects: %u or %u names no object",
                   old_descriptor, new_descriptor);
    return;
  }
  // The users taken over follow those the new descriptor already has, in their old order. The
  // objects themselves are not changed, only the two lists.
  std::vector<tag_t> users = tags_of(to, kUsers);
  for (tag_t u : tags_of(from, kUsers)) users.push_back(u);
  to->attributes_[kUsers.id] = users;
  from->attributes_[kUsers.id] = std::vector<tag_t>{};
}

// Adds to the list the caller passes in and does not reset it, so count and lines must be set
// beforehand.
void SFOM_LANG_validate(int* count, char*** lines) {
  if (zjhost::enter_j("SFOM_LANG_validate")) return;
  // An empty text ends the report, whether the queue ran out or an empty line was queued; lines
  // queued behind an empty one are not fetched by this call.
  for (std::string line = zjhost::answers().pop_text("SFOM_LANG_validate", ""); !line.empty();
       line = zjhost::answers().pop_text("SFOM_LANG_validate", ""))
    append_line(count, lines, line.c_str());
}

void SFOM_LANG_add_string_array(int* count, char*** lines, const char* line) {
  if (zjhost::enter("SFOM_LANG_add_string_array", line)) return;
  append_line(count, lines, line);
}

namespace {
void append_line(int* count, char*** lines, const char* line) {
  // A count of 0 may come with a null array, but a positive count needs a real one. The misuse
  // names SFOM_LANG_add_string_array even when the call came from another function here.
  if (count == nullptr || lines == nullptr || *count < 0 || (*count > 0 && *lines == nullptr)) {
    zjhost::misuse(zjhost::kStrictBadArgument, "SFOM_LANG_add_string_array: no list");
    return;
  }
  const std::size_t n = static_cast<std::size_t>(*count);
  // The list stays the caller's, whole, whatever fails.
  char* copy = zjhost::detail::copied_or_raise(SM_string_copy(line != nullptr ? line : ""));
  // The growth can fail by an exception or by a null result. Both paths free the new copy, which
  // nobody else holds yet, and leave the caller's array and count as they were.
  char** grown = nullptr;
  try {
    grown = static_cast<char**>(SM_realloc(*lines, (n + 1) * sizeof(char*)));
  } catch (...) {
    SM_free(copy);
    throw;
  }
  if (grown == nullptr) {
    SM_free(copy);
    zjhost::detail::raise_no_storage("a line more of a text list");
  }
  // From here nothing can fail. With a count of 2 the array now has room for 3 pointers, the copy
  // goes to index 2 and the count becomes 3.
  grown[n] = copy;
  *lines = grown;
  *count = static_cast<int>(n + 1);
}
}  // namespace


// Both arguments come by value, so the caller's own count and pointer keep their old values and
// must not be used for the list again.
void SFOM_LANG_free_string_array(int count, char** lines) {
  zjhost::releasing(
      "SFOM_LANG_free_string_array", [&] { zjhost::detail::free_text_array(count, lines); }, count);
}

void SFOM_LANG_set_anl_lang_cb() { zjhost::enter_j("SFOM_LANG_set_anl_lang_cb"); }

// ---------------------------------------------------------------------------
// Materials
// ---------------------------------------------------------------------------
void PHYS_MAT_list_materials(void*, int* count, tag_t** materials) {
  zjhost::detail::hand_out<tag_t>({}, count, materials);
  if (zjhost::enter("PHYS_MAT_list_materials")) return;
  zjhost::detail::hand_out(zjhost::rm::entities_of_type(zjhost::rm_part_of(zjhost::work_part()), RM_TYPE_MATERIAL),
                           count, materials);
}

void PHYS_MAT_ask_material_props(tag_t material, char** name, int* type) {
  if (name != nullptr) *name = nullptr;
  // -1 stays when the material has no property set or one of another class; 0 is isotropic, 1
  // orthotropic and 2 anisotropic.
  if (type != nullptr) *type = -1;
  if (zjhost::enter("PHYS_MAT_ask_material_props", material)) return;
  const Object* m = zjhost::object_of_tag(material);
  if (m == nullptr || !OM_IsSubClass(m->class_id_, Orv::PHYS_materialClassId)) {
    zjhost::misuse(zjhost::kStrictWrongClass, "PHYS_MAT_ask_material_props: %u is no material", material);
    return;
  }
  if (name != nullptr) *name = zjhost::detail::copied_or_raise(SM_string_copy(Orv::OM::UserObjectName::Get(material).c_str()));
  if (type == nullptr) return;
  // The set is stored as a plain void pointer, not as a tag. value_or must be asked for exactly
  // that type, since any other would give the fallback.
  const auto* set = static_cast<const Object*>(value_or<void*>(m, Orv::ATT_material__PHYS_material9343, nullptr));
  if (set == nullptr) return;
  if (OM_IsSubClass(set->class_id_, Orv::SFMAT_material_isoClassId))
    *type = 0;
  else if (OM_IsSubClass(set->class_id_, Orv::SFMAT_material_orthoClassId))
    *type = 1;
  else if (OM_IsSubClass(set->class_id_, Orv::SFMAT_material_anisoClassId))
    *type = 2;
}

void PHYS_MAT_list_objects(tag_t material, int* count, tag_t** objects) {
  zjhost::detail::hand_out<tag_t>({}, count, objects);
  if (zjhost::enter("PHYS_MAT_list_objects", material)) return;
  const Object* m = zjhost::object_of_tag(material);
  if (m == nullptr) {
    zjhost::misuse(zjhost::kStrictUnknownTag, "PHYS_MAT_list_objects: tag %u names no object", material);
    return;
  }
  // A user deleted since it was linked left a null entry: it uses the material no more.
  std::vector<tag_t> users = tags_of(m, kUsers);
  // Only the copy is filtered; the material's stored list keeps the dead tags, and material_users
  // still returns them.
  users.erase(std::remove_if(users.begin(), users.end(),
                             [](tag_t user) { return zjhost::object_of_tag(user) == nullptr; }),
              users.end());
  zjhost::detail::hand_out(users, count, objects);
}

void PHYS_MAT_unlink_object(tag_t material, tag_t object) {
  if (zjhost::enter("PHYS_MAT_unlink_object", material, object)) return;
  Object* m = zjhost::object_of_tag(material);
  if (m == nullptr) {
    zjhost::misuse(zjhost::kStrictUnknownTag, "PHYS_MAT_unlink_object: tag %u names no object", material);
    return;
  }
  auto users = tags_of(m, kUsers);
  // Removes every entry of the object. If it is not listed, the list stays the same and no misuse
  // is reported.
  users.erase(std::remove(users.begin(), users.end(), object), users.end());
  m->attributes_[kUsers.id] = users;
}

namespace zjhost::sim {

// Creates the object only; add_part_language or SFOM_LANG__link_language_to_master puts it on the
// part. No incompleteness is set, so it reads as complete.
tag_t add_language(const std::string& full_name, const std::string& solver, int model_kind) {
  Object* o = OM_create_object(Orv::SFEM_FEA_LanguageClassId);
  if (o == nullptr) return NULL_TAG;
  o->attributes_[Orv::ATT_name__SFEM8887.id] = full_name;
  if (!solver.empty()) o->attributes_[Orv::ATT_solver__SFEM_lang8883.id] = solver;
  o->attributes_[kModelKind.id] = model_kind;
  return o->GetTag();
}
void set_language_incomplete(tag_t language, bool on) {
  if (Object* o = object_of_tag(language)) o->attributes_[kIncomplete.id] = on ? 1 : 0;
}
// A language already listed is moved, not doubled: adding 5 to 5, 7, 9 as not current gives 7, 9,
// 5. That does not clear the master's current language, even if it is this one.
void add_part_language(tag_t language, bool current) {
  Object* m = master();
  if (m == nullptr) return;
  auto list = tags_of(m, kLanguages);
  list.erase(std::remove(list.begin(), list.end(), language), list.end());
  if (current) {
    list.insert(list.begin(), language);
    m->attributes_[Orv::ATT_language__SFEM3544.id] = language;
  } else {
    list.push_back(language);
  }
  m->attributes_[kLanguages.id] = list;
}
// Creates no object; the entry becomes a language when SFOM_LANG_load_languages next runs.
void add_library_language(const std::string& full_name, const std::string& solver, int model_kind) {
  state().library.push_back({full_name, solver, model_kind});
}
tag_t add_descriptor(tag_t language, int kind, const std::string& name, std::vector<tag_t> users) {
  Object* l = object_of_tag(language);
  Object* d = OM_create_object(Orv::SFEM_FEA_DescriptorClassId);
  if (l == nullptr || d == nullptr) return NULL_TAG;
  d->attributes_[Orv::ATT_name__SFEM8887.id] = name;
  d->attributes_[kDescriptorKind.id] = kind;
  d->attributes_[kUsers.id] = std::move(users);
  // The language's list is what ties the descriptor to it: matching and deletion both find
  // descriptors through this list.
  auto list = tags_of(l, kKindDescriptors);
  list.push_back(d->GetTag());
  l->attributes_[kKindDescriptors.id] = list;
  return d->GetTag();
}
// The pairing is stored on the old descriptor only, so it works in one direction: a switch back
// needs a pairing of its own or equal names.
void pair_descriptors(tag_t old_descriptor, tag_t new_descriptor) {
  if (Object* o = object_of_tag(old_descriptor)) o->attributes_[kPairedWith.id] = new_descriptor;
}
std::vector<tag_t> descriptor_users(tag_t descriptor) { return tags_of(object_of_tag(descriptor), kUsers); }
int axisym_axis() { return state().axis; }
void set_material_users(tag_t material, std::vector<tag_t> users) {
  if (Object* o = object_of_tag(material)) o->attributes_[kUsers.id] = std::move(users);
}
std::vector<tag_t> material_users(tag_t material) { return tags_of(object_of_tag(material), kUsers); }

}  // namespace zjhost::sim

namespace zjhost::sim::detail {
// The master can still hold the tag of a language destroyed by other means, so a tag without an
// object counts as no current language.
tag_t current_language() {
  const Object* m = master();
  const tag_t current = value_or<tag_t>(m, Orv::ATT_language__SFEM3544, NULL_TAG);
  return zjhost::object_of_tag(current) == nullptr ? NULL_TAG : current;
}
}  // namespace zjhost::sim::detail
