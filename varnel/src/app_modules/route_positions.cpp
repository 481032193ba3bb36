// Ports, route control points (RCPs) and positions: the record-pass loops over
// them, the corner-RCP fix, the RCP point step of the modeling pass, and the
// per-object steps they share. Older releases kept how such an object is placed
// (its derive method) in an old derive record; the current model keeps it as the
// object's position parameters.
#include "app_modules/route_positions.h"

#include <cmath>
#include <vector>

#include "app_modules/route_records.h"
#include "support/support.h"
#include "varnel/app_modules.h"
#include "zjhost/occurrences.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/smart_objects.h"
#include "zjhost/system.h"
#include "zjhost/views.h"

namespace {

using Orv::OM::ClassId;
using Orv::OM::Object;
using varnel::HostArray;
using namespace varnel::route;

// Derive methods.
enum : int {
  // These numbers are written to the derive_method attribute, so existing values must not be
  // renumbered. The first and last of them also bound the range check in set_rte_derive_so; a
  // method added at the end has to move that bound and needs its own case there.
  kDeriveNone = 0,
  kAtPoint = 1,
  kAtSegmentEnd = 2,
  kOnAxis = 3,
  kAtTransform = 4,
  kAtPort = 5,
  // Uses the same parameter class as kAtPoint. Only the stored method number tells the two apart,
  // so code that needs the difference must read derive_method and not just the class.
  kAtRoutePosition = 6,
};

constexpr int kTypeCurveParent = 215;
constexpr int kLayerFollowCurves = 258;
// A rotate vector this short or shorter counts as zero: a length of 1e-11 clears the port's rotate
// flag, a unit vector keeps it.
constexpr double kRotateVectorTolerance = 1e-10;

bool is_a(const Object* o, ClassId cls) { return o != nullptr && OM_IsSubClass(o->GetClassId(), cls); }
bool is_a(tag_t t, ClassId cls) { return is_a(TAG_ask_pointer_of_tag(t), cls); }

// The record is zeroed first, so its fields are defined before the host call fills them.
ES_ROUTE_derive_data_s derive_of(tag_t t) {
  ES_ROUTE_derive_data_s d{};
  ES_ROUTE_ask_rte_derive(t, &d);
  return d;
}

// The position parameters of an object when they are of the class, else null.
Orv::ROUTE_pos_parms* parms_of_class(tag_t t, ClassId cls) {
  Orv::SO_parms* p = SO_ask_parms(t);
  return is_a(p, cls) ? static_cast<Orv::ROUTE_pos_parms*>(p) : nullptr;
}

// Entities of one type of the record part, taken before a loop changes anything.
std::vector<tag_t> entities(tag_t rm_part, int type) {
  std::vector<tag_t> out;
  RM_type_cursor_t cursor;
  for (tag_t t = RM_start_type_cycle_in_part(rm_part, type, &cursor); t != NULL_TAG; t = RM_next_entity_by_type(&cursor))
    out.push_back(t);
  return out;
}

tag_t first_part_type(tag_t rm_part) {
  RM_type_cursor_t cursor;
  return RM_start_type_cycle_in_part(rm_part, RM_TYPE_ROUTE_PART_TYPE, &cursor);
}

// Whether the object lies in another part than `here`, or names no loaded object.
bool missing_stub_or_foreign(tag_t t, tag_t here) {
  // The null test must stay in front: the stub test needs an object.
  Object* o = TAG_ask_pointer_of_tag(t);
  return o == nullptr || OM_is_stub(o) || PART_ask_part_of_object(t) != PART_ask_part_of_object(here);
}

// Does not look at whether the object is loaded or null; callers that may hold a null tag rule it
// out first.
bool foreign(tag_t t, tag_t here) { return PART_ask_part_of_object(t) != PART_ask_part_of_object(here); }

// The transform of an occurrence's assembly context, seen from its work-part
// occurrence.
tag_t assy_context_transform(tag_t part_occurrence, int mode) {
  return XFORM_assy_context_parms_create(ASSY_get_occ_in_work_occ(part_occurrence), part_occurrence, mode);
}

// Derive conversion, the same rule in every loop: old parts, and objects that have
// not been brought to the current revision yet.
// An object of another class goes to the conversion, which refuses it.
void convert_derive_when_due(int version, tag_t t) {
  // Example: in a version 40 part a position with revision 1 is skipped and one with revision 0 is
  // converted, while in a version 37 part both go to the conversion. That step itself returns
  // early for objects already converted.
  if (version <= 37 || !is_a(t, Orv::ROUTE_positionClassId) || ES_ROUTE_ask_rte_revision(t) <= 0)
    ROUTE_convert_rte_derive(t);
}

// The position parameters of the class hanging on the object: the existing ones
// or new ones. Parameters of another class are replaced (at checking level 1 or
// more the class check raises first).
Orv::ROUTE_pos_parms* take_parms(Object* o, tag_t t, ClassId cls, int method) {
  Orv::SO_parms* existing = SO_ask_parms(t);
  if (existing != nullptr) {
    OM_check_ptr_class(kRouteFile, __LINE__, existing, cls);
    if (is_a(existing, cls)) {
      // Written on reuse too, because parameters of the right class may still carry the other
      // method: kAtPoint and kAtRoutePosition share a class.
      OM_set_int(existing, Orv::ROUTE_pos_parms::derive_methodAttId, method);
      return static_cast<Orv::ROUTE_pos_parms*>(existing);
    }
    // Unhooked before the deletion, so the object does not point at parameters that are gone.
    OM_set_tag(o, Orv::ROUTE_position::parmsAttId, NULL_TAG);
    OM_delete_object(existing);
  }
  Object* made = OM_create_object(cls);
  if (made == nullptr) varnel::no_storage(kRouteFile, __LINE__, "the parameters of object %u", t);
  OM_set_tag(o, Orv::ROUTE_position::parmsAttId, made->GetTag());
  OM_set_int(made, Orv::ROUTE_pos_parms::derive_methodAttId, method);
  return static_cast<Orv::ROUTE_pos_parms*>(made);
}

void set_options(tag_t t) {
  SO_set_update_option(t, 1);
  SO_set_visibility_option(t, 1);
}

// Goes through the host's setter, not set_rte_derive_so. The index is stored with the empty
// derive: callers pass 0, the old index, or -1.
void set_derive_none(tag_t t, std::int16_t index = 0) {
  ES_ROUTE_derive_data_s none{kDeriveNone, index, NULL_TAG};
  ES_ROUTE_set_rte_derive(t, &none);
}

// Frees the terminal names and their array.
struct TerminalNames {
  char** names = nullptr;
  int count = 0;
  ~TerminalNames() {
    if (names == nullptr) return;
    // The strings go before the array, since the array holds the only pointers to them.
    for (int i = 0; i < count; ++i)
      if (names[i] != nullptr) varnel::clean_up("SM_free", [p = names[i]] { SM_free(p); });
    varnel::clean_up("SM_free", [p = names] { SM_free(p); });
  }
};

struct Terminals {
  HostArray<tag_t> tags;
  TerminalNames names;
  explicit Terminals(tag_t port) {
    ROUTE_ask_multiport_terminals(port, tags.count_out(), tags.out(), &names.count, &names.names);
  }
  // Either list being filled is enough: ROUTE_set_port_type then treats the port as having
  // terminals.
  bool any() const { return tags.count() > 0 || names.count > 0; }
  bool lists(tag_t port) const {
    for (int i = 0; i < tags.count(); ++i)
      if (tags[i] == port) return true;
    return false;
  }
};

// A tag set deleted on every path.
struct OwnedTagSet {
  // May be null when no set could be created; the user has to test it before use.
  Orv::OM::TagSet* set = OM_create_tag_set(nullptr);
  ~OwnedTagSet() {
    if (set != nullptr) varnel::clean_up("OM_delete_object", [s = set] { OM_delete_object(s); });
  }
};

// Whether the parents of an RCP's parameters allow a refresh (step 1 of fixing
// a position).
bool parents_allow_refresh(tag_t rcp, Orv::ROUTE_pos_parms* parms) {
  OwnedTagSet parents, extra;
  // Without both sets the parents cannot be checked, so the answer is no refresh rather than an
  // error.
  if (parents.set == nullptr || extra.set == nullptr) return false;
  if (!parms->CheckParents(parents.set, extra.set)) return false;
  // Either of the two bits forbids the refresh: status 5 contains 4 and is refused, status 1
  // contains neither and passes.
  if ((SO__ask_current_status_of_parents(rcp, 24) & (2 | 4)) != 0) return false;
  if (!SO_is_an_ip_so(rcp, true)) return true;
  // Each parent that is an extract with a transform needs its assembly context fully loaded. One
  // that is not blocks the refresh for the whole RCP.
  for (tag_t parent : parents.set->members) {
    tag_t xform = NULL_TAG;
    if (IP_ask_data_of_extract_so(parent, &xform) && xform != NULL_TAG && !XFORM_assy_context_is_fully_loaded(xform))
      return false;
  }
  return true;
}

// Either deletes the RCP's parameters, refreshes them, or leaves them alone. A target point or
// port that is missing, a stub or in another part leads to deletion whatever the parents' check
// said; a refresh happens only if that check allowed it.
void refresh_rcp_parms(tag_t rcp) {
  auto* parms = parms_of_class(rcp, Orv::ROUTE_pos_parmsClassId);
  if (parms == nullptr) return;
  bool allowed = parents_allow_refresh(rcp, parms);
  tag_t target = NULL_TAG;
  // Tells parameter classes with a target apart from the rest, which skip the foreign test because
  // they have no target read here.
  bool has_target = false;
  if (is_a(parms, Orv::ROUTE_pos_at_pt_parmsClassId)) {
    target = OM_ask_tag(parms, Orv::ROUTE_pos_parms::pointAttId);
    has_target = true;
  } else if (is_a(parms, Orv::ROUTE_pos_at_port_parmsClassId)) {
    target = OM_ask_tag(parms, Orv::ROUTE_pos_parms::proto_portAttId);
    has_target = true;
  }
  if (has_target && missing_stub_or_foreign(target, rcp)) {
    SO_delete_parms(rcp);
    return;
  }
  if (allowed) parms->Refresh(1);
}

// Puts an RCP's position into the ends of the segments at it.
void move_segment_ends(tag_t rcp, const double xyz[3]) {
  HostArray<tag_t> segments;
  ES_ROUTE_ask_rcp_segments(rcp, segments.count_out(), segments.out());
  for (int i = 0; i < segments.count(); ++i) {
    tag_t segment = segments[i];
    tag_t ends[2] = {NULL_TAG, NULL_TAG};
    ES_ROUTE_ask_segment_end_objs(segment, ends);
    double points[6];
    ES_ROUTE_ask_segment_end_pnts(segment, points);
    // If the first end object is not this RCP, the RCP is taken to be at the end. When both ends
    // name it, the start is the one that moves.
    double* point = ends[0] == rcp ? points : points + 3;
    for (int k = 0; k < 3; ++k) point[k] = xyz[k];
    // Old segments keep their ends in their own attributes and may have a guide line, which is
    // moved too so that it matches. Later segments keep their ends in their parameters.
    if (RM_ask_entity_type(segment) == RM_TYPE_ROUTE_OLD_SEGMENT) {
      // Both ends are tested before anything is written, so a segment with one unusable end is
      // left as a whole.
      if (!ROUTE_ensure_pos_is_valid(points) || !ROUTE_ensure_pos_is_valid(points + 3)) continue;
      tag_t guide = ES_ROUTE_ask_segment_guide_crv(segment);
      if (guide != NULL_TAG && RM_ask_entity_type(guide) == RM_TYPE_LINE) LINE_set_end_points(guide, points, points + 3);
      Object* o = TAG_ask_pointer_of_tag(segment);
      OM_set_reals(o, Orv::ROUTE_segment::startAttId, 0, 3, points);
      OM_set_reals(o, Orv::ROUTE_segment::endAttId, 0, 3, points + 3);
      continue;
    }
    Orv::SO_parms* parms = SO_ask_parms(segment);
    if (!is_a(parms, Orv::Routing::SegmentParmsClassId)) continue;
    auto* segment_parms = static_cast<Orv::Routing::SegmentParms*>(parms);
    // Both points are set although one changed; the other carries the value just read from the
    // segment.
    segment_parms->SetStartPoint(points);
    segment_parms->SetEndPoint(points + 3);
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Derive conversion
// ---------------------------------------------------------------------------

void ROUTE_convert_rte_derive(tag_t t) {
  Object* o = TAG_ask_pointer_of_tag(t);
  if (!is_a(o, Orv::ROUTE_positionClassId)) {
    // Not a position object: set_rte_derive_so refuses it with its error.
    ES_ROUTE_derive_data_s none{};
    set_rte_derive_so(t, &none);
    return;
  }
  // A method of -1 marks an old derive record that was already taken over, which makes a second
  // call harmless to the new parameters.
  if (OM_ask_int(o, Orv::ROUTE_position::old_derive_methodAttId) == -1) return;
  ES_ROUTE_derive_data_s d = derive_of(t);
  // A method that needs a target but has none is not converted; the old pair and the revision stay
  // as they are.
  if (d.method != kDeriveNone && d.tag == NULL_TAG) return;  // nothing to build
  // The new parameters are built from the copy in d before the old link is emptied, so a refused
  // derive raises while the old link is still in place.
  set_rte_derive_so(t, &d);
  ES_ROUTE__write_link_values(t, 0, nullptr, RM__record_type_codes[kIdxOldDerive],
                              RM__record_type_codes[kIdxOldDerive + 1]);
  // With revision 1, later calls of convert_derive_when_due pass this object by in parts newer
  // than version 37.
  ES_ROUTE_set_rte_revision(t, 1);
}

// Replaces an object's derive by position parameters. The checks for occurrence, extract, class
// and method range all come before the first change. After that the old pair is reset to -1, and
// each method stores its target in the attribute that belongs to its parameter class.
void set_rte_derive_so(tag_t t, const ES_ROUTE_derive_data_s* d) {
  if (OCC_is_occurrence(t))
    ERROR_raise(kRouteFile, __LINE__, kErrDeriveOfOccurrence, "set_rte_derive_so was passed an occurrence %u", t);
  if (ROUTE_ask_port_is_extracted(t, 3))
    ERROR_raise(kRouteFile, __LINE__, kErrNotRoutingObject, "Cannot modify the derive method for extracted object %u",
                t);
  // The class is checked at every checking level: derive fields written into an
  // object of another class would corrupt it.
  Object* o = TAG_ask_pointer_of_tag(t);
  if (!is_a(o, Orv::ROUTE_positionClassId))
    ERROR_raise(kRouteFile, __LINE__, kErrNotRoutingObject, "Object %u is not an Routing object", t);
  // An unknown method is refused before anything of the object changes: the object is
  // neither marked modified nor loses its old derive pair for a call that fails, so a
  // refused call leaves it exactly as it was.
  if (d->method < kDeriveNone || d->method > kAtRoutePosition)
    ERROR_raise(kRouteFile, __LINE__, kErrUnknownDeriveMethod, "Unknown derive method %d for object %u",
                static_cast<int>(d->method), t);
  RM_set_modified(t);
  // Either value being set is enough to reset both, so the pair never ends up half cleared here.
  if (OM_ask_int(o, Orv::ROUTE_position::old_derive_methodAttId) != -1 ||
      OM_ask_int(o, Orv::ROUTE_position::old_derive_indexAttId) != -1) {
    OM_set_int(o, Orv::ROUTE_position::old_derive_methodAttId, -1);
    OM_set_int(o, Orv::ROUTE_position::old_derive_indexAttId, -1);
  }
  const tag_t tag = d->tag;
  switch (d->method) {
    // No derive means no parameters: they are unhooked, then deleted. It returns before
    // set_options, which is meant for objects that have just been given parameters.
    case kDeriveNone: {
      Orv::SO_parms* parms = SO_ask_parms(t);
      if (parms != nullptr) {
        OM_set_tag(o, Orv::ROUTE_position::parmsAttId, NULL_TAG);
        OM_delete_object(parms);
      }
      return;
    }
    case kAtPoint:
      OM_set_tag(take_parms(o, t, Orv::ROUTE_pos_at_pt_parmsClassId, d->method), Orv::ROUTE_pos_parms::pointAttId, tag);
      break;
    case kAtSegmentEnd: {
      Orv::ROUTE_pos_parms* p = take_parms(o, t, Orv::ROUTE_pos_at_seg_end_parmsClassId, d->method);
      OM_set_tag(p, Orv::ROUTE_pos_parms::segmentAttId, tag);
      // The only method that uses the index of the derive data: it tells which end of the segment
      // is meant.
      OM_set_int(p, Orv::ROUTE_pos_parms::seg_endAttId, d->index);
      set_options(t);
      return;
    }
    case kOnAxis:
      OM_set_tag(take_parms(o, t, Orv::ROUTE_pos_on_axis_parmsClassId, d->method), Orv::ROUTE_pos_parms::axisAttId, tag);
      break;
    case kAtTransform:
      OM_set_tag(take_parms(o, t, Orv::ROUTE_pos_at_xform_parmsClassId, d->method), Orv::ROUTE_pos_parms::xformAttId,
                 tag);
      break;
    case kAtPort: {
      Orv::ROUTE_pos_parms* p = take_parms(o, t, Orv::ROUTE_pos_at_port_parmsClassId, d->method);
      tag_t port = tag;
      // A port seen through an occurrence is not stored directly. An extract of its prototype is
      // made, placed by the transform of the assembly context, and the parameters name that
      // extract.
      if (OCC_is_occurrence(tag)) {
        tag_t part_occurrence = OCC_ask_part_occurrence(tag);
        // The parents are loaded before the transform for the same occurrence is asked for.
        ROUTE_ensure_occurrence_parents_loaded(part_occurrence);
        port = ROUTE_port_create_extract(t, OCC_ask_prototype_of_occ(tag), assy_context_transform(part_occurrence, 3));
      }
      OM_set_tag(p, Orv::ROUTE_pos_parms::proto_portAttId, port);
      break;
    }
    case kAtRoutePosition: {
      Orv::ROUTE_pos_parms* p = take_parms(o, t, Orv::ROUTE_pos_at_pt_parmsClassId, d->method);
      // The parameters need a point, so one is created at the target route position. For an
      // occurrence it is built on the prototype with the context transform, otherwise on the
      // target itself without a transform.
      tag_t point = OCC_is_occurrence(tag)
                        ? POINT_create_at_route_pos(t, 3, OCC_ask_prototype_of_occ(tag),
                                                    assy_context_transform(OCC_ask_part_occurrence(tag), 3))
                        : POINT_create_at_route_pos(t, 3, tag, NULL_TAG);
      OM_set_tag(p, Orv::ROUTE_pos_parms::pointAttId, point);
      break;
    }
    default:
      break;
  }
  set_options(t);
}

// ---------------------------------------------------------------------------
// Per-object steps
// ---------------------------------------------------------------------------

void ROUTE_ensure_occurrence_parents_loaded(tag_t occurrence) {
  Orv::OM::TagSet* set = OM_create_tag_set(TAG_ask_pointer_of_tag(occurrence));
  if (set != nullptr) UPDATE_log_object_to_delete(set->GetTag());
  tag_t work_occurrence = ASSY_get_occ_in_work_occ(occurrence);
  ASSY_ensure_parents_fully_loaded(CONTEXT_ask_work_part(), 1, &work_occurrence);
}

void ROUTE_set_position_update_options(tag_t t, tag_t rm_part) {
  tag_t part_type = first_part_type(rm_part);
  // Parts without a part type, or with one of type 0, keep all their update options.
  if (part_type == NULL_TAG || ES_ROUTE_ask_part_type_type(part_type) == 0) return;
  if (SO_is_so(t)) SO_set_update_option(t, 1);
  ES_ROUTE_derive_data_s d = derive_of(t);
  if (d.tag != NULL_TAG && SO_is_so(d.tag)) SO_set_update_option(d.tag, 1);
  HostArray<tag_t> parents;
  SO_ask_parents(t, 18, parents.count_out(), parents.out());
  // Only parents at option 2 whose prototype is loaded are switched to 1; other option values are
  // kept.
  for (int i = 0; i < parents.count(); ++i)
    if (SO_ask_update_option(parents[i]) == 2 && ES_ROUTE__is_proto_loaded(parents[i]))
      SO_set_update_option(parents[i], 1);
}

// Handles a chain: this object sits at a port, and that port in turn sits at a segment end. The
// derive is then emptied but keeps its index. Occurrences, targets that are not loaded and targets
// that are no position objects are left as they are.
void ROUTE_clear_port_chained_derive(tag_t t) {
  ES_ROUTE_derive_data_s d = derive_of(t);
  if (d.method != kAtPort || d.tag == NULL_TAG) return;
  if (!ES_ROUTE__is_proto_loaded(d.tag) || OCC_is_occurrence(d.tag)) return;
  if (!is_a(d.tag, Orv::ROUTE_positionClassId)) return;
  if (derive_of(d.tag).method == kAtSegmentEnd) set_derive_none(t, d.index);
}

// For an object at a loaded smart point or port, either brings the timestamp order up to date or,
// if the host says it cannot depend on that target, empties the derive. In the remaining cases
// only parameters that refer to the object itself are looked for.
void ROUTE_validate_rcp_derive(tag_t t) {
  ES_ROUTE_derive_data_s d = derive_of(t);
  if ((d.method == kAtPoint || d.method == kAtPort) && d.tag != NULL_TAG && ES_ROUTE__is_proto_loaded(d.tag) &&
      SO_is_so(d.tag)) {
    if (ROUTE_rcp_can_be_derived_from_so(t, d.tag))
      ROUTE_rcp_update_timestamp_order(t);
    else
      set_derive_none(t);
    return;
  }
  ROUTE_delete_self_route_parms(t);
}

void ROUTE_delete_self_route_parms(tag_t t) {
  if (parms_of_class(t, Orv::ROUTE_pos_at_route_parmsClassId) == nullptr) return;
  // An object placed at its own position depends on itself, so these parameters give it no place.
  if (derive_of(t).tag == t) SO_delete_parms(t);
}

void ROUTE_clear_foreign_route_pos_derive(tag_t t) {
  if (!SO_is_so(t)) return;
  Orv::ROUTE_pos_parms* parms = parms_of_class(t, Orv::ROUTE_pos_at_pt_parmsClassId);
  // The class alone would also match an ordinary kAtPoint derive, so the stored method is tested
  // as well.
  if (parms == nullptr || OM_ask_int(parms, Orv::ROUTE_pos_parms::derive_methodAttId) != kAtRoutePosition) return;
  tag_t point = OM_ask_tag(parms, Orv::ROUTE_pos_parms::pointAttId);
  Orv::SO_parms* point_parms = SO_ask_parms(point);
  if (!is_a(point_parms, Orv::POINT_at_route_pos_parmsClassId)) return;
  tag_t xform = NULL_TAG;
  if (IP_ask_data_of_extract_so(point, &xform) && xform != NULL_TAG) return;  // an assembly-context extract
  tag_t route = OM_ask_tag(point_parms, Orv::PointParms::routeAttId);
  // Only a route position in another part, reached without an assembly-context transform, leads to
  // an emptied derive; here the index becomes -1.
  if (route != NULL_TAG && foreign(route, t)) set_derive_none(t, -1);
}

// Follows the RCP to its smart point and on to the curve under that point. The curve goes only if
// it is condemned, lies on layer 258 and no segment uses it.
void ROUTE_delete_orphan_rcp_curve(tag_t t) {
  ES_ROUTE_derive_data_s d = derive_of(t);
  if (d.method != kAtPoint || d.tag == NULL_TAG || !SO_is_so(d.tag)) return;
  tag_t curve = POINT_ask_on_curve(d.tag);
  if (curve == NULL_TAG || !RM_ask_condemned_state(curve) || ES_ask_layer(curve) != kLayerFollowCurves) return;
  HostArray<tag_t> segments;
  ES_ROUTE_ask_curve_segments(curve, segments.count_out(), segments.out());
  if (segments.count() == 0) UPDATE_log_entity_to_delete(curve);
}

void ROUTE_fix_position(tag_t t) {
  Object* o = TAG_ask_pointer_of_tag(t);
  if (!is_a(o, Orv::ROUTE_positionClassId)) return;
  const bool rcp = is_a(o, Orv::ROUTE_control_pointClassId);
  // Comes before the position is read, since a refresh may change it and the segments should
  // receive the new value.
  if (rcp && SO_is_so(t)) refresh_rcp_parms(t);
  double xyz[3];
  ES_ROUTE_ask_rte_position(t, xyz);
  // An unusable position stops here, before it can reach the segments or be stored back.
  if (!ROUTE_ensure_pos_is_valid(xyz)) return;
  if (rcp) move_segment_ends(t, xyz);
  static_cast<Orv::ROUTE_position*>(o)->SetPosition(xyz);
}

// Stock ports are unlinked even when they are loaded and lie in the same part.
void ROUTE_remove_bad_rcp_links(tag_t rcp) {
  HostArray<tag_t> links;
  ES_ROUTE_ask_rcp_link_objs(rcp, links.count_out(), links.out());
  for (int i = 0; i < links.count(); ++i)
    if (missing_stub_or_foreign(links[i], rcp) || ROUTE_is_port_stock_port(links[i]))
      ES_ROUTE_del_rcp_link_obj(rcp, links[i]);
}

// The first match in a fixed order decides: 4 for a port with terminals, 8 for one listed as a
// terminal by another port of its part, 2 if second_flag is set, 16 if it has a stock, else 1. A
// port with both second_flag and a stock therefore gets 2.
void ROUTE_set_port_type(tag_t port) {
  Object* o = TAG_ask_pointer_of_tag(port);
  if (!is_a(o, Orv::ROUTE_portClassId)) return;
  int type = 0;
  if (Terminals(port).any()) {
    type = 4;
  } else {
    HostArray<tag_t> referencers;
    OM_ask_referencing_top_objects(o, Orv::ROUTE_portClassId, referencers.count_out(), referencers.out());
    for (int i = 0; i < referencers.count() && type == 0; ++i) {
      tag_t other = referencers[i];
      // Extracts and ports of other parts are passed over, so being listed by them does not make
      // this port a terminal.
      if (parms_of_class(other, Orv::ROUTE_port_extract_parmsClassId) != nullptr || foreign(other, port)) continue;
      if (Terminals(other).lists(port)) type = 8;
    }
    if (type == 0)
      type = OM_ask_int(o, Orv::ROUTE_port::second_flagAttId) != 0 ? 2 : ES_ROUTE_ask_port_stock(port) != NULL_TAG ? 16 : 1;
  }
  OM_set_int(o, Orv::ROUTE_port::typeAttId, type);
}

// Sets type 16 on an extracted port that a stock object refers to. In ROUTE_convert_ports it runs
// after ROUTE_set_port_type and can replace the type chosen there.
void ROUTE_mark_stock_port(tag_t port) {
  Object* o = TAG_ask_pointer_of_tag(port);
  if (!is_a(o, Orv::ROUTE_portClassId) || OM_ask_int(o, Orv::ROUTE_port::typeAttId) == 16) return;
  if (!ROUTE_ask_port_is_extracted(port, 1)) return;
  HostArray<tag_t> stocks;
  OM_ask_referencing_top_objects(o, Orv::ROUTE_stockClassId, stocks.count_out(), stocks.out());
  if (stocks.count() > 0) OM_set_int(o, Orv::ROUTE_port::typeAttId, 16);
}

void ROUTE_delete_dumb_port_extract(tag_t port) {
  // All three states are required: extracted, condemned and out of date. The port is then deleted
  // only if its transform still exists and its assembly context is dumb.
  if (!ROUTE_ask_port_is_extracted(port, 3) || !RM_ask_condemned_state(port) || RM_ask_out_of_date_state(port) == 0)
    return;
  Orv::ROUTE_pos_parms* parms = parms_of_class(port, Orv::ROUTE_port_extract_parmsClassId);
  if (parms == nullptr) return;
  tag_t xform = parms->GetXform();
  if (xform != NULL_TAG && TAG_ask_pointer_of_tag(xform) != nullptr && XFORM_is_assy_context_dumb(xform))
    UPDATE_log_entity_to_delete(port);
}

void ROUTE_remove_foreign_port_extract_xform(tag_t port) {
  Orv::ROUTE_pos_parms* parms = parms_of_class(port, Orv::ROUTE_port_extract_parmsClassId);
  if (parms == nullptr) return;
  tag_t xform = parms->GetXform();
  if (xform == NULL_TAG || !foreign(xform, port)) return;
  // Directions aligned with the port: their parameters name it.
  HostArray<tag_t> align_parms;
  OM_ask_referencing_top_objects(TAG_ask_pointer_of_tag(port), Orv::DIRR_from_port_align_parmsClassId,
                                 align_parms.count_out(), align_parms.out());
  // Two steps are needed to reach the directions: the parameter objects refer to the port, and the
  // directions refer to the parameter objects.
  for (int i = 0; i < align_parms.count(); ++i) {
    HostArray<tag_t> directions;
    OM_ask_referencing_top_objects(TAG_ask_pointer_of_tag(align_parms[i]), Orv::DIRR_ClassId, directions.count_out(),
                                   directions.out());
    for (int k = 0; k < directions.count(); ++k)
      if (is_a(SO_ask_parms(directions[k]), Orv::DIRR_from_port_align_parmsClassId))
        ROUTE_unflip_port_align_dirr(directions[k]);
  }
  // Cleared only after the aligned directions were handled, and before the port is logged for
  // deletion, so the port no longer refers to a transform in another part.
  OM_set_tag(parms, Orv::ROUTE_pos_parms::xformAttId, NULL_TAG);
  UPDATE_log_entity_to_delete(port);
}

void ROUTE_unflip_port_align_dirr(tag_t direction) {
  Orv::SO_parms* parms = SO_ask_parms(direction);
  if (!is_a(parms, Orv::DIRR_from_port_align_parmsClassId) || OM_ask_int(parms, Orv::DirrParms::flipAttId) == 0) return;
  HostArray<tag_t> curves;
  OM_ask_referencing_top_objects(TAG_ask_pointer_of_tag(direction), Orv::BCURVE_fixed_length_parmsClassId,
                                 curves.count_out(), curves.out());
  // The users are collected before the direction loses its parameters, and the loop below then
  // works from this copy.
  std::vector<tag_t> curve_parms(curves.get(), curves.get() + curves.count());
  SO_delete_parms(direction);
  for (tag_t c : curve_parms) {
    auto* curve = dynamic_cast<Orv::BCURVE_fixed_length_parms*>(TAG_ask_pointer_of_tag(c));
    // A referencing object that is not of this class, or no longer exists, is skipped.
    if (curve == nullptr) continue;
    const int points = curve->AskPointCount();
    for (int i = 0; i < points; ++i) {
      tag_t end_direction = NULL_TAG;
      int second = 0, third = 0;
      curve->AskEndDirection(i, &end_direction, &second, &third);
      // Only the entries that name this direction are rewritten; the curve's other end directions
      // keep their values.
      if (end_direction == direction) curve->SetEndDirection(i, direction, third, second);
    }
  }
}

// Rebuilds the smart point under an RCP from that point's own parents: a point on a curve if there
// is a parent of type 215, else the centre of a conic. The result replaces the parameters of the
// existing point, so the RCP goes on naming the same point.
void ROUTE_convert_rcp_point_parents(tag_t rcp) {
  ES_ROUTE_derive_data_s d = derive_of(rcp);
  tag_t point = d.tag;
  if (d.method != kAtPoint || point == NULL_TAG || !SO_is_so(point)) return;
  HostArray<tag_t> parents;
  SO_ask_parents(point, 4, parents.count_out(), parents.out());
  tag_t curve = NULL_TAG, base = NULL_TAG;
  for (int i = 0; i < parents.count(); ++i) {
    // The parent of type 215 is kept apart from the base object. If there were several, the last
    // one would count.
    if (RM_ask_entity_type(parents[i]) == kTypeCurveParent) {
      curve = parents[i];
      continue;
    }
    // More than one base is reported only when checking is on; at level 0 the last one is used.
    if (MACH__checking_level > 0 && base != NULL_TAG) ERROR_assertion_failed(kRouteFile, __LINE__, "!parent");
    base = parents[i];
  }
  if (MACH__checking_level > 0 && base == NULL_TAG) ERROR_assertion_failed(kRouteFile, __LINE__, "parent");
  if (base == NULL_TAG) return;
  tag_t made = NULL_TAG;
  if (OCC_is_occurrence(base)) {
    tag_t prototype = OCC_ask_prototype_of_occ(base);
    Object* proto = TAG_ask_pointer_of_tag(prototype);
    // The new point is built on the prototype, so an unloaded one ends the conversion with the old
    // point unchanged.
    if (proto == nullptr || OM_is_stub(proto)) return;
    tag_t part_occurrence = OCC_ask_part_occurrence(base);
    ROUTE_ensure_occurrence_parents_loaded(part_occurrence);
    tag_t xform = assy_context_transform(part_occurrence, 1);
    tag_t on_prototype = NULL_TAG;
    if (curve != NULL_TAG) {
      on_prototype = POINT_create_on_curve(prototype, 1, curve, prototype);
      if (on_prototype != NULL_TAG) ROUTE_set_pnt_curve_parms_fixed_t(on_prototype);
    } else {
      on_prototype = POINT_create_center_of_conic(prototype, 1, prototype);
    }
    // The point made on the prototype is brought into this part as an extract through the
    // transform of the occurrence.
    if (on_prototype != NULL_TAG) made = POINT_create_extract(on_prototype, 1, xform);
  } else {
    Orv::SO_parms* parms = SO_ask_parms(point);
    // A point that already has one of the two target classes needs no rebuilding. This is tested
    // only for a base that is not an occurrence.
    if (is_a(parms, Orv::POINT_on_curve_parmsClassId) || is_a(parms, Orv::POINT_center_of_conic_parmsClassId)) return;
    if (curve != NULL_TAG) {
      made = POINT_create_on_curve(base, 1, curve, base);
      if (made != NULL_TAG) ROUTE_set_pnt_curve_parms_fixed_t(made);
    } else {
      made = POINT_create_center_of_conic(base, 1, base);
    }
  }
  if (made == NULL_TAG) return;
  SO_replace_parms(point, made);
}

// ---------------------------------------------------------------------------
// Loops
// ---------------------------------------------------------------------------

void ROUTE_convert_ports(int version, tag_t rm_part) {
  // The list is taken before the loop, so port extracts that the derive conversion creates on the
  // way are not visited in the same run.
  for (tag_t port : entities(rm_part, RM_TYPE_ROUTE_PORT)) {
    Object* o = TAG_ask_pointer_of_tag(port);
    const bool is_port = is_a(o, Orv::ROUTE_portClassId);
    if (version <= 36 && is_port && ES_ROUTE_ask_port_stock(port) != NULL_TAG)
      OM_set_real(o, Orv::ROUTE_port::engagementAttId, 0.0);
    // Comes before the steps below, which read the derive or the parameters and should see the
    // converted ones.
    convert_derive_when_due(version, port);
    if (version <= 38) ROUTE_set_position_update_options(port, rm_part);
    // Below version 43 the type is worked out anew; for 43 to 45 only the stock mark in the next
    // step can change it.
    if (version < 43) ROUTE_set_port_type(port);
    if (version <= 45) ROUTE_mark_stock_port(port);
    if (is_port && OM_ask_int(o, Orv::ROUTE_port::rotate_flagAttId) != 0) {
      double v[3];
      static_cast<Orv::ROUTE_port*>(o)->GetRotateVector(v);
      // A vector without length gives no direction to rotate about, so the flag is dropped.
      if (std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]) <= kRotateVectorTolerance)
        OM_set_int(o, Orv::ROUTE_port::rotate_flagAttId, 0);
    }
    ROUTE_fix_position(port);
    ROUTE_delete_dumb_port_extract(port);
    ROUTE_remove_foreign_port_extract_xform(port);
    if (version == 46) ROUTE_dcm3_fixup_SOP_port_placement(port);
  }
}

void ROUTE_convert_rcps(int version, tag_t rm_part) {
  if (version <= 30) return;
  for (tag_t rcp : entities(rm_part, RM_TYPE_ROUTE_CONTROL_POINT)) {
    convert_derive_when_due(version, rcp);
    if (version <= 38) ROUTE_set_position_update_options(rcp, rm_part);
    if (version <= 40) ROUTE_clear_foreign_route_pos_derive(rcp);
    // Chained derives are emptied before the validation, which then no longer finds a port to
    // judge. The validation may empty the derive as well, and the orphan-curve step then has no
    // point to follow and returns.
    ROUTE_clear_port_chained_derive(rcp);
    ROUTE_validate_rcp_derive(rcp);
    ROUTE_delete_orphan_rcp_curve(rcp);
    // Placed after the derive steps, so the position passed on to the segments comes from the
    // derive that is left.
    ROUTE_fix_position(rcp);
    ROUTE_remove_bad_rcp_links(rcp);
  }
}

void ROUTE_convert_positions(int version, tag_t rm_part) {
  // Worked out once, before anything is condemned. It holds only for parts up to version 35 that
  // have no part type.
  const bool without_part_type = version <= 35 && first_part_type(rm_part) == NULL_TAG;
  for (tag_t position : entities(rm_part, RM_TYPE_ROUTE_POSITION)) {
    // Either of the two checks allowing deletion is enough to condemn the position. It still goes
    // through the steps below in the same round.
    if (without_part_type && !RM_ask_condemned_state(position) &&
        (ROUTE_position_can_delete(position) != 0 || UPDATE_allow_delete(position) != 0))
      RM_condemn_entity(position);
    convert_derive_when_due(version, position);
    if (version <= 38) ROUTE_set_position_update_options(position, rm_part);
    ROUTE_fix_position(position);
  }
}

void ROUTE_fix_corner_rcps(int version, tag_t rm_part) {
  // Covers versions 31 to 44 and repeats two steps of ROUTE_convert_rcps, here only for RCPs of
  // bend segments or corners.
  if (version < 31 || version > 44) return;
  for (tag_t rcp : entities(rm_part, RM_TYPE_ROUTE_CONTROL_POINT)) {
    if (!ROUTE_is_rcp_bend_seg_rcp(rcp) && !ROUTE_ask_tag_corner_info(rcp, nullptr)) continue;
    ROUTE_validate_rcp_derive(rcp);
    ROUTE_delete_orphan_rcp_curve(rcp);
  }
}

void ROUTE_convert_rcp_points(int version, tag_t rm_part) {
  if (version > 33) return;
  for (tag_t rcp : entities(rm_part, RM_TYPE_ROUTE_CONTROL_POINT)) ROUTE_convert_rcp_point_parents(rcp);
}
