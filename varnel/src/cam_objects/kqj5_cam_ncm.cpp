// The QJ5 non-cutting-move objects of an operation: its sets and their sub-objects, the
// parent links between them, their default values, the region distance, clearance
// geometry from the old clearance records and the clearance-move rule.
#include <algorithm>
#include <cstdlib>
#include <set>

#include "cam_objects/kqj5_cam.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/rm_codes.h"
#include "zjhost/smart_objects.h"

namespace varnel::cam {
namespace {

using Orv::PARAM;
using Orv::Cam::Ncm;
using kqj5::kPercent;
using kqj5::kAbsolute;
constexpr int kTypeXform = 219;

int rc(int index) { return RM__record_type_codes[index]; }

// An entity that is not an RM entity counts as length 0, so callers treat it as a missing record
// and do not go on to the rm readers.
int record_length(tag_t entity, int code, int record) {
  return RM_is_rm_entity(entity) ? RM_ask_record_length(entity, code, record) : 0;
}

// The six sets of an operation in number order (null where it has none).
void sets_of(const PARAM* op, Ncm* sets[6]) {
  for (int n = 0; n < 6; ++n) sets[n] = OPR_ask_ncm(op, n);
}

// Does nothing when either side is null, which lets the callers pass getters straight in for
// sub-objects that a set may not have.
void link(PARAM* object, PARAM* parent) {
  if (object != nullptr && parent != nullptr) object->SetParent(parent);
}

// Links every sub-object of the set to the same sub-object of set 0.
void link_to_set0(Ncm* set, Ncm* set0) {
  // Sets 1 and 2 are created with one side only; for the side they lack, link skips the call and
  // no parent is set.
  if (set == nullptr || set0 == nullptr) return;
  link(set->GetEngage(), set0->GetEngage());
  link(set->GetRetract(), set0->GetRetract());
  link(set->GetEngageClosed(), set0->GetEngageClosed());
  link(set->GetApproach(), set0->GetApproach());
  link(set->GetDeparture(), set0->GetDeparture());
  link(set->GetTraverse(), set0->GetTraverse());
}

// A tag can be set and still have no object behind it, so both are tested before a plane is built
// on it.
bool names_object(tag_t tag) { return tag != NULL_TAG && TAG_ask_pointer_of_tag(tag) != nullptr; }

}  // namespace

// ---------------------------------------------------------------------------
// Old records
// ---------------------------------------------------------------------------
bool kqj5_read_move_record(tag_t entity, Kqj5MoveRecord* out) {
  *out = Kqj5MoveRecord{};
  const int code = rc(kMoveRecordIndex);
  const int length = record_length(entity, code, 1);
  // The output was cleared first, so on false the caller holds zeros and NULL_TAG, not leftovers
  // of an earlier read.
  if (length < 1) return false;
  const int one = 1;
  rm407(&entity, &code, &one, &one, &out->t);
  // Item 1 is the tag, items 2 to 13 are the reals and items 50 to 61 the ints. Each is checked
  // against the record length: a record of length 51 fills all twelve reals but only i[0] and
  // i[1], and the rest stay 0.
  for (int k = 0; k < 12; ++k) {
    const int real_item = 2 + k, int_item = 50 + k;
    if (real_item <= length) rm423(&entity, &code, &one, &real_item, &one, &out->r[k]);
    if (int_item <= length) rm422(&entity, &code, &one, &int_item, &one, &out->i[k]);
  }
  return true;
}

int kqj5_element_count(tag_t entity) {
  const int code = rc(kMoveElementsIndex);
  return RM_is_rm_entity(entity) ? rm503(&entity, &code, nullptr) : 0;
}

tag_t kqj5_element_tag(tag_t entity, int element) {
  const int code = rc(kMoveElementsIndex);
  // Elements count from 1. The count is 0 for an entity that is not an RM entity, so the range
  // test also covers that case.
  if (element < 1 || element > kqj5_element_count(entity) || record_length(entity, code, element) < 1) return NULL_TAG;
  const int one = 1;
  tag_t tag = NULL_TAG;
  rm407(&entity, &code, &element, &one, &tag);
  return tag;
}

int kqj5_element_kind(tag_t entity, int element) {
  const int code = rc(kMoveElementsIndex);
  // The kind is the second item, so a record holding only the tag counts as kind 0.
  if (element < 1 || element > kqj5_element_count(entity) || record_length(entity, code, element) < 2) return 0;
  const int one = 1, two = 2;
  int kind = 0;
  rm422(&entity, &code, &element, &two, &one, &kind);
  return kind;
}

// Element 19 gives the first record and element 1 of each record leads to the next. For a chain A,
// B with 3 steps, the strict form gives NULL_TAG and the other gives B. With 1 step or fewer the
// result is A.
tag_t kqj5_clearance_record(tag_t old_record, int steps, bool strict_chain) {
  tag_t current = kqj5_element_tag(old_record, 19);
  if (current == NULL_TAG) return NULL_TAG;
  std::set<tag_t> seen{current};
  for (int s = 1; s < steps; ++s) {
    const tag_t next = kqj5_element_tag(current, 1);
    // A record met before counts as a missing link, so a chain that loops cannot send the search
    // round in circles.
    if (next == NULL_TAG || !seen.insert(next).second) return strict_chain ? NULL_TAG : current;
    current = next;
  }
  return current;
}

// ---------------------------------------------------------------------------
// Sets, sub-objects and their links
// ---------------------------------------------------------------------------
void KQJ5_cam_create_ncm_parts(PARAM* operation, NcmPartKind kind, Ncm* set) {
  if (operation == nullptr || set == nullptr) return;
  const tag_t part = CONTEXT_ask_work_part();
  const bool scopr = kqj5_is_scopr(operation);
  const bool pmop = kqj5_is_pmop_family(operation);
  // All makes both sides. For the surface-contour class EngageSide gives engage, approach and
  // traverse; for the planar-mill family RetractSide gives retract and traverse. The traverse
  // object is made for every kind.
  const bool engage_side = kind != NcmPartKind::RetractSide;
  const bool retract_side = kind != NcmPartKind::EngageSide;
  auto attach = [set](const Orv::OM::AttributeId& att, PARAM* object) {
    if (object != nullptr) OM_set_two_way_pointer(set, att, object);
  };
  if (engage_side) attach(Ncm::m_engageAttId, Orv::Cam::EngRetDataFactory::Create(part));
  if (retract_side) attach(Ncm::m_retractAttId, Orv::Cam::EngRetDataFactory::Create(part));
  if (pmop && engage_side) attach(Ncm::m_engageClosedAttId, Orv::Cam::EngRetDataFactory::Create(part));
  if (scopr && engage_side) attach(Ncm::m_approachAttId, Orv::Cam::AppDepDataFactory::Create(part));
  if (scopr && retract_side) attach(Ncm::m_departureAttId, Orv::Cam::AppDepDataFactory::Create(part));
  attach(Ncm::m_traverseAttId, Orv::Cam::TravDataFactory::Create(part));
}

void KQJ5_cam_create_ncm_sets(PARAM* operation) {
  if (operation == nullptr) return;
  const bool scopr = kqj5_is_scopr(operation);
  if (!scopr && !kqj5_is_pmop_family(operation)) return;
  const tag_t part = CONTEXT_ask_work_part();
  Ncm* sets[6] = {};
  for (int n = 0; n < 6; ++n) {
    // Planar-mill operations have no sets 3 and 5. Their slots stay null and keep the numbering,
    // so set 4 is still found at index 4.
    if (!scopr && (n == 3 || n == 5)) continue;
    sets[n] = Orv::Cam::NcmFactory::Create(part);
    const NcmPartKind kind = n == 1 ? NcmPartKind::EngageSide : n == 2 ? NcmPartKind::RetractSide : NcmPartKind::All;
    KQJ5_cam_create_ncm_parts(operation, kind, sets[n]);
  }
  // The sets go to the operation with their null slots. After that set 0 gets the operation as
  // parent and the others get set 0; link passes over the empty slots.
  OPR_set_ncms(operation, sets);
  link(sets[0], operation);
  for (int n = 1; n < 6; ++n) link(sets[n], sets[0]);
}

// Within set 0 retract hangs on engage and departure on approach, while engage, approach and
// traverse hang on the set. Sub-objects of sets 1 to 5 hang on their counterparts in set 0, so the
// parent of set 1's engage is set 0's engage. The parent of set 0 itself is not touched here.
void KQJ5_cam_link_scopr_ncm(PARAM* operation) {
  Ncm* sets[6];
  sets_of(operation, sets);
  Ncm* s0 = sets[0];
  if (s0 == nullptr) return;
  link(s0->GetRetract(), s0->GetEngage());
  link(s0->GetEngage(), s0);
  link(s0->GetDeparture(), s0->GetApproach());
  link(s0->GetApproach(), s0);
  link(s0->GetTraverse(), s0);
  for (int n = 1; n < 6; ++n) link_to_set0(sets[n], s0);
}

// The chain is longer than for surface contour: retract, engage, closed engage, set 0, operation.
// Each has the next as its parent.
void KQJ5_cam_link_pmop_ncm(PARAM* operation) {
  Ncm* sets[6];
  sets_of(operation, sets);
  Ncm* s0 = sets[0];
  if (s0 == nullptr) return;
  link(s0, operation);
  link(s0->GetEngageClosed(), s0);
  link(s0->GetEngage(), s0->GetEngageClosed());
  link(s0->GetRetract(), s0->GetEngage());
  link(s0->GetTraverse(), s0);
  // Only the sets that KQJ5_cam_create_ncm_sets makes for this family beside set 0.
  for (int n : {1, 2, 4}) {
    link(sets[n], s0);
    link_to_set0(sets[n], s0);
  }
}

// ---------------------------------------------------------------------------
// Defaults
// ---------------------------------------------------------------------------
void KQJ5_cam_set_engret_defaults(PARAM* move, int type, bool closed) {
  if (move == nullptr) return;
  // The counterpart of kqj5_int_twice for reals: first -1, then the value.
  auto real_twice = [move](int index, double value) {
    move->SetReal(index, -1.0);
    move->SetReal(index, value);
  };
  kqj5_int_twice(move, 6100, type);
  kqj5_length_twice(move, 6101, 90.0, kPercent);
  kqj5_length_twice(move, 6102, 50.0, kPercent, 5);
  kqj5_length_twice(move, 6103, 500.0, kPercent);
  kqj5_int_twice(move, 6118, 0);
  real_twice(6105, 0.0);
  real_twice(1341, closed ? 15.0 : 0.0);
  // Index 224 is written for a closed engage only; on an open move it keeps whatever it had.
  if (closed) kqj5_length_twice(move, 224, 0.0, kPercent);
  kqj5_length_twice(move, 6106, 90.0, kPercent);
  real_twice(6107, 90.0);
  kqj5_length_twice(move, 6108, 90.0, kPercent);
  kqj5_int_twice(move, 6109, 0);
  kqj5_int_twice(move, 6110, 0);
  kqj5_length_twice(move, 6111, 500.0, kPercent);
  kqj5_int_twice(move, 6120, 1);
  // Type 2000 gets no 6119 at all. For other types it is 0 percent on a closed engage and 50
  // percent on an open one.
  if (type != 2000) kqj5_length_twice(move, 6119, closed ? 0.0 : 50.0, kPercent);
}

void KQJ5_cam_set_traverse_defaults(PARAM* traverse) {
  if (traverse == nullptr) return;
  traverse->SetInt(6100, 710);
  kqj5_length(traverse, 6119, 50.0, kPercent);
}

void kqj5_set_scopr_engage_defaults(PARAM* engage) {
  if (engage == nullptr) return;
  engage->SetInt(6100, 100);
  kqj5_length(engage, 6101, 100.0, kPercent);
  kqj5_length(engage, 6102, 200.0, kPercent);
  engage->SetReal(6105, 0.0);
  engage->SetReal(1341, 0.0);
  engage->SetReal(6125, 15.0);
  kqj5_length(engage, 6106, 100.0, kPercent);
  engage->SetReal(6107, 90.0);
  kqj5_length(engage, 6108, 90.0, kPercent);
  // Written without a unit, so the unit already stored at 6122 stays in force.
  engage->SetLength(6122, 0.0);
  kqj5_length_twice(engage, 6111, 500.0, kPercent);
  kqj5_int_twice(engage, 6120, 1);
}

void KQJ5_cam_set_scopr_defaults(Ncm* set0) {
  if (set0 == nullptr) return;
  // The region distance belongs to the set itself and is written even when the set has no
  // approach, departure or traverse.
  KQJ5_cam_set_region_distance(set0);
  for (PARAM* move : {set0->GetApproach(), set0->GetDeparture()}) {
    if (move == nullptr) continue;
    move->SetInt(6100, 111);
    kqj5_length(move, 6101, 200.0, kPercent);
    kqj5_length(move, 6102, 200.0, kPercent);
  }
  if (PARAM* t = set0->GetTraverse()) {
    t->SetInt(6100, 700);
    kqj5_length(t, 6119, 50.0, kPercent);
    t->SetInt(6121, 0);
    kqj5_length(t, 6124, 100.0, kPercent);
  }
}

void KQJ5_cam_set_region_distance(Ncm* set0) {
  if (set0 == nullptr) return;
  // The -1 marks that no absolute distance was chosen. With neither variable defined the result is
  // 200 percent.
  double percent = 200.0, absolute = -1.0;
  // The percentage variable wins when both are defined. Defined but unreadable or negative text
  // gives 0, not the default: "abc" means 0 percent, not 200.
  if (kEnvQj5DefPercRegionDistance.defined()) {
    const double v = kqj5_env_number(kEnvQj5DefPercRegionDistance);
    percent = v > 0.0 ? v : 0.0;
  } else if (kEnvQj5DefValRegionDistance.defined()) {
    const double v = kqj5_env_number(kEnvQj5DefValRegionDistance);
    absolute = v > 0.0 ? v : 0.0;
  }
  // Zero counts as a chosen absolute distance, so "-2" in the second variable stores 0 here and
  // does not fall back to 200 percent. No unit is written with it.
  if (absolute >= 0.0)
    set0->SetLength(6123, absolute);
  else
    kqj5_length(set0, 6123, percent, kPercent);
}

// ---------------------------------------------------------------------------
// Clearance geometry
// ---------------------------------------------------------------------------
void kqj5_set_one_clearance(PARAM* target, Orv::Cam::Clrgeom* geometry) {
  Orv::Cam::Clrgeom* list[1] = {geometry};
  CAM_set_clearance_list(target, 1, list);
}

// Returns true once the set has been given its geometry. On false the set is untouched, and the
// caller can tell that the record was missing, had a nonzero i[2] or had an unknown kind in i[0].
bool KQJ5_cam_clearance_from_record(PARAM* operation, tag_t record, int steps, bool automatic, const double* extra,
                                    PARAM* set) {
  if (operation == nullptr || set == nullptr) return false;
  const tag_t part = CONTEXT_ask_work_part();
  if (automatic) {
    // The automatic plane ignores the record and adds up the lengths: 5, 2 and 3 with an extra of
    // 1 give a distance of 11.
    double distance = operation->AskLength(376) + operation->AskLength(265) + operation->AskLength(42);
    if (extra != nullptr) distance += *extra;
    kqj5_set_one_clearance(set, Orv::Cam::ClrgeomAutoPlaneFactory::Create(part, distance));
    return true;
  }
  // The search is not strict, so a chain shorter than steps still yields its last record.
  const tag_t clearance = kqj5_clearance_record(record, steps, false);
  Kqj5MoveRecord r;
  if (clearance == NULL_TAG || !kqj5_read_move_record(clearance, &r) || r.i[2] != 0) return false;
  // The reals are laid out as point in r[0] to r[2], direction in r[3] to r[5] and radius in r[6].
  // Both helpers create objects in the part, so they are called only in the cases that need them.
  auto new_point = [&r, part] { return ES_create_point_in_part_condemn(part, r.r); };
  auto new_direction = [&r, part] { return DIRR_create_doubles(part, 2, r.r, r.r + 3); };
  Orv::Cam::Clrgeom* geometry = nullptr;
  switch (r.i[0]) {
    case 10:
      // The record's own point is reused when it has one; a new one is made only for an empty tag.
      geometry = Orv::Cam::ClrgeomPointFactory::Create(part, r.t != NULL_TAG ? r.t : new_point());
      break;
    case 20: {
      tag_t plane = NULL_TAG;
      // The tag is reused only if it is an entity of type 219. Anything else, an empty tag
      // included, leads to a new transform from the stored point and direction.
      if (r.t != NULL_TAG && RM_is_rm_entity(r.t) && RM_ask_entity_type(r.t) == kTypeXform)
        plane = r.t;
      else
        plane = XFORM_create_point_z_dir(part, 2, new_point(), new_direction());
      geometry = Orv::Cam::ClrgeomPlaneFactory::Create(part, plane);
      break;
    }
    case 30:
      geometry = Orv::Cam::ClrgeomSphereFactory::Create(part, new_point(), r.r[6]);
      break;
    case 40: {
      // Made in its own statement so that the point is created before the direction; C++ leaves
      // the order of arguments within one call open.
      const tag_t point = new_point();
      geometry = Orv::Cam::ClrgeomCylinderFactory::Create(part, point, new_direction(), r.r[6]);
      break;
    }
    default:
      return false;
  }
  kqj5_set_one_clearance(set, geometry);
  return true;
}

void KQJ5_cam_convert_clearance(PARAM* object, PARAM* target, const double* distance) {
  if (object == nullptr || target == nullptr) return;
  // An object with its own 6113 keeps its clearance.
  if (object->AskState(6113) == Orv::PARAM_STATE_OWN) return;
  const tag_t part = CONTEXT_ask_work_part();
  const int s1200 = object->AskState(1200);
  const int s220 = object->AskState(220);
  const bool s220_own_or_supplied = s220 == Orv::PARAM_STATE_OWN || s220 == Orv::PARAM_STATE_SUPPLIED;
  auto plane = [&](tag_t tag) { kqj5_set_one_clearance(target, Orv::Cam::ClrgeomPlaneFactory::Create(part, tag)); };
  // Used where the old plane does not apply: an automatic plane if the caller gave a distance,
  // else one empty entry, which still replaces the target's list.
  auto auto_or_empty = [&] {
    kqj5_set_one_clearance(target,
                           distance != nullptr ? Orv::Cam::ClrgeomAutoPlaneFactory::Create(part, *distance) : nullptr);
  };
  if (s1200 == Orv::PARAM_STATE_OWN) {
    const tag_t tag = object->AskTag(1200);
    // An own tag counts when 220 has no state or reads 1, and only if an object stands behind it.
    // With 220 reading 2 and no distance, the target gets one empty entry.
    if ((s220 == Orv::PARAM_STATE_NONE || (s220_own_or_supplied && object->AskInt(220) == 1)) && names_object(tag))
      plane(tag);
    else
      auto_or_empty();
    return;
  }
  if (s1200 == Orv::PARAM_STATE_SUPPLIED && s220_own_or_supplied) {
    if (object->AskInt(220) != 1) {
      auto_or_empty();
      return;
    }
    PARAM* supplier = object->AskSupplier(220);
    // With a supplied plane and 220 reading 1, the target is left alone when 220 has no supplier
    // or the supplier itself reads 1 there.
    if (supplier == nullptr || supplier->AskInt(220) == 1) return;
    const tag_t tag = object->AskTag(1200);
    if (names_object(tag)) plane(tag);
    return;
  }
  // For the remaining states a null distance leaves the target as it was, unlike auto_or_empty,
  // which would write an empty entry.
  if (distance != nullptr)
    kqj5_set_one_clearance(target, Orv::Cam::ClrgeomAutoPlaneFactory::Create(part, *distance));
}

void KQJ5_cam_clearance_move_rule(PARAM* operation) {
  if (operation == nullptr) return;
  int mode = kqj5_env_int(kEnvClrMoveRapidAboveBlankPlane);
  // An undefined, unreadable or out-of-range value leaves every set unchanged.
  if (mode < 1 || mode > 3) return;
  double taken_distance = 0.0;
  // The order matters, because a set with its own or supplied 6130 changes the mode for the sets
  // after it: set 1 can steer 0 and 4, and set 0 can steer 4.
  for (int n : {1, 0, 4}) {
    Ncm* set = OPR_ask_ncm(operation, n);
    PARAM* t = set != nullptr ? set->GetTraverse() : nullptr;
    if (t == nullptr) continue;
    // A traverse takes part only with type 710; set 1 also does when its type is inherited.
    const bool counts =
        t->AskInt(6100) == 710 || (n == 1 && t->AskState(6100) == Orv::PARAM_STATE_INHERITED);
    if (!counts) continue;
    const int s6130 = t->AskState(6130);
    if (s6130 == Orv::PARAM_STATE_OWN || s6130 == Orv::PARAM_STATE_SUPPLIED) {
      // The set keeps its values and passes them on. The distance taken here matters only for a
      // mode outside 1 to 3: 6130 of 0 with 6119 of 4 makes the following sets write 0 and 4.
      mode = t->AskInt(6130);
      taken_distance = t->AskLength(6119);
      continue;
    }
    int value = 0;
    double distance = taken_distance;
    switch (mode) {
      case 1:
        value = 1, distance = 0.0;
        break;
      case 2:
        value = 2, distance = operation->AskLength(42);
        break;
      case 3: {
        value = 3;
        PARAM* engage = set->GetEngage();
        PARAM* closed = set->GetEngageClosed();
        // The larger of the two 6102 lengths, where a missing engage counts as 0: 3 and 5 give 5.
        distance = std::max(engage != nullptr ? engage->AskLength(6102) : 0.0,
                            closed != nullptr ? closed->AskLength(6102) : 0.0);
        break;
      }
      default:
        break;
    }
    kqj5_int_twice(t, 6130, value);
    kqj5_length(t, 6119, distance, kAbsolute);
  }
}

}  // namespace varnel::cam
