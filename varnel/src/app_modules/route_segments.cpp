// Routing segments: the conversion of record-era segments (type 222) into their
// guide curves, which become the segments, with the re-pointing of everything that
// referred to an old segment; the record-pass repair of old segments without two
// RCPs; and the segment clean-ups of the modeling pass and of the version ladder.
#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "app_modules/route_positions.h"
#include "app_modules/route_records.h"
#include "app_modules/route_segments.h"
#include "support/support.h"
#include "varnel/app_modules.h"
#include "varnel/cam_records.h"
#include "zjhost/annotation.h"
#include "zjhost/evaluators.h"
#include "zjhost/expressions.h"
#include "zjhost/occurrences.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/routing.h"
#include "zjhost/smart_objects.h"
#include "zjhost/system.h"
#include "zjhost/views.h"

namespace {

using Orv::OM::ClassId;
using Orv::OM::Object;
using Orv::Routing::SegmentFields;
using Orv::Routing::SegmentParms;
using varnel::HostArray;
using namespace varnel::route;

constexpr int kLayerFollowCurves = 258;
constexpr int kCurveTypes[] = {RM_TYPE_LINE, RM_TYPE_ARC, RM_TYPE_B_CURVE};

bool is_a(const Object* o, ClassId cls) { return o != nullptr && OM_IsSubClass(o->GetClassId(), cls); }

std::vector<tag_t> entities(tag_t rm_part, int type) {
  std::vector<tag_t> out;
  RM_type_cursor_t cursor;
  for (tag_t t = RM_start_type_cycle_in_part(rm_part, type, &cursor); t != NULL_TAG; t = RM_next_entity_by_type(&cursor))
    out.push_back(t);
  return out;
}

bool logged(tag_t t) { return UPDATE_is_entity_logged_to_delete(t); }

std::vector<tag_t> links(tag_t entity, int code) {
  HostArray<tag_t> a;
  ES_ROUTE__ask_refs_of_proto(entity, code, a.count_out(), a.out());
  return std::vector<tag_t>(a.get(), a.get() + a.count());
}

void write_links(tag_t entity, const std::vector<tag_t>& tags, int code, int partner) {
  ES_ROUTE__write_link_values(entity, static_cast<int>(tags.size()), tags.empty() ? nullptr : tags.data(), code,
                              partner);
}

void clear_link(tag_t entity, int code) { ES_ROUTE__write_link_values(entity, 0, nullptr, code, partner_of(code)); }

SegmentParms* segment_parms(tag_t curve) {
  Orv::SO_parms* p = SO_ask_parms(curve);
  return is_a(p, Orv::Routing::SegmentParmsClassId) ? static_cast<SegmentParms*>(p) : nullptr;
}

// One flag per tag: tags are small dense integers, so a flag costs one indexed load
// however many objects the part holds.
class TagFlags {
 public:
  // Room for the tags below `n` at once.
  void cover(std::size_t n) {
    if (n > bits_.size()) bits_.resize(n);
  }
  bool count(tag_t tag) const { return tag < bits_.size() && bits_[tag]; }
  void insert(tag_t tag) {
    if (tag >= bits_.size()) bits_.resize(std::max<std::size_t>(std::size_t{tag} + 1, 2 * bits_.size()));
    bits_[tag] = true;
  }

 private:
  std::vector<bool> bits_;
};

// Looks old segments up in the guide-curve map (0 when absent). Nothing changes the
// map while references are re-pointed, so its entries are read once, in key order,
// into a table indexed by tag.
class GuideCurves {
 public:
  explicit GuideCurves(Orv::OM::TagMap* map) {
    {
      HostArray<tag_t> flat;
      OM_flatten_tag_map_keys(map, flat.count_out(), flat.out());
      keys_.assign(flat.get(), flat.get() + flat.count());
    }
    tag_t last = NULL_TAG;
    for (tag_t key : keys_) last = std::max(last, key);
    guides_.assign(keys_.empty() ? 0 : std::size_t{last} + 1, NULL_TAG);
    is_key_.assign(guides_.size(), false);
    for (tag_t key : keys_) {
      if (key == NULL_TAG) continue;
      guides_[key] = OM_lookup_in_tag_map(map, key);
      is_key_[key] = true;
    }
  }
  tag_t operator()(tag_t key) const { return key < guides_.size() ? guides_[key] : NULL_TAG; }
  const std::vector<tag_t>& keys() const { return keys_; }
  // Whether some key maps to a key: re-pointing an object to that guide curve makes it
  // refer to an old segment it did not refer to before.
  bool maps_onto_a_key() const {
    for (tag_t key : keys_)
      if (key != NULL_TAG && is_key((*this)(key))) return true;
    return false;
  }

 private:
  bool is_key(tag_t tag) const { return tag < is_key_.size() && is_key_[tag]; }
  std::vector<tag_t> keys_;
  std::vector<tag_t> guides_;  // indexed by key
  std::vector<bool> is_key_;
};

// The objects that refer to each old segment (each key of the map): asked of the host
// once for every class and sorted out by class for each kind of referrer (ports,
// direction and point parameters, routes) instead of asked again for each kind. The
// objects of a class kept for a segment are the host's answer as long as none of them
// was re-pointed since (it may refer to the segment no more) and no object can have
// come to refer to the segment: re-pointing writes guide curves, so that happens only
// when a guide curve is itself a key, and then every answer is asked afresh. Keys
// that name no object are asked afresh too (as the host answers them).
class Referrers {
 public:
  explicit Referrers(const GuideCurves& map) : keys_(map.keys()), kept_(keys_.size(), false) {
    first_.reserve(keys_.size() + 1);
    first_.push_back(0);
    const bool keep = !map.maps_onto_a_key();
    for (std::size_t i = 0; i < keys_.size(); ++i) {
      Object* segment = keep ? TAG_ask_pointer_of_tag(keys_[i]) : nullptr;
      if (segment != nullptr) {
        HostArray<tag_t> found;
        OM_ask_referencing_top_objects(segment, 0, found.count_out(), found.out());
        all_.insert(all_.end(), found.get(), found.get() + found.count());
        kept_[i] = true;
      }
      first_.push_back(all_.size());
    }
    tag_t last = NULL_TAG;
    for (tag_t t : all_) last = std::max(last, t);
    repointed_.cover(std::size_t{last} + 1);
  }

  // The objects of class `cls` that refer to the i-th key, in tag order.
  std::vector<tag_t> of_class(std::size_t i, ClassId cls) const {
    std::vector<tag_t> out;
    bool good = kept_[i];
    for (std::size_t k = first_[i]; good && k < first_[i + 1]; ++k) {
      if (!is_a(TAG_ask_pointer_of_tag(all_[k]), cls)) continue;
      if (repointed_.count(all_[k])) good = false;
      out.push_back(all_[k]);
    }
    if (good) return out;
    HostArray<tag_t> found;
    OM_ask_referencing_top_objects(TAG_ask_pointer_of_tag(keys_[i]), cls, found.count_out(), found.out());
    out.assign(found.get(), found.get() + found.count());
    return out;
  }

  // The object's references were re-pointed.
  void repointed(tag_t object) { repointed_.insert(object); }

 private:
  const std::vector<tag_t>& keys_;
  std::vector<bool> kept_;
  std::vector<std::size_t> first_;  // the i-th key's referrers are all_[first_[i] .. first_[i + 1])
  std::vector<tag_t> all_;
  TagFlags repointed_;
};

// A tag map deleted on every path.
struct OwnedTagMap {
  Orv::OM::TagMap* map = OM_create_tag_map();
  OwnedTagMap() = default;
  OwnedTagMap(const OwnedTagMap&) = delete;
  OwnedTagMap& operator=(const OwnedTagMap&) = delete;
  ~OwnedTagMap() {
    if (map != nullptr) varnel::clean_up("OM_delete_object", [m = map] { OM_delete_object(m); });
  }
};

struct OwnedTagSet {
  Orv::OM::TagSet* set = OM_create_tag_set(nullptr);
  ~OwnedTagSet() {
    if (set != nullptr) varnel::clean_up("OM_delete_object", [s = set] { OM_delete_object(s); });
  }
};

// An owner and the parameters it holds.
struct OwnedParms {
  tag_t owner;
  tag_t parms;
};

// The objects of class `owner_class` that hold as their parameters one of `parms`.
std::vector<OwnedParms> owners_holding(const std::vector<tag_t>& parms, ClassId owner_class) {
  std::vector<OwnedParms> out;
  for (tag_t p : parms) {
    HostArray<tag_t> owners;
    OM_ask_referencing_top_objects(TAG_ask_pointer_of_tag(p), owner_class, owners.count_out(), owners.out());
    for (int k = 0; k < owners.count(); ++k)
      if (SO_ask_parms(owners[k]) == TAG_ask_pointer_of_tag(p)) out.push_back({owners[k], p});
  }
  return out;
}

// Takes an object out of every reference set that holds it, putting `replacement`
// in its place when given.
void swap_in_reference_sets(const std::vector<tag_t>& sets, tag_t object, tag_t replacement) {
  for (tag_t set : sets) {
    Orv::ES_base_reference_set* s = refset_pointer_of_tag(set);
    if (s == nullptr) continue;
    Orv::RemoveMember(s, object);
    if (replacement != NULL_TAG) Orv::AddMember(s, replacement);
  }
}

// The old segment's own links that go when it is converted or deleted.
void clear_old_segment_links(tag_t segment) {
  for (int code : {kOldSegmentEndRcps, kOldSegmentConvertedLink, kOldSegmentFollowCurve, kOldSegmentCarriedList})
    clear_link(segment, code);
}

// The transform of an occurrence's assembly context, its parents loaded first.
tag_t loaded_context_transform(tag_t occurrence, int mode) {
  tag_t part_occurrence = OCC_ask_part_occurrence(occurrence);
  ROUTE_ensure_occurrence_parents_loaded(part_occurrence);
  return XFORM_assy_context_parms_create(ASSY_get_occ_in_work_occ(part_occurrence), part_occurrence, mode);
}

double squared_distance(const double a[3], const double b[3]) {
  double s = 0.0;
  for (int i = 0; i < 3; ++i) s += (a[i] - b[i]) * (a[i] - b[i]);
  return s;
}

void remap_stocks(const GuideCurves& map, tag_t rm_part) {
  for (tag_t stock : entities(rm_part, RM_TYPE_ROUTE_STOCK)) {
    std::vector<tag_t> segments = links(stock, kStockSegments);
    for (tag_t& s : segments) {
      tag_t guide = map(s);
      if (guide == NULL_TAG) {
        ERROR_note(kRouteFile, __LINE__, "Segment Part Conversion: Could not locate guide curve for segment %u in stock %u",
                   s, stock);
        UPDATE_log_entity_to_delete(stock);
      }
      s = guide;
    }
    if (!segments.empty() && !logged(stock)) write_links(stock, segments, kStockSegments, partner_of(kStockSegments));
  }
}

void remap_corners(const GuideCurves& map, tag_t rm_part) {
  for (tag_t corner : entities(rm_part, RM_TYPE_ROUTE_CORNER)) {
    if (logged(corner)) continue;
    int code = 0;
    switch (RM_ask_entity_subtype(corner)) {
      case kCornerOldBend: code = kOldBendCornerSegments; break;
      case kCornerMiter: code = kMiterCornerSegments; break;
      case kCornerDiscontinuity: code = kDiscontinuityCornerSegments; break;
      default: continue;
    }
    std::vector<tag_t> segments = links(corner, code);
    for (tag_t& s : segments) {
      tag_t guide = map(s);
      if (guide == NULL_TAG)
        ERROR_internal(kRouteFile, __LINE__,
                       "Segment Part Conversion: Could not locate guide curve for segment %u referenced by corner %u", s,
                       corner);
      s = guide;
    }
    if (!segments.empty()) write_links(corner, segments, code, partner_of(code));
  }
}

void remap_ports(const GuideCurves& map, Referrers& referrers) {
  for (std::size_t i = 0; i < map.keys().size(); ++i) {
    for (tag_t port : referrers.of_class(i, Orv::ROUTE_portClassId)) {
      ES_ROUTE_derive_data_s d{};
      ES_ROUTE_ask_rte_derive(port, &d);
      tag_t guide = map(d.tag);
      if (guide == NULL_TAG)
        ERROR_internal(kRouteFile, __LINE__,
                       "Segment Part Conversion: Could not locate guide curve for segment %u referenced by port %u", d.tag,
                       port);
      d.tag = guide;
      ES_ROUTE_set_rte_derive(port, &d);
      referrers.repointed(port);
    }
  }
}

void remap_directions_and_points(const GuideCurves& map, Referrers& referrers) {
  const std::size_t keys = map.keys().size();
  for (std::size_t i = 0; i < keys; ++i) {
    for (const OwnedParms& d :
         owners_holding(referrers.of_class(i, Orv::DIRR_from_segment_end_parmsClassId), Orv::DIRR_ClassId)) {
      tag_t segment = DIRR_ask_segment_end_segment(d.owner);
      tag_t guide = map(segment);
      if (guide == NULL_TAG)
        ERROR_internal(kRouteFile, __LINE__,
                       "Segment Part Conversion: Could not locate guide curve for segment %u referenced by DIRR %u",
                       segment, d.owner);
      DIRR_set_segment_end_segment(d.owner, guide);
      referrers.repointed(d.parms);
    }
  }
  for (std::size_t i = 0; i < keys; ++i) {
    for (const OwnedParms& p :
         owners_holding(referrers.of_class(i, Orv::POINT_at_segment_end_parmsClassId), POINT_ClassId)) {
      tag_t segment = POINT_ask_segment_end_segment(p.owner);
      tag_t guide = map(segment);
      if (guide == NULL_TAG)
        ERROR_internal(kRouteFile, __LINE__,
                       "Segment Part Conversion: Could not locate guide curve for segment %u referenced by point %u",
                       segment, p.owner);
      POINT_set_segment_end_segment(p.owner, guide);
      referrers.repointed(p.parms);
    }
  }
}

void remap_routes(const GuideCurves& map, Referrers& referrers) {
  OwnedTagSet routes;
  if (routes.set == nullptr) ERROR_raise_internal(kRouteFile, __LINE__, "no storage for the set of routes");
  for (std::size_t i = 0; i < map.keys().size(); ++i)
    for (tag_t route : referrers.of_class(i, Orv::ROUTE_routeClassId)) OM_insert_into_tag_set(routes.set, route);
  for (tag_t r : std::vector<tag_t>(routes.set->members)) {
    auto* route = static_cast<Orv::ROUTE_route*>(TAG_ask_pointer_of_tag(r));
    std::vector<tag_t> segments = route->AskSegments();
    for (tag_t& s : segments) {
      tag_t guide = map(s);
      if (guide != NULL_TAG)
        s = guide;
      else
        ERROR_internal(kRouteFile, __LINE__,
                       "Segment Part Conversion: Could not locate guide curve for segment %u referenced by ROUTE_route %u",
                       s, r);
    }
    if (!segments.empty()) route->SetSegments(segments);
    referrers.repointed(r);
  }
}

// The segments of a record part not logged for deletion, in the order of the curve
// types (lines, arcs, B-curves).
std::vector<tag_t> live_segments(tag_t rm_part) {
  std::vector<tag_t> out;
  ROUTE_segment_cycle_s cycle{};
  ROUTE_cycle_segments(rm_part, &cycle);
  for (tag_t s = ROUTE_next_segment(&cycle); s != NULL_TAG; s = ROUTE_next_segment(&cycle))
    if (!logged(s)) out.push_back(s);
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------
// The modeling-pass conversion
// ---------------------------------------------------------------------------

void ROUTE_convert_segments(int version, tag_t rm_part) {
  if (version < 32) return;
  if (version <= 38) ROUTE_convert_segment_guide_curves(version, rm_part);
  if (version <= 44) ROUTE_remove_segment_attributes_qj5(rm_part);
  ROUTE_flag_segments_on_subtype1_stock(rm_part);
}

void ROUTE_convert_segment_guide_curves(int version, tag_t rm_part) {
  OwnedTagMap map;
  if (map.map == nullptr) ERROR_raise_internal(kRouteFile, __LINE__, "no storage for the guide-curve map");
  TagFlags without_guide;
  for (tag_t segment : entities(rm_part, RM_TYPE_ROUTE_OLD_SEGMENT)) {
    if (logged(segment)) continue;
    tag_t guide = ES_ROUTE_ask_segment_guide_crv(segment);
    // A segment without a guide curve is a key that maps to nothing: whatever refers
    // to it is re-pointed to nothing (and reported), and the segment itself goes when
    // its turn comes to be converted.
    if (guide == NULL_TAG) {
      ERROR_internal(kRouteFile, __LINE__, "Segment Part Conversion: Segment %u has no guide curve", segment);
      without_guide.insert(segment);
    }
    OM_insert_into_tag_map(map.map, segment, guide);
  }
  std::vector<tag_t> keys;
  {
    HostArray<tag_t> flat;
    OM_flatten_tag_map_keys(map.map, flat.count_out(), flat.out());
    keys.assign(flat.get(), flat.get() + flat.count());
  }
  if (keys.empty()) return;
  for (tag_t key : keys) {
    if (without_guide.count(key)) continue;  // it goes: nothing to prepare
    if (version <= 33) ROUTE_convert_bend_segment_follow_curve(key);
    if (version <= 36) ROUTE_convert_terminal_segment_slopes(key);
  }
  ROUTE_remap_guide_curve_references(map.map);
  for (tag_t key : keys) ROUTE_convert_segment(key);
}

void ROUTE_remap_guide_curve_references(Orv::OM::TagMap* tag_map) {
  if (tag_map == nullptr) return;
  tag_t rm_part = PART_ask_rm_part_of_part(CONTEXT_ask_work_part());
  const GuideCurves map(tag_map);
  remap_stocks(map, rm_part);
  remap_corners(map, rm_part);
  Referrers referrers(map);
  remap_ports(map, referrers);
  remap_directions_and_points(map, referrers);
  remap_routes(map, referrers);
  for (tag_t key : map.keys()) {
    tag_t other = ES_ROUTE_ask_segment_ref(key);
    if (other != NULL_TAG) ES_ROUTE_set_segment_ref(key, map(other));
  }
}

namespace {

// Lists in the system log what still refers to an old segment that is about to go.
void note_remaining_referencers(tag_t segment) {
  HostArray<tag_t> referencers;
  OM_ask_referencing_objects(TAG_ask_pointer_of_tag(segment), referencers.count_out(), referencers.out());
  if (referencers.count() > 0) {
    ERROR_note(kRouteFile, __LINE__, "Segment Part Conversion: Segment %u still has %d referencers", segment,
               referencers.count());
    for (int i = 0; i < referencers.count(); ++i) OM_error_print_object(TAG_ask_pointer_of_tag(referencers[i]));
  }
}

}  // namespace

// Every old segment of the map is converted whole or goes whole, decided by what it
// has before anything of it changes; the references to it have already moved to its
// guide curve by then (those that could not were reported):
// - a segment with a guide curve becomes that curve's segment parameters, its end
//   RCPs as they are: a missing end stays empty in the parameters (as every other
//   value it lacks), so the curve, its links and whatever now refers to it form a
//   segment, and the old segment goes;
// - a segment without a guide curve has nothing to become: it goes as the record pass
//   removes a segment it cannot repair (links cleared, out of its reference sets, its
//   occurrences deleted), and what still refers to it is listed as for any other.
void ROUTE_convert_segment(tag_t segment) {
  tag_t ends[2] = {NULL_TAG, NULL_TAG};
  ES_ROUTE_ask_segment_end_objs(segment, ends);
  double points[6];
  ES_ROUTE_ask_segment_end_pnts(segment, points);
  tag_t guide = ES_ROUTE_ask_segment_guide_crv(segment);
  tag_t follow = ES_ROUTE_ask_segment_follow_crv(segment);
  if (guide == NULL_TAG) {
    std::vector<tag_t> sets = Orv::Assy::ReferenceSetUtils::GetReferenceSetsOfObject(segment);
    clear_old_segment_links(segment);
    swap_in_reference_sets(sets, segment, NULL_TAG);
    OCC_delete_occurrences(segment);
    note_remaining_referencers(segment);
    UPDATE_log_entity_to_delete(segment);
    return;
  }
  double* p0 = points;
  double* p1 = points + 3;
  double t0 = 0.0, t1 = 1.0;
  if (follow != NULL_TAG) {
    t0 = ROUTE_ask_position_parm(follow, p0);
    t1 = ROUTE_ask_position_parm(follow, p1);
    if (t0 > t1 + ROUTE_ask_length_tolerance()) {
      std::swap(ends[0], ends[1]);
      std::swap(t0, t1);
      std::swap(p0, p1);
    }
  } else if (RM_ask_entity_type(guide) != RM_TYPE_LINE) {
    t0 = ROUTE_ask_position_parm(guide, p0);
    t1 = ROUTE_ask_position_parm(guide, p1);
    ROUTE_denormalize_parms(guide, &t0, &t1);
    follow = ROUTE_create_subcurve(guide, t0, t1);
  }
  if (SO_is_so(guide)) SO_delete_parms(guide);

  ROUTE_old_segment_props_s props{};
  ES_ROUTE_ask_old_segment_props(segment, &props);
  const int type = RM_ask_entity_type(guide);
  ClassId cls = type == RM_TYPE_ARC       ? Orv::Routing::ArcSegmentParmsClassId
                : type == RM_TYPE_B_CURVE ? Orv::Routing::BCurveSegmentParmsClassId
                                          : Orv::Routing::LineSegmentParmsClassId;
  auto* parms = static_cast<SegmentParms*>(OM_create_object(cls));
  if (parms == nullptr)
    varnel::no_storage(kRouteFile, __LINE__, "the parameters of segment %u", segment);
  OM_set_tags(parms, SegmentParms::m_endRCPsAttId, 0, 2, ends);
  parms->SetStartPoint(p0);
  parms->SetEndPoint(p1);
  OM_set_tag(parms, SegmentFields::m_followCurveAttId, follow);
  OM_set_real(parms, SegmentFields::t0AttId, t0);
  OM_set_real(parms, SegmentFields::t1AttId, t1);
  OM_set_int(parms, SegmentFields::userDefinedFollowAttId, props.user_defined_follow ? 1 : 0);
  OM_set_real(parms, SegmentFields::branchAngleAttId, props.branch_angle);
  OM_set_tag(parms, SegmentFields::m_parentSegmentAttId, props.parent_segment);
  OM_set_int(parms, SegmentFields::terminalAttId, props.terminal ? 1 : 0);

  std::vector<tag_t> carried = links(segment, kOldSegmentCarriedList);
  std::vector<tag_t> sets = Orv::Assy::ReferenceSetUtils::GetReferenceSetsOfObject(segment);
  clear_old_segment_links(segment);
  if (!carried.empty()) write_links(guide, carried, kOldSegmentCarriedList, partner_of(kOldSegmentCarriedList));
  swap_in_reference_sets(sets, segment, guide);

  SO_set_parms(guide, parms);
  SO_set_visibility_option(guide, 1);
  SO_set_update_option(guide, 1);
  es0030(segment, guide);
  OCC_delete_occurrences(segment);

  note_remaining_referencers(segment);
  UPDATE_log_entity_to_delete(segment);
  SO_evaluate(guide);
}

// ---------------------------------------------------------------------------
// Record-pass repair of old segments without two RCPs
// ---------------------------------------------------------------------------

void ROUTE_check_segment_rcps(int version, tag_t rm_part) {
  if (version > 38) return;
  const int rcp_code = RM__record_type_codes[kIdxOldSegmentRcps];
  const int corners_code = RM__record_type_codes[kIdxOldBendCornerBendSegment + 1];
  const int corner_rcp = RM__record_type_codes[kIdxCornerRcp];
  const int corner_rcp_partner = RM__record_type_codes[kIdxCornerRcp + 1];
  for (tag_t segment : entities(rm_part, RM_TYPE_ROUTE_OLD_SEGMENT)) {
    std::vector<tag_t> rcps = links(segment, rcp_code);
    if (rcps.size() == 2) continue;
    std::vector<tag_t> corners = links(segment, corners_code);
    if (!corners.empty()) {
      tag_t corner = corners.front();
      std::vector<tag_t> its_rcp = links(corner, corner_rcp);
      if (!its_rcp.empty()) UPDATE_log_entity_to_delete(its_rcp.front());
      tag_t corner_curve = ES_ROUTE_ask_corner_follow_crv(corner);
      if (corner_curve != NULL_TAG) UPDATE_log_entity_to_delete(corner_curve);
      UPDATE_log_entity_to_delete(corner);
      ES_ROUTE__write_link_values(corner, 0, nullptr, corner_rcp, corner_rcp_partner);
      if (rcps.size() == 1) {
        tag_t rcp = rcps.front();
        double at[3];
        ES_ROUTE_ask_rte_position(rcp, at);
        tag_t follow = ES_ROUTE_ask_segment_follow_crv(segment);
        tag_t made = NULL_TAG;
        if (follow != NULL_TAG && RM_ask_entity_type(follow) == RM_TYPE_ARC) {
          ROUTE__copy_display_properties(segment, follow);
          double limits[2];
          EVC_ask_curve_limits(follow, limits);
          double start[3], end[3];
          ROUTE_ask_position_at_parm(follow, limits[0], start);
          ROUTE_ask_position_at_parm(follow, limits[1], end);
          const double tol = ROUTE_ask_length_tolerance();
          if (squared_distance(at, start) <= tol * tol) {
            made = ROUTE_create_rcp_at_curve_parm(follow, limits[1], true);
            if (made != NULL_TAG) rcps = {rcp, made};
          } else if (squared_distance(at, end) <= tol * tol) {
            made = ROUTE_create_rcp_at_curve_parm(follow, limits[0], true);
            if (made != NULL_TAG) rcps = {made, rcp};
          }
          if (made != NULL_TAG) ROUTE__copy_display_properties(rcp, made);
        }
        // Only a second RCP makes an end-RCP link: an RCP at neither end of the arc,
        // or a follow curve that is no arc, leaves the segment to go below. The
        // follow curve is live again either way.
        if (made != NULL_TAG) write_links(segment, rcps, kOldSegmentEndRcps, partner_of(kOldSegmentEndRcps));
        if (follow != NULL_TAG && RM_ask_condemned_state(follow)) RM_uncondemn_entity(follow);
      }
    }
    if (rcps.size() == 2) continue;
    clear_old_segment_links(segment);
    swap_in_reference_sets(Orv::Assy::ReferenceSetUtils::GetReferenceSetsOfObject(segment), segment, NULL_TAG);
    OCC_delete_occurrences(segment);
    UPDATE_log_entity_to_delete(segment);
  }
}

// ---------------------------------------------------------------------------
// Follow curves, bend segments and terminal slopes
// ---------------------------------------------------------------------------

void ROUTE_convert_segment_follow_links(int version, tag_t rm_part) {
  if (version < 32) return;
  for (tag_t segment : entities(rm_part, RM_TYPE_ROUTE_OLD_SEGMENT))
    if (!logged(segment)) ROUTE_extract_segment_follow_curve(segment);
}

void ROUTE_extract_segment_follow_curve(tag_t segment) {
  tag_t curve = ES_ROUTE_ask_seg_follow_crv_l(segment);
  if (curve == NULL_TAG) return;
  tag_t local = curve;
  if (OCC_is_occurrence(curve)) {
    tag_t prototype = OCC_ask_prototype_of_occ(curve);
    if (!TAG_ask_tag_loaded(prototype)) PART_load_on_demand(prototype, 0);
    tag_t xform = loaded_context_transform(curve, 3);
    local = CURVE_create_extract(curve, 3, prototype, RM_ask_entity_type(curve), -1, xform, zjhost::block("srfc1")->get_real(0));
    if (local == NULL_TAG) return;  // the old link stays
  }
  write_links(segment, {local}, kOldSegmentFollowCurve, partner_of(kOldSegmentFollowCurve));
}

void ROUTE_convert_bend_segment_follow_curve(tag_t segment) {
  if (ES_ROUTE_ask_segment_bend_crnr(segment) == NULL_TAG) return;
  tag_t follow = ES_ROUTE_ask_segment_follow_crv(segment);
  if (follow != NULL_TAG) {
    ES_set_layer(follow, kLayerFollowCurves);
    RM_condemn_entity(follow);
    return;
  }
  follow = ROUTE__copy_curve(ES_ROUTE_ask_segment_guide_crv(segment));
  if (follow == NULL_TAG) return;
  tag_t at_start = NULL_TAG, at_end = NULL_TAG;
  ROUTE_create_point_on_curve_at(follow, 0.0, &at_start);
  ROUTE_create_point_on_curve_at(follow, 1.0, &at_end);
  tag_t ends[2] = {NULL_TAG, NULL_TAG};
  ES_ROUTE_ask_segment_end_objs(segment, ends);
  const tag_t points[2] = {at_start, at_end};
  for (int i = 0; i < 2; ++i) {
    if (ends[i] == NULL_TAG || points[i] == NULL_TAG) continue;
    ES_ROUTE_derive_data_s d{1, 0, points[i]};
    ES_ROUTE_set_rte_derive(ends[i], &d);
  }
  write_links(segment, {follow}, kOldSegmentFollowCurve, partner_of(kOldSegmentFollowCurve));
  ES_ROUTE_set_segment_follow_parms(segment, 0.0, 1.0);
}

void ROUTE_create_point_on_curve_at(tag_t curve, double t, tag_t* point) {
  *point = NULL_TAG;
  if (!OCC_is_occurrence(curve)) {
    tag_t scalar = SCALAR_create_double(curve, 1, t, 0);
    tag_t made = POINT_create_on_curve(curve, 1, curve, scalar);
    if (made != NULL_TAG) ROUTE_set_pnt_curve_parms_fixed_t(made);
    *point = made;
    return;
  }
  tag_t prototype = OCC_ask_prototype_of_occ(curve);
  tag_t scalar = SCALAR_create_double(prototype, 3, t, 0);
  tag_t made = POINT_create_on_curve(prototype, 3, prototype, scalar);
  if (made == NULL_TAG) return;
  ROUTE_set_pnt_curve_parms_fixed_t(made);
  *point = POINT_create_extract(made, 3, loaded_context_transform(curve, 3));
}

void ROUTE_convert_terminal_segment_slopes(tag_t segment) {
  ROUTE_old_segment_props_s props{};
  ES_ROUTE_ask_old_segment_props(segment, &props);
  if (!props.terminal) return;
  tag_t curve = ES_ROUTE_ask_segment_follow_crv(segment);
  if (curve == NULL_TAG || !SO_is_so(curve) || RM_ask_got_dumb_state(curve)) return;
  Orv::SO_parms* parms = SO_ask_parms(curve);
  if (!is_a(parms, Orv::BCURVE_slope_extens_parmsClassId)) return;
  SO_set_update_option(curve, 1);
  for (const Orv::OM::AttributeId* slope :
       {&Orv::BCURVE_thru_points_parms::start_slopeAttId, &Orv::BCURVE_thru_points_parms::end_slopeAttId}) {
    tag_t direction = OM_ask_tag(parms, *slope);
    if (direction == NULL_TAG || !SO_is_so(direction)) continue;
    SO_set_update_option(direction, 1);
    Orv::SO_parms* dp = SO_ask_parms(direction);
    if (!is_a(dp, Orv::DIRR_from_port_align_parmsClassId) || OM_ask_tag(dp, Orv::DirrParms::portAttId) == NULL_TAG)
      continue;
    tag_t extract = ROUTE_create_port_align_dirr_extract(direction);
    if (extract != NULL_TAG) SO_replace_parms(direction, extract);
  }
  const int count = OM_ask_array_length(parms, Orv::BCURVE_thru_points_parms::pointsAttId);
  for (int i = 0; i < count; ++i) {
    tag_t point = NULL_TAG;
    OM_ask_tags(parms, Orv::BCURVE_thru_points_parms::pointsAttId, i, 1, &point);
    if (!SO_is_so(point)) break;
    SO_set_update_option(point, 1);
    if (!is_a(SO_ask_parms(point), Orv::POINT_at_route_pos_parmsClassId)) continue;
    tag_t extract = ROUTE_create_route_pos_point_extract(point);
    if (extract != NULL_TAG) SO_replace_parms(point, extract);
  }
}

// The prototype of an occurrence that is no stub, else 0.
static tag_t loaded_prototype(tag_t occurrence) {
  if (occurrence == NULL_TAG || !OCC_is_occurrence(occurrence)) return NULL_TAG;
  tag_t prototype = OCC_ask_prototype_of_occ(occurrence);
  Object* o = TAG_ask_pointer_of_tag(prototype);
  return o == nullptr || OM_is_stub(o) ? NULL_TAG : prototype;
}

tag_t ROUTE_create_route_pos_point_extract(tag_t point) {
  Orv::SO_parms* parms = SO_ask_parms(point);
  if (!is_a(parms, Orv::POINT_at_route_pos_parmsClassId)) return NULL_TAG;
  tag_t route = OM_ask_tag(parms, Orv::PointParms::routeAttId);
  tag_t prototype = loaded_prototype(route);
  if (prototype == NULL_TAG) return NULL_TAG;
  return POINT_create_at_route_pos(route, 1, prototype, loaded_context_transform(route, 1));
}

tag_t ROUTE_create_port_align_dirr_extract(tag_t direction) {
  Orv::SO_parms* parms = SO_ask_parms(direction);
  if (!is_a(parms, Orv::DIRR_from_port_align_parmsClassId)) return NULL_TAG;
  tag_t port = OM_ask_tag(parms, Orv::DirrParms::portAttId);
  tag_t prototype = loaded_prototype(port);
  if (prototype == NULL_TAG) return NULL_TAG;
  const bool flip = OM_ask_int(parms, Orv::DirrParms::flipAttId) != 0;
  tag_t xform = loaded_context_transform(port, 1);
  return DIRR_create_extract(port, 1, DIRR_create_from_port_align(port, 1, prototype, flip), xform);
}

// ---------------------------------------------------------------------------
// Segment clean-ups of the modeling pass and the version ladder
// ---------------------------------------------------------------------------

int ROUTE_delete_degenerate_segments() {
  tag_t rm_part = PART_ask_rm_part_of_part(CONTEXT_ask_work_part());
  int deleted = 0;
  for (int type : kCurveTypes) {
    for (tag_t curve : entities(rm_part, type)) {
      if (!ROUTE_is_segment(curve) || logged(curve)) continue;
      tag_t ends[2] = {NULL_TAG, NULL_TAG};
      ES_ROUTE_ask_segment_end_objs(curve, ends);
      if (ends[0] != NULL_TAG && ends[1] != NULL_TAG && ends[0] != ends[1]) continue;
      UPDATE_log_entity_to_delete(curve);
      ++deleted;
    }
  }
  return deleted;
}

void ROUTE_replace_foreign_segment_end_rcps(int version, tag_t rm_part) {
  if (version < 39) return;
  for (tag_t segment : live_segments(rm_part)) {
    tag_t ends[2] = {NULL_TAG, NULL_TAG};
    ES_ROUTE_ask_segment_end_objs(segment, ends);
    double points[6];
    ES_ROUTE_ask_segment_end_pnts(segment, points);
    bool replaced = false;
    for (int i = 0; i < 2; ++i) {
      if (ends[i] == NULL_TAG) continue;
      Object* o = TAG_ask_pointer_of_tag(ends[i]);
      bool stub = o == nullptr || OM_is_stub(o);
      if (!stub && PART_ask_part_of_object(ends[i]) == PART_ask_part_of_object(segment)) continue;
      tag_t rcp = ROUTE_create_rcp_by_work_pos(points + 3 * i, true);
      if (rcp == NULL_TAG) continue;
      ends[i] = rcp;
      replaced = true;
    }
    if (replaced) ES_ROUTE_set_segment_end_objs(segment, ends);
  }
}

void ROUTE_detach_segment_follow_segments(tag_t rm_part) {
  for (tag_t line : entities(rm_part, RM_TYPE_LINE)) {
    if (!ROUTE_is_segment(line)) continue;
    SegmentParms* parms = segment_parms(line);
    if (parms == nullptr || OM_ask_int(parms, SegmentFields::subtype1StockAttId) != 0) continue;
    tag_t follow = Orv::Routing::GetFollowCurve(parms);
    if (follow == NULL_TAG || !ROUTE_is_segment(follow)) continue;
    for (int end = 0; end < 2; ++end) {
      tag_t rcp = Orv::Routing::GetEndRCP(parms, end);
      if (rcp == NULL_TAG) continue;
      ES_ROUTE_derive_data_s none{0, 0, NULL_TAG};
      ES_ROUTE_set_rte_derive(rcp, &none);
    }
    OM_set_tag(parms, SegmentFields::m_followCurveAttId, NULL_TAG);
  }
}
