// Views family: silhouettes - groups and parameter objects, the keyed group set,
// copies onto the current layer, display words, and the curves made from the
// geometry of old silhouette groups.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "views_internal.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/saved_state.h"
#include "zjhost/system.h"
#include "zjhost/views.h"

using Orv::OM::ClassId;

namespace {

// Builds the group in storage supplied by the caller, which must be at least the sizeof(SL_group)
// registered with it below. Null storage gives null and no construction.
Orv::OM::Object* construct_group(void* memory, int, void*) {
  return memory == nullptr ? nullptr : new (memory) SL_group;
}

// The class must be registered first, since its id is what the entity type and the constructor are
// attached to.
ClassId sl_group_class() {
  ClassId id = zjhost::register_host_class("SL_group", "DEDGE_group");
  zjhost::rm::set_class_entity_type(id, 201, 0);
  zjhost::set_host_class_constructor(id, &construct_group, sizeof(SL_group));
  return id;
}

struct Silhouettes {
  std::map<tag_t, SL_data_s> data;
  std::map<tag_t, tag_t> geometry;
  // Each set is a list of ((view, body), group) in order of insertion. Keys may repeat, and a
  // lookup takes the earliest.
  std::map<int, std::vector<std::pair<std::pair<tag_t, tag_t>, tag_t>>> sets;
  // Starts at 1, so no set has the id 0 that DEDGE_create_set returns when it ends early.
  int next_set = 1;
  bool copying = false;
  // Maps an original to its latest copy. Neither beginning nor ending a copy clears it, so the LM_
  // queries still answer after the copy has ended.
  std::map<tag_t, tag_t> copies;
};
Silhouettes& sil() {
  static auto* s = new Silhouettes;
  return *s;
}
// A reset also puts next_set back to 1, so set ids are handed out again and an id kept from before
// may then name a different set.
[[maybe_unused]] const bool kSilhouettesReset =
    (zjhost::register_reset_hook("views silhouettes", [] { sil() = Silhouettes{}; }), true);

// rmrdsp takes its arguments by address, so the by-value parameters serve as the storage. The
// result is 0 if rmrdsp writes nothing.
int display_word(tag_t entity, int word) {
  int value = 0;
  rmrdsp(&entity, &word, &value);
  return value;
}
void write_display_word(tag_t entity, int word, int value) { rmwdsp(&entity, &word, &value); }

// A curve entity of the type in the part, with its reals as one [2] record and, when
// given, its matrix.

}  // namespace

ClassId SL_groupClassId = sl_group_class();
// B-curves that OM_create_object makes become entities of type 9.
[[maybe_unused]] const bool kBcurveType =
    (zjhost::rm::set_class_entity_type(zjhost::register_host_class("Orv::BCURVE", "Orv::RM_entity"), 9, 0), true);
ClassId SL_parmsClassId = zjhost::register_host_class("SL_parms", "Orv::RM_entity");
// Statics in one file are initialized from top to bottom, so SL_parms is registered by the time it
// is named as the parent here. Keep this order.
ClassId ANN_THD_sl_parmsClassId = zjhost::register_host_class("ANN_THD_sl_parms", "SL_parms");

SL_group::~SL_group() = default;
void SL_group::AddCurve(tag_t curve) {
  if (zjhost::enter_j("SL_group::AddCurve", GetTag(), curve)) return;
  curves_.push_back(curve);
}
void SL_group::Finish() {
  if (zjhost::enter_j("SL_group::Finish", GetTag())) return;
  finished_ = true;
}

void DEDGE_convert_to_so(tag_t curve, ClassId cls) {
  if (zjhost::enter_j("DEDGE_convert_to_so", curve, zjhost::class_name(cls))) return;
  RM_change_entity_class(curve, cls, -1, nullptr);
}
void SL_set_data(tag_t curve, tag_t face, int type, int style, int extra1, int extra2) {
  if (zjhost::enter_j("SL_set_data", curve, face, type, style, extra1, extra2)) return;
  // Replaces any earlier data of the curve as a whole. The braces fill SL_data_s by position, so
  // their order must match its members.
  sil().data[curve] = SL_data_s{face, type, style, extra1, extra2};
}

DEDGE_set_t DEDGE_create_set() {
  if (zjhost::enter_j("DEDGE_create_set")) return 0;
  // Ids go up by one and deleting a set does not free its id, so an old id is not reused before a
  // reset.
  int id = sil().next_set++;
  // This creates the empty set, although it looks like a statement without effect. Without it,
  // inserting into or looking up in the new set would be reported as misuse.
  sil().sets[id];
  return id;
}
tag_t OM_lookup_in_set(DEDGE_set_t set, tag_t view, tag_t body) {
  if (zjhost::enter("OM_lookup_in_set", set, view, body)) return NULL_TAG;
  auto it = sil().sets.find(set);
  if (it == sil().sets.end()) {
    zjhost::misuse(zjhost::kStrictBadArgument, "OM_lookup_in_set: no set %d", set);
    return NULL_TAG;
  }
  // Scans from the front and returns the first match. A key that is not there gives NULL_TAG
  // quietly, whereas an unknown set is misuse.
  for (const auto& [key, group] : it->second)
    if (key == std::make_pair(view, body)) return group;
  return NULL_TAG;
}
void OM_insert_into_set(DEDGE_set_t set, tag_t view, tag_t body, tag_t group) {
  if (zjhost::enter("OM_insert_into_set", set, view, body, group)) return;
  auto it = sil().sets.find(set);
  if (it == sil().sets.end()) {
    zjhost::misuse(zjhost::kStrictBadArgument, "OM_insert_into_set: no set %d", set);
    return;
  }
  // Appends without looking for the key. A second group under the same view and body is passed
  // over by the lookup but still visited by OM_for_all_in_set.
  it->second.push_back({{view, body}, group});
}
void OM_for_all_in_set(DEDGE_set_t set, void (*fn)(tag_t group, void* data), void* data) {
  if (zjhost::enter("OM_for_all_in_set", set)) return;
  auto it = sil().sets.find(set);
  if (it == sil().sets.end()) return;
  // Walks a copy, so fn may insert into the set or delete it without upsetting the loop; groups
  // added meanwhile are not visited in this pass. An unknown set simply has nothing to visit.
  const auto members = it->second;
  for (const auto& m : members) fn(m.second, data);
}
void OM_delete_set(DEDGE_set_t set) {
  // Erasing an id that has no set does nothing, so a repeated delete is harmless to the other
  // sets.
  zjhost::releasing("OM_delete_set", [set] { sil().sets.erase(set); }, set);
}

void ES_begin_copy_to_layer() {
  if (zjhost::enter_j("ES_begin_copy_to_layer")) return;
  sil().copying = true;
}
tag_t ES_copy_entity_onto_layer(tag_t entity, int layer) {
  if (zjhost::enter_j("ES_copy_entity_onto_layer", entity, layer)) return NULL_TAG;
  const zjhost::rm::Entity* e = zjhost::rm::find_entity(entity);
  // Needs both an entity that can be found and an open copy, begun by ES_begin_copy_to_layer and
  // not yet ended.
  if (e == nullptr || !sil().copying) {
    zjhost::misuse(zjhost::kStrictBadArgument, "ES_copy_entity_onto_layer: %u (copying %d)", entity,
                   sil().copying ? 1 : 0);
    return NULL_TAG;
  }
  // Held as a vector of its own and read before the new entity is made; after create_entity
  // returns, neither e nor the original's records are touched.
  const std::vector<zjhost::rm::CodeRecords> codes = e->codes();
  tag_t copy = zjhost::rm::create_entity(e->rm_part(), e->type(), e->subtype());
  // Each record is taken by value, so clearing a field and moving it into the copy leave the
  // original as it was.
  for (const zjhost::rm::CodeRecords& c : codes)
    for (zjhost::rm::Record r : c.records) {
      // Cleared so that the copy does not carry over the tag that the original's record holds
      // here.
      r.complex = NULL_TAG;
      zjhost::rm::add_record(copy, c.code, std::move(r));
    }
  // A negative layer means the work layer, with 1 standing if dsp451 writes nothing. So -1 goes to
  // the work layer, while 0 and 5 are passed on as given.
  int work_layer = 1;
  if (layer < 0) dsp451(&work_layer);
  ES_set_layer(copy, layer < 0 ? work_layer : layer);
  // Copying the same entity again overwrites this entry, so LM_ask_related_entity gives the newest
  // copy.
  sil().copies[entity] = copy;
  return copy;
}
void ES_end_copy_to_layer_normal() {
  if (zjhost::enter_j("ES_end_copy_to_layer_normal")) return;
  sil().copying = false;
}
void ES_end_copy_to_layer_upon_error() {
  // Closes the copy as the normal end does, but through releasing and not enter_j. Copies already
  // made are kept, along with their entries in the list.
  zjhost::releasing("ES_end_copy_to_layer_upon_error", [] { sil().copying = false; });
}
logical LM_is_entity_on_list(tag_t entity) {
  if (auto st = zjhost::enter("LM_is_entity_on_list", entity)) return *st != 0;
  // The key is the original, so asking with the tag of a copy gives false unless that copy was
  // itself copied.
  return sil().copies.count(entity) != 0;
}
tag_t LM_ask_related_entity(tag_t entity) {
  if (zjhost::enter("LM_ask_related_entity", entity)) return NULL_TAG;
  auto it = sil().copies.find(entity);
  return it == sil().copies.end() ? NULL_TAG : it->second;
}

// Width is display word 2 and font is word 3, the same words that ES_write_width and ES_write_font
// write. Both pointers must be valid, as they are used without a test.
void es0011(const tag_t* entity, int* width) {
  *width = 0;
  if (zjhost::enter("es0011", entity)) return;
  *width = display_word(*entity, 2);
}
void es0012(const tag_t* entity, int* font) {
  *font = 0;
  if (zjhost::enter("es0012", entity)) return;
  *font = display_word(*entity, 3);
}
int ES_ask_line_font(tag_t entity) {
  if (auto st = zjhost::enter("ES_ask_line_font", entity)) return *st;
  return display_word(entity, 3);
}
void ES_write_color(tag_t entity, int color) {
  if (zjhost::enter("ES_write_color", entity, color)) return;
  write_display_word(entity, 4, color);
}
void ES_write_font(tag_t entity, int font) {
  if (zjhost::enter("ES_write_font", entity, font)) return;
  write_display_word(entity, 3, font);
}
void ES_write_width(tag_t entity, int width) {
  if (zjhost::enter("ES_write_width", entity, width)) return;
  write_display_word(entity, 2, width);
}
int ES_VDG_ask_view_count(tag_t entity) {
  if (auto st = zjhost::enter("ES_VDG_ask_view_count", entity)) return *st;
  // The count comes from a yes or no test, so it is 0 or 1.
  return ES_VDG_is_dependent(entity) ? 1 : 0;
}
void ES_VDE_copy(tag_t from, tag_t view, tag_t to) {
  if (zjhost::enter_j("ES_VDE_copy", from, view, to)) return;
  // Copies the erased flag, the entire display and the edits together. vde() creates missing
  // entries, so a source without any puts the target back to defaults. Adding to a std::map leaves
  // references valid, so both sides can be held at once.
  zjhost::views::vde(to, view) = zjhost::views::vde(from, view);
}
void eswgeo(const tag_t* entity, const tag_t* geometry) {
  if (zjhost::enter_j("eswgeo", entity, geometry)) return;
  sil().geometry[*entity] = *geometry;
}

namespace zjhost::views {
// The pointer leads into the map: a later SL_set_data for the curve changes what it shows, and a
// reset makes it dangle. Null means the curve has no data.
const SL_data_s* sl_data(tag_t curve) {
  auto it = sil().data.find(curve);
  return it == sil().data.end() ? nullptr : &it->second;
}
tag_t geometry_of(tag_t entity) {
  auto it = sil().geometry.find(entity);
  return it == sil().geometry.end() ? NULL_TAG : it->second;
}
bool copy_to_layer_open() { return sil().copying; }
// Adds the pair directly, without asking for an open copy as ES_copy_entity_onto_layer does.
void put_on_copy_list(tag_t entity, tag_t copy) { sil().copies[entity] = copy; }
// Counts sets created and not yet deleted, empty ones included.
int live_sets() { return static_cast<int>(sil().sets.size()); }
}  // namespace zjhost::views

// A saved part keeps a silhouette curve's data (its face and four values) and the
// geometry of an entity that eswgeo gave it.
namespace {
using zjhost::saved::BadValue;
using zjhost::saved::Codec;
using zjhost::saved::json;

[[maybe_unused]] const bool kSilhouettesSaved =
    zjhost::saved::add_member(
        zjhost::saved::Scope::item,
        {"silhouette_data",
         [](tag_t t, const Codec& c) -> json {
           auto it = sil().data.find(t);
           // A curve without data gives null, so it is kept apart from one whose four values are
           // 0.
           if (it == sil().data.end()) return nullptr;
           const SL_data_s& d = it->second;
           return zjhost::views::detail::object_of("face", c.link(d.face), "type", d.type, "style", d.style, "extra1",
                                                   d.extra1, "extra2", d.extra2);
         },
         [](tag_t t, const json& v, const Codec& c) {
           const std::string what = "silhouette data";
           zjhost::saved::as_object(v, {"face", "type", "style", "extra1", "extra2"}, what);
           SL_data_s d{};
           d.type = zjhost::saved::as_int(zjhost::saved::need(v, "type", what), "type");
           d.style = zjhost::saved::as_int(zjhost::saved::need(v, "style", what), "style");
           d.extra1 = zjhost::saved::as_int(zjhost::saved::need(v, "extra1", what), "extra1");
           d.extra2 = zjhost::saved::as_int(zjhost::saved::need(v, "extra2", what), "extra2");
           // The face is saved as a link and turned back into a tag here, since tags are not what
           // the part stores. All five keys are required, and the map is written once the whole
           // record has been read.
           d.face = c.tag(zjhost::saved::need(v, "face", what));
           sil().data[t] = d;
         }}) &&
    zjhost::saved::add_member(zjhost::saved::Scope::item,
                              {"silhouette_geometry",
                               [](tag_t t, const Codec& c) -> json {
                                 auto it = sil().geometry.find(t);
                                 // Follows the same rule: null when eswgeo gave the entity no
                                 // geometry, otherwise a link that the reader turns back into a
                                 // tag.
                                 return it == sil().geometry.end() ? json() : c.link(it->second);
                               },
                               [](tag_t t, const json& v, const Codec& c) { sil().geometry[t] = c.tag(v); }});
}  // namespace
