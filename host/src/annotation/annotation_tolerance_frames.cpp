// Feature control frames and datum reference frames of the tolerance stand-in: frame
// references and datum associations are objects with named attributes, the rest is
// kept in the tolerance objects by tag; frame matching answers what a test queued and
// frame creation makes type-159 entities of the work part.
#include <sstream>
#include <string>
#include <vector>

#include "system/hand_out.h"
#include "zjhost/annotation.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

// Dynamic initialisation runs top to bottom within one source file, so TOL_FEAT_drf_base is
// registered before TOL_FEAT_drf_single names it as parent, and the FCF classes before their
// attributes. Keep a parent above its children when adding classes.
Orv::OM::ClassId FCFClassId = zjhost::register_host_class("FCF", "Orv::RM_entity");
Orv::OM::ClassId FCF_frame_refsClassId = zjhost::register_host_class("FCF_frame_refs", "Orv::OM::TaggedObject");
Orv::OM::ClassId FCF_datum_assocClassId = zjhost::register_host_class("FCF_datum_assoc", "Orv::OM::TaggedObject");
Orv::OM::ClassId TOL_FEAT_drf_baseClassId = zjhost::register_host_class("TOL_FEAT_drf_base", "Orv::RM_entity");
Orv::OM::ClassId TOL_FEAT_drf_singleClassId = zjhost::register_host_class("TOL_FEAT_drf_single", "TOL_FEAT_drf_base");
Orv::OM::AttributeId FCF_frame_refs::primaryAttId = zjhost::attribute_id("FCF_frame_refs", "primary", true);
Orv::OM::AttributeId FCF_frame_refs::secondaryAttId = zjhost::attribute_id("FCF_frame_refs", "secondary", true);
Orv::OM::AttributeId FCF_frame_refs::tertiaryAttId = zjhost::attribute_id("FCF_frame_refs", "tertiary", true);
Orv::OM::AttributeId FCF_frame_refs::reference_frameAttId =
    zjhost::attribute_id("FCF_frame_refs", "reference_frame", true);
Orv::OM::AttributeId FCF_datum_assoc::datumAttId = zjhost::attribute_id("FCF_datum_assoc", "datum", true);
Orv::OM::AttributeId FCF_datum_assoc::datum_featuresAttId =
    zjhost::attribute_id("FCF_datum_assoc", "datum_features", true);

namespace {

// Lets the ask functions read a field without a null test: a tag that has no tolerance object
// reads as one shared default Object, so the answer is that field's default. The result is const;
// FCF_change_zones goes through zjhost::tol::object to write.
const zjhost::tol::Object& view(tag_t tag) {
  static const zjhost::tol::Object kNone;
  const zjhost::tol::Object* o = zjhost::tol::find(tag);
  return o == nullptr ? kNone : *o;
}

struct FrameStore {
  // Pairs of part and units, one per part at most, because set_part_units overwrites a pair it
  // finds.
  std::vector<std::pair<tag_t, int>> units;
};
FrameStore& fs() {
  static FrameStore* s = new FrameStore;
  return *s;
}
// The hook assigns a fresh FrameStore, which drops the units of every part. The comma expression
// makes the registration run while this constant is initialised.
[[maybe_unused]] const bool kFramesRegistered =
    (zjhost::register_reset_hook("annotation tolerance frames", [] { fs() = FrameStore{}; }), true);

// Creates a type-159 entity in the work part, then moves it to the named class under
// TOL_FEAT_drf_base. The class is registered by name at call time, which is how
// TOL_FEAT_drf_composite gets its id without a variable in this file.
// TOL_FEAT_ask_datum_ref_frames walks the same entity type.
tag_t new_frame(const char* class_name) {
  tag_t rm_part = PART_ask_rm_part_of_part(zjhost::work_part());
  tag_t frame = zjhost::rm::create_entity(rm_part, 159, 0);
  RM_change_entity_class(frame, zjhost::register_host_class(class_name, "TOL_FEAT_drf_base"), -1, nullptr);
  return frame;
}

}  // namespace

void zjhost::tol::set_part_units(tag_t part, int units) {
  for (auto& [p, u] : fs().units)
    if (p == part) {
      u = units;
      return;
    }
  fs().units.emplace_back(part, units);
}

// Turns frame data into the text that the matching and creation calls pass on as an argument. The
// letter comes from the slot, so a skipped slot does not shift the others: datum 7 with indexes 1
// and 2 in slot 0, nothing in slot 1 and datum 9 without indexes in slot 2 give "P:7[1,2] T:9[]".
// Null data gives "null", while data with three null entries gives an empty text.
std::string zjhost::tol::describe(const PMI_FCF_frame_data_s* data) {
  if (data == nullptr) return "null";
  std::ostringstream out;
  const char* names[3] = {"P", "S", "T"};
  bool first = true;
  for (int k = 0; k < 3; ++k) {
    const PMI_FCF_datum_entry_s* e = data->entries[k];
    if (e == nullptr) continue;
    out << (first ? "" : " ") << names[k] << ':' << e->datum << '[';
    for (int i = 0; i < e->count; ++i) out << (i ? "," : "") << e->indexes[i];
    out << ']';
    first = false;
  }
  return out.str();
}

tag_t FCF_ask_frame_refs(tag_t fcf, int which) {
  if (zjhost::enter("FCF_ask_frame_refs", fcf, which)) return NULL_TAG;
  // Slots 0 and 1 are readable; another index gives NULL_TAG instead of reading outside the array.
  return which == 0 || which == 1 ? view(fcf).frame_refs[which] : NULL_TAG;
}
int FCF_ask_kind(tag_t fcf) {
  if (auto st = zjhost::enter("FCF_ask_kind", fcf)) return 0;
  return view(fcf).kind;
}
void FCF_frame_refs_set_units(tag_t frame_refs, int units, int version) {
  zjhost::enter_j("FCF_frame_refs_set_units", frame_refs, units, version);
}
logical FCF_datum_assoc_ask_datum_features(tag_t assoc, int* count, tag_t** features) {
  // The empty list goes out before enter is asked, so the outputs are written even when the call
  // ends early.
  zjhost::detail::hand_out(std::vector<tag_t>{}, count, features);
  if (zjhost::enter("FCF_datum_assoc_ask_datum_features", assoc)) return false;
  const zjhost::tol::Object& o = view(assoc);
  // False means the association has no datum features attribute at all; true can still come with a
  // count of 0.
  if (!o.has_datum_features) return false;
  zjhost::detail::hand_out(o.datum_features, count, features);
  return true;
}
int TOL_ask_part_units(tag_t top) {
  if (auto st = zjhost::enter("TOL_ask_part_units", top)) return 0;
  for (auto& [p, u] : fs().units)
    if (p == top) return u;
  // A part whose units were not set reads as 0.
  return 0;
}
void FCF_ask_data(tag_t fcf, FCF_callout_data_s** data) {
  *data = nullptr;
  if (zjhost::enter("FCF_ask_data", fcf)) return;
  auto* d = zjhost::detail::take_or_raise<FCF_callout_data_s>(1, "a feature control frame's data");
  *d = FCF_callout_data_s{};
  const auto& zones = view(fcf).zones;
  // The callout structure is filled with at most two zones, so three stored zones give a
  // zone_count of 2 and the third is left out.
  d->zone_count = static_cast<int>(std::min<std::size_t>(zones.size(), 2));
  for (int i = 0; i < d->zone_count; ++i) d->zones[i] = zones[static_cast<std::size_t>(i)];
  *data = d;
}
void FCF_change_zones(tag_t fcf, const FCF_callout_data_s* data, logical update) {
  // enter_j stands first in the condition so that a call with null data still passes through it
  // before returning.
  if (zjhost::enter_j("FCF_change_zones", fcf, static_cast<bool>(update)) || data == nullptr) return;
  // The count is clamped to 0..2 before it becomes a pointer range: -1 empties the stored zones,
  // and 5 copies two. The old zones are replaced, not extended.
  zjhost::tol::object(fcf).zones.assign(data->zones, data->zones + std::min(std::max(data->zone_count, 0), 2));
}
void FCF_free_callout_data(FCF_callout_data_s* data) {
  zjhost::releasing("FCF_free_callout_data", [data] { SM_free(data); });
}

void TOL_FEAT_free_frame_data(PMI_FCF_frame_data_s* data) {
  zjhost::releasing("TOL_FEAT_free_frame_data", [data] {
    if (data == nullptr) return;
    // Each entry owns its index array, so the array is released before the entry that points to
    // it, and the entries before the structure that holds them. Slots may be null, as in describe.
    for (PMI_FCF_datum_entry_s* e : data->entries) {
      if (e == nullptr) continue;
      SM_free(e->indexes);
      SM_free(e);
    }
    SM_free(data);
  });
}
int SYMBOL_ask_index(tag_t symbol) {
  if (auto st = zjhost::enter("SYMBOL_ask_index", symbol)) return 0;
  return view(symbol).symbol_index;
}
tag_t TOL_FEAT_ask_feature_of_object(tag_t object) {
  if (zjhost::enter("TOL_FEAT_ask_feature_of_object", object)) return NULL_TAG;
  return view(object).feature;
}
tag_t TOL_FEAT_ask_instance_of_dim_fcf(tag_t feature, tag_t fcf) {
  if (zjhost::enter("TOL_FEAT_ask_instance_of_dim_fcf", feature, fcf)) return NULL_TAG;
  // The instance is stored with the control frame; the feature is passed to enter and plays no
  // part in the lookup.
  return view(fcf).instance;
}
tag_t TOL_FEAT_instance_ask_frame(tag_t instance, tag_t fcf) {
  if (zjhost::enter("TOL_FEAT_instance_ask_frame", instance, fcf)) return NULL_TAG;
  return view(instance).frame;
}
tag_t TOL_FEAT_ask_owner(tag_t object) {
  if (zjhost::enter("TOL_FEAT_ask_owner", object)) return NULL_TAG;
  return view(object).owner;
}
tag_t TOL_FEAT_ask_counterpart(tag_t object) {
  if (zjhost::enter("TOL_FEAT_ask_counterpart", object)) return NULL_TAG;
  return view(object).counterpart;
}
void TOL_FEAT_ask_datum_ref_frames(tag_t part, int kind, int* count, tag_t** frames) {
  zjhost::detail::hand_out(std::vector<tag_t>{}, count, frames);
  if (zjhost::enter("TOL_FEAT_ask_datum_ref_frames", part, kind)) return;
  std::vector<tag_t> out;
  RM_type_cursor_t cursor{};
  tag_t frame = NULL_TAG;
  for (logical more = RM_cycle_entities_by_type(PART_ask_rm_part_of_part(part), 159, &frame, &cursor); more;
       more = RM_next_entity_of_type(&cursor, &frame))
    if (view(frame).kind == kind) out.push_back(frame);
  zjhost::detail::hand_out(out, count, frames);
}
// The candidate frames are not looked at: the answer is asked for by the described data, a, b and
// the count.
tag_t TOL_FEAT_ask_matching_frame_in_set(const PMI_FCF_frame_data_s* data, int a, int b, int count,
                                         const tag_t* /*frames*/) {
  return static_cast<tag_t>(
      zjhost::recorded_answer("TOL_FEAT_ask_matching_frame_in_set", 0, zjhost::tol::describe(data), a, b, count));
}
tag_t TOL_FEAT_ask_matching_frame(const PMI_FCF_frame_data_s* data, int a, int b) {
  return static_cast<tag_t>(zjhost::recorded_answer("TOL_FEAT_ask_matching_frame", 0, zjhost::tol::describe(data), a, b));
}
tag_t TOL_FEAT_convert_create_drf_single(tag_t fcf, const PMI_FCF_frame_data_s* data) {
  // The frame data is passed on here as text and is not stored with the new frame.
  if (zjhost::enter_j("TOL_FEAT_convert_create_drf_single", fcf, zjhost::tol::describe(data))) return NULL_TAG;
  return new_frame("TOL_FEAT_drf_single");
}
tag_t TOL_FEAT_create_drf_composite(tag_t fcf, tag_t first_frame, int tertiary) {
  if (zjhost::enter_j("TOL_FEAT_create_drf_composite", fcf, first_frame, tertiary)) return NULL_TAG;
  return new_frame("TOL_FEAT_drf_composite");
}
tag_t TOL_FEAT_ask_drf_of_component(tag_t feature, tag_t counterpart, tag_t fcf, logical composite) {
  return static_cast<tag_t>(zjhost::recorded_answer("TOL_FEAT_ask_drf_of_component", 0, feature, counterpart, fcf,
                                                    static_cast<bool>(composite)));
}
void TOL_FEAT_ask_features_of_frame(tag_t frame, int* count, tag_t** features) {
  zjhost::detail::hand_out(std::vector<tag_t>{}, count, features);
  if (zjhost::enter("TOL_FEAT_ask_features_of_frame", frame)) return;
  zjhost::detail::hand_out(view(frame).frame_features, count, features);
}
tag_t Orv::TOL_FEAT_master_model_refFactory::create_pull_reference(tag_t frame, tag_t owner, tag_t component_frame) {
  if (zjhost::enter_j("Orv::TOL_FEAT_master_model_refFactory::create_pull_reference", frame, owner, component_frame))
    return NULL_TAG;
  // The reference is a tagged object, not an entity of the part as the frames are; the three tags
  // are not attached to it here.
  return zjhost::tol::new_object(zjhost::register_host_class("TOL_FEAT_master_model_ref", "Orv::OM::TaggedObject"));
}
