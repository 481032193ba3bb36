// Routing library of the host stand-in: what the segment fix-ups ask of segments,
// part types, DCM3 constraint data and spline path extensions.
#include <map>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/routing.h"
#include "zjhost/saved_state.h"
#include "zjhost/smart_objects.h"
#include "zjhost/system.h"

namespace {
Orv::OM::AttributeId att(const char* cls, const char* member) { return zjhost::attribute_id(cls, member, true); }

// The sets hold tags for which the answer is yes; the maps hold values, and a missing key has a
// defined answer in each question. The functions at the end of the file fill all of these except
// charx, which is written by ROUTE_set_charx_int_value and read_charx.
struct FixupFacts {
  std::set<tag_t> interior, piggy_back, dcm3_parts;
  std::map<std::pair<tag_t, tag_t>, int> joining;
  std::map<tag_t, std::vector<int>> constraint_counts;
  std::map<tag_t, std::vector<tag_t>> extensions;
  // Pairs sort by part type first and then by name, which keeps the characteristics of one part
  // type next to each other. charx_value relies on that order.
  std::map<std::pair<tag_t, std::string>, int> charx;
};
FixupFacts& facts() {
  static FixupFacts f;
  return f;
}
// Replacing the whole struct also covers members added later, without a change to the hook.
[[maybe_unused]] const bool kReset =
    (zjhost::register_reset_hook("routing fix-ups", [] { facts() = FixupFacts{}; }), true);

// A saved part keeps the characteristics set on a part type: [name, value] by name.
using SavedJson = zjhost::saved::json;
// Returns a null value instead of an empty list when the part type has no characteristics.
SavedJson charx_value(tag_t part_type, const zjhost::saved::Codec& codec) {
  SavedJson out = SavedJson::array();
  // An empty name sorts before any other, so lower_bound lands on the first entry of the part type
  // and the loop stops at the next tag. With (7,A)=1, (7,B)=2 and (8,A)=3, part type 7 gives
  // [[A,1],[B,2]].
  for (auto it = facts().charx.lower_bound({part_type, std::string()});
       it != facts().charx.end() && it->first.first == part_type; ++it)
    out.push_back({codec.text(it->first.second), it->second});
  return out.empty() ? SavedJson() : out;
}
void read_charx(tag_t part_type, const SavedJson& v, const zjhost::saved::Codec& codec) {
  using namespace zjhost::saved;
  // Values are collected here first, so an exception from a bad entry leaves the stored facts
  // untouched.
  std::map<std::string, int> values;
  for (const SavedJson& e : as_list(v, 0, "route_characteristics")) {
    as_list(e, 2, "a characteristic [name, value]");
    std::string name = codec.text(e[0]);
    // emplace does not replace an existing key and reports false in second, so [[A,1],[A,2]] is
    // rejected instead of one value silently winning.
    if (!values.emplace(name, as_int(e[1], "the value of " + name)).second)
      throw BadValue("characteristic \"" + name + "\" is given twice");
  }
  // This merges: names in the list are overwritten, and names already stored but not in the list
  // stay.
  for (auto& [name, value] : values) facts().charx[{part_type, name}] = value;
}
// Registers writer and reader under one member name; the two must agree on the [name, value]
// layout.
[[maybe_unused]] const bool kCharxSaved =
    zjhost::saved::add_member(zjhost::saved::Scope::item, {"route_characteristics", &charx_value, &read_charx});

// Gives null when the curve has no parms or parms of another class, so callers must test the
// result. The IsSubClass check is what makes the static_cast valid.
Orv::Routing::SegmentParms* segment_parms(tag_t curve) {
  Orv::SO_parms* p = SO_ask_parms(curve);
  return p != nullptr && Orv::OM::IsSubClass(p->GetClassId(), Orv::Routing::SegmentParmsClassId)
             ? static_cast<Orv::Routing::SegmentParms*>(p)
             : nullptr;
}
}  // namespace

namespace Orv {
OM::ClassId ROUTE_segment_setClassId = zjhost::register_host_class("Orv::ROUTE_segment_set", "Orv::OM::TaggedObject");
OM::ClassId ROUTE_part_anchorClassId = zjhost::register_host_class("Orv::ROUTE_part_anchor", "Orv::OM::TaggedObject");
OM::AttributeId ControlPointFields::flagAttId = att("Orv::ROUTE_control_point", "control_flag");
namespace Routing {
OM::ClassId SplinePathExtensionClassId =
    zjhost::register_host_class("Orv::Routing::SplinePathExtension", "Orv::OM::TaggedObject");
OM::AttributeId SplinePathExtension::objects1AttId = att("Orv::Routing::SplinePathExtension", "objects1");
OM::AttributeId SplinePathExtension::objects2AttId = att("Orv::Routing::SplinePathExtension", "objects2");
// The id is held in BCurveSegmentFields but names an attribute of SegmentParms.
OM::AttributeId BCurveSegmentFields::m_splineDataConstraintAttId =
    att("Orv::Routing::SegmentParms", "m_splineDataConstraint");

// Reports the call and leaves the parms as they are; null parms are reported as NULL_TAG.
void UpdateSegmentParmsQJ70(SegmentParms* parms) {
  zjhost::enter_j("Orv::Routing::SegmentParms::UpdateQJ70", parms == nullptr ? NULL_TAG : parms->GetTag());
}
void UpdateSegmentParms(SegmentParms* parms, int argument) {
  zjhost::enter_j("Orv::Routing::SegmentParms::Update", parms == nullptr ? NULL_TAG : parms->GetTag(), argument);
}
// The list is cleared before anything else, so a null type or an early return leaves it empty and
// not stale. The pointer to the list itself must not be null.
void AskSplinePathExtensions(const ROUTE_part_type* type, std::vector<tag_t>* extensions) {
  extensions->clear();
  if (type == nullptr || zjhost::enter("Orv::ROUTE_part_type::AskSplinePathExtensions", type->GetTag())) return;
  *extensions = facts().extensions[type->GetTag()];
}
}  // namespace Routing
}  // namespace Orv

void ES_ROUTE_ask_rcp_position(tag_t rcp, double xyz[3]) {
  // Zeroing first means every early exit below leaves the origin in xyz.
  xyz[0] = xyz[1] = xyz[2] = 0.0;
  if (zjhost::enter("ES_ROUTE_ask_rcp_position", rcp)) return;
  Orv::OM::Object* o = zjhost::object_of_tag(rcp);
  // A tag of the wrong kind is reported as misuse, whereas a position object with no stored
  // position just yields the origin.
  if (o == nullptr || !Orv::OM::IsSubClass(o->GetClassId(), Orv::ROUTE_positionClassId)) {
    zjhost::misuse(zjhost::kStrictBadArgument, "ES_ROUTE_ask_rcp_position: tag %u is no RCP", rcp);
    return;
  }
  auto it = o->attributes_.find(Orv::ROUTE_position::positionAttId.id);
  if (it == o->attributes_.end()) return;
  // Copies at most three values and tolerates a shorter list: {5, 6} gives (5, 6, 0).
  if (const auto* v = std::get_if<std::vector<double>>(&it->second))
    for (std::size_t i = 0; i < 3 && i < v->size(); ++i) xyz[i] = (*v)[i];
}

bool ES_ROUTE_is_segment_fixed_length(tag_t segment) {
  if (zjhost::enter("ES_ROUTE_is_segment_fixed_length", segment)) return false;
  Orv::Routing::SegmentParms* p = segment_parms(segment);
  if (p == nullptr) return false;
  // The fixed length is not kept on the segment: its parms lead to the follow curve, and that
  // curve's own parms must be of the fixed-length class with a nonzero flag.
  Orv::SO_parms* f = SO_ask_parms(Orv::Routing::GetFollowCurve(p));
  return f != nullptr && Orv::OM::IsSubClass(f->GetClassId(), Orv::BCURVE_fixed_length_parmsClassId) &&
         OM_ask_int(f, Orv::BCURVE_fixed_length_parms::fixedLengthAttId) != 0;
}
bool ES_ROUTE_is_segment_interior(tag_t segment) {
  if (zjhost::enter("ES_ROUTE_is_segment_interior", segment)) return false;
  return facts().interior.count(segment) != 0;
}
bool ROUTE_is_segment_piggy_back(tag_t segment) {
  if (zjhost::enter("ROUTE_is_segment_piggy_back", segment)) return false;
  return facts().piggy_back.count(segment) != 0;
}
// For a curve without segment parms t0 and t1 are not written, so callers should initialise them.
void ES_ROUTE_ask_segment_follow_parms(tag_t segment, double* t0, double* t1) {
  if (zjhost::enter("ES_ROUTE_ask_segment_follow_parms", segment)) return;
  if (Orv::Routing::SegmentParms* p = segment_parms(segment)) {
    *t0 = OM_ask_real(p, Orv::Routing::SegmentFields::t0AttId);
    *t1 = OM_ask_real(p, Orv::Routing::SegmentFields::t1AttId);
  }
}
// The six numbers are start xyz followed by end xyz: {0,0,0,100,0,0} starts at the origin and ends
// at (100,0,0). A curve without segment parms is left alone.
void ES_ROUTE_set_segment_end_pnts(tag_t segment, const double points[6]) {
  if (zjhost::enter("ES_ROUTE_set_segment_end_pnts", segment)) return;
  if (Orv::Routing::SegmentParms* p = segment_parms(segment)) {
    OM_set_reals(p, Orv::Routing::SegmentParms::startAttId, 0, 3, points);
    OM_set_reals(p, Orv::Routing::SegmentParms::endAttId, 0, 3, points + 3);
  }
}

// False means nothing was stored under that name, and *value is then unchanged. The name becomes a
// std::string key, so it must not be null.
bool ROUTE_ask_charx_int_value(tag_t part_type, const char* name, int* value) {
  if (zjhost::enter("ROUTE_ask_charx_int_value", part_type, name)) return false;
  auto it = facts().charx.find({part_type, name});
  if (it == facts().charx.end()) return false;
  *value = it->second;
  return true;
}
// Values set here are the ones charx_value writes out with a saved part.
void ROUTE_set_charx_int_value(tag_t part_type, const char* name, int value) {
  if (zjhost::enter("ROUTE_set_charx_int_value", part_type, name, value)) return;
  facts().charx[{part_type, name}] = value;
}

bool ROUTE_is_dcm3_active(tag_t part) {
  if (zjhost::enter("ROUTE_is_dcm3_active", part)) return false;
  // set_dcm3_active maps its tag through rm_part_of as well; both sides must keep doing so or the
  // lookup would miss.
  return facts().dcm3_parts.count(zjhost::rm_part_of(part)) != 0;
}
// When enter supplies a status, that status is returned in place of the count.
int ROUTE_dcm3_find_joining_constraints(tag_t segment, tag_t end_object) {
  if (auto st = zjhost::enter("ROUTE_dcm3_find_joining_constraints", segment, end_object)) return *st;
  auto it = facts().joining.find({segment, end_object});
  return it == facts().joining.end() ? 0 : it->second;
}
// Takes the end object first, the reverse of ROUTE_dcm3_find_joining_constraints. It does not
// change the stored joining count, which comes from set_joining_constraints.
void ROUTE_dcm3_attach_obj_to_segment(tag_t end_object, tag_t segment, int flag) {
  zjhost::enter_j("ROUTE_dcm3_attach_obj_to_segment", end_object, segment, flag);
}
void ROUTE_dcm3_fixup_system_attachments(tag_t segment) {
  zjhost::enter_j("ROUTE_dcm3_fixup_system_attachments", segment);
}
void ROUTE_fixup_bend_corner_constraints(tag_t corner) {
  zjhost::enter_j("ROUTE_fixup_bend_corner_constraints", corner);
}
// Returns a copy, so changing the result does not affect the stored counts. An object without
// counts gives an empty vector, not a list of zeros.
std::vector<int> ROUTE_dcm3_get_count_of_constraint_types(tag_t object) {
  if (zjhost::enter("ROUTE_dcm3_get_count_of_constraint_types", object)) return {};
  auto it = facts().constraint_counts.find(object);
  return it == facts().constraint_counts.end() ? std::vector<int>{} : it->second;
}

namespace zjhost::routing {
// Inserting a tag twice or erasing an absent one has no effect, so the switch can be set
// repeatedly without checking its state.
void set_interior(tag_t segment, bool on) {
  if (on) facts().interior.insert(segment); else facts().interior.erase(segment);
}
void set_piggy_back(tag_t segment, bool on) {
  if (on) facts().piggy_back.insert(segment); else facts().piggy_back.erase(segment);
}
void set_dcm3_active(tag_t part, bool on) {
  if (on) facts().dcm3_parts.insert(zjhost::rm_part_of(part)); else facts().dcm3_parts.erase(zjhost::rm_part_of(part));
}
// Storing a count of 0 reads back the same as having no entry.
void set_joining_constraints(tag_t segment, tag_t end_object, int count) {
  facts().joining[{segment, end_object}] = count;
}
// Replaces the whole list for the object instead of adding to it. The vector is taken by value and
// moved into the table.
void set_constraint_counts(tag_t object, std::vector<int> counts) {
  facts().constraint_counts[object] = std::move(counts);
}
void set_spline_path_extensions(tag_t part_type, std::vector<tag_t> extensions) {
  facts().extensions[part_type] = std::move(extensions);
}
}  // namespace zjhost::routing
