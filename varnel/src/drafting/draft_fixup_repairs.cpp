// Entity repairs of the drafting fix-up pass: part-wide crosshatch defaults and
// orphan labels, and the single repairs of a drafting aid or dimension (link
// records, view plane data, embedded symbols, container membership, the plane
// check, drafting points and the view links of drawings).
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <vector>

#include "drafting/draft_fixup.h"
#include "drafting/record_access.h"
#include "support/support.h"
#include "zjhost/annotation.h"
#include "zjhost/evaluators.h"
#include "zjhost/kernel.h"
#include "zjhost/modeling.h"
#include "zjhost/occurrences.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/smart_objects.h"
#include "zjhost/system.h"
#include "zjhost/views.h"

namespace varnel::drafting {
namespace {

// Absolute tolerance for symbol doubles, origin coordinates and curve parameters. The view
// direction test and the [1372] values use the part's length tolerance instead.
constexpr double kZeroTol = 1e-10;
constexpr double kRadiansToDegrees = 57.29577951308235;
// A table index, as count_of expects it. The rm calls want the record code, so the index goes
// through code() first.
constexpr int kSymbolRecords = 1128;
constexpr int kSymbolScanLimit = 99999;
constexpr int kSymbolPairsCap = 20;
const char* const kFinishClass = "ISO 1302 Surface Finish";
const char* const kFinishHeight = "Character Height";
// Old record codes of drafting points (plain codes, not table indexes).
constexpr std::array<int, 4> kOldDraftPointCodes = {604045921, 872502049, 1006723521, 872505729};
constexpr int kEdgeCurveType = 3002;
constexpr int kDrawingViewType = 10;

// A null tag, or a tag with no object behind it, counts as not of the class, so callers can pass
// the result of a lookup straight in.
bool is_of(tag_t tag, Orv::OM::ClassId cls) {
  if (tag == NULL_TAG) return false;
  const Orv::OM::Object* o = TAG_ask_pointer_of_tag(tag);
  return o != nullptr && OM_IsSubClass(o->GetClassId(), cls);
}

bool unusable(double value) {
  int c = MACH_classify_double(value);
  return c == 4 || c == 5;
}

bool is_stub(tag_t tag) { return OM_is_stub(TAG_ask_pointer_of_tag(tag)); }

// A curve evaluator released on every path.
class CurveEvaluator {
 public:
  explicit CurveEvaluator(tag_t curve) { evcrvu(&curve, &ev_); }
  ~CurveEvaluator() {
    clean_up("evcrvf", [this] { evcrvf(&ev_); });
  }
  // Two copies would hold the same handle and each would hand it to evcrvf, so copying is barred.
  CurveEvaluator(const CurveEvaluator&) = delete;
  CurveEvaluator& operator=(const CurveEvaluator&) = delete;
  EVC_t get() const { return ev_; }

 private:
  EVC_t ev_ = nullptr;
};

// One embedded symbol's data.
struct SymbolData {
  std::array<int, 4> ints{};
  std::array<double, 2> doubles{};
  // The ints must match exactly and the doubles within kZeroTol: 1.0 and 1.00000000005 are the
  // same, 1.0 and 1.000000001 are not. A NaN fails the comparison even against itself, so a record
  // holding one is not treated as a repeat.
  bool same(const SymbolData& o) const {
    return ints == o.ints && std::fabs(doubles[0] - o.doubles[0]) <= kZeroTol &&
           std::fabs(doubles[1] - o.doubles[1]) <= kZeroTol;
  }
};

// Reads the symbol records into memory once, so that the comparisons need no further host calls. A
// short scan of leading pairs decides whether the full pass over the n records runs at all; if it
// finds no match, the entity is left untouched.
void reduce_symbols(tag_t sub) {
  const int n = count_of(sub, kSymbolRecords);
  std::vector<SymbolData> data(static_cast<std::size_t>(n));
  for (int i = 1; i <= n; ++i) {
    SymbolData& d = data[static_cast<std::size_t>(i - 1)];
    ANN_USRSYM_ask_embedded_symbol_data(sub, i, d.ints.data(), d.doubles.data());
  }
  const int capped = std::min(n, kSymbolPairsCap);
  bool found = false;
  for (int i = 1; i < capped && !found; ++i)
    for (int j = i + 1; j < capped && !found; ++j)
      found = data[static_cast<std::size_t>(i - 1)].same(data[static_cast<std::size_t>(j - 1)]);
  if (!found) return;
  // Only repeats go: a record equal to an earlier one, from the last down. Symbols
  // are bucketed by their ints so that the doubles are compared within a bucket.
  std::map<std::array<int, 4>, std::vector<int>> by_ints;
  std::vector<bool> repeat(static_cast<std::size_t>(n), false);
  // Each record joins its bucket even when it is itself a repeat, so matches can chain. With equal
  // ints and first doubles of 0, 0.8e-10 and 1.6e-10, the third record matches the second though
  // not the first, and both later ones go.
  for (int k = 1; k <= n; ++k) {
    const SymbolData& d = data[static_cast<std::size_t>(k - 1)];
    std::vector<int>& earlier = by_ints[d.ints];
    repeat[static_cast<std::size_t>(k - 1)] = std::any_of(earlier.begin(), earlier.end(), [&](int e) {
      return data[static_cast<std::size_t>(e - 1)].same(d);
    });
    earlier.push_back(k);
  }
  const int c = code(kSymbolRecords);
  // Going down keeps the record numbers still to be visited in step with the flags in repeat.
  // Record 1 has nothing before it and so cannot be flagged, which is why the loop stops at 2.
  for (int k = n; k >= 2; --k)
    if (repeat[static_cast<std::size_t>(k - 1)]) rm310(&sub, &c, &k);
}

// Sets the chosen coordinate to exactly zero, removing any residue within tolerance, then writes
// the whole origin back. The caller's array is changed as well.
void snap_and_write(tag_t entity, double origin[3], int axis) {
  origin[axis] = 0.0;
  ANN_BASE_set_mapped_origin(entity, origin);
}

// Compares squared lengths, so tol2 must be the square of the tolerance.
bool near(const double a[3], double x, double y, double z, double tol2) {
  double dx = a[0] - x, dy = a[1] - y, dz = a[2] - z;
  return dx * dx + dy * dy + dz * dz <= tol2;
}

// The null and stub tests come first so that the view query only sees a loaded view.
bool drafting_member_view(tag_t view) { return view != NULL_TAG && !is_stub(view) && VIEW_is_drafting_member(view); }

// The parameter range of the point's geometry object, when it qualifies.
bool point_curve_range(tag_t point, double range[2]) {
  if (count_of(point, 1726) < 1) return false;
  int anasoc = ANASOC_RECORD_CODE, records = 0;
  if (rm503(&point, &anasoc, &records) < 1) return false;
  const Orv::RM_complex_record* rec = RM_ask_complex_record(point, ANASOC_RECORD_CODE, 1, ANASOC_CLASS, 1);
  if (rec == nullptr || rec->link == nullptr) return false;
  tag_t geom = OM_ask_object_tag(rec->link);
  // The tests below run on the prototype, so an occurrence is exchanged for it first.
  if (geom != NULL_TAG && OCC_is_occurrence(geom)) geom = OCC_ask_prototype_of_occ(geom);
  if (geom == NULL_TAG || !RM_is_object(geom)) return false;
  if (Orv::Annot::AssociativityUtils::GetAssociativityStatus(geom, 0) != 0) return false;
  int type = 0, subtype = 0;
  RM_ask_entity_type_and_subtype(geom, &type, &subtype);
  if (type == 70) {
    if (subtype != 3 || PX_curve_ask_type(geom) != kEdgeCurveType) return false;
    int kernel = es7010_occ(&geom), cls = 0, ifail = 0;
    if (kernel == 0) return false;
    // The class itself is not used. The query serves to show through ifail that the kernel entity
    // can be asked.
    KI_entity_ask_class(&kernel, &cls, &ifail);
    if (ifail != 0) return false;
  } else if (type != 5) {
    return false;
  }
  if (em05(&geom) != 1) return false;
  CurveEvaluator ev(geom);
  evcrvp(ev.get(), range);
  return true;
}

}  // namespace

// Replaces an unusable crosshatch angle, and an unusable or too small distance, by the customer
// defaults. The parameters entity is looked up first because without it there is nothing to store
// the change on.
void fixup_crosshatch_defaults() {
  tag_t part = CONTEXT_ask_work_part();
  tag_t parameters = ES_cycle_entities_by_subtype(part, 53, 16, NULL_TAG);
  if (parameters == NULL_TAG) return;
  bool stored = false;
  if (unusable(ANN_GBL_ask_xhatch_angle())) {
    // NaN marks a default that the lookup did not write, so that it cannot pass for a real angle.
    double fallback = std::nan("");
    cdUIgetDefault("Drafting_crosshatchAngle", CD_KIND_REAL, 0, &fallback);
    // The default is in radians and the stored angle in degrees: 0.785398 times 57.29578 gives 45,
    // which is also the last resort when the default is unusable.
    ANN_GBL_set_xhatch_angle(unusable(fallback) ? 45.0 : varnel::saturating_real(fallback * kRadiansToDegrees));
    stored = true;
  }
  const int index = PART_ask_units(part) == 1 ? CD_INDEX_INCH : CD_INDEX_METRIC;
  double minimum = std::nan("");
  cdUIgetDefault("Drafting_solidfillDistance", CD_KIND_DISTANCE, index, &minimum);
  double distance = ANN_GBL_ask_xhatch_distance();
  // If the minimum stayed NaN, the second comparison is false and a usable distance is kept.
  if (unusable(distance) || distance < minimum) {
    double spacing = std::nan("");
    cdUIgetDefault("Drafting_crosshatchSpacing", CD_KIND_DISTANCE, index, &spacing);
    ANN_GBL_set_xhatch_distance(unusable(spacing) ? minimum : spacing);
    stored = true;
  }
  // The parameters entity is only touched when one of the two values changed.
  if (stored) es5311(parameters);
}

void fixup_labels_without_references() {
  ANNOT_label_table* table = DRAWINGS_root_ask_letter_table();
  if (table == nullptr) return;
  HostArray<tag_t> members;
  {
    // The set is deleted at the end of this block, before the loop starts deleting labels. The
    // loop then runs over the flattened array and does not depend on the set.
    Orv::OM::TagSet* set = ANNOT_label_table_ask_member_set(table);
    if (set == nullptr) return;
    ModeGuard drop([set] { OM_delete_object(set); });
    OM_flatten_set(set, members.count_out(), members.out());
  }
  for (int i = 0; i < members.count(); ++i) {
    tag_t m = members[i];
    if (OM_count_referencing_top_objects(m, 0) != 0) continue;
    // Only real labels are reported by their text. Other unreferenced members of the table are
    // deleted without a message.
    if (is_of(m, ANNOT_labelClassId)) {
      HostArray<char> text(ANN_LABEL_ask_label_text(m));
      ERROR_lprintf("+++ Label %s contains no references, removing label! \n", text.get() == nullptr ? "" : text.get());
    }
    OM_delete_object(TAG_ask_pointer_of_tag(m));
  }
}

// With sketch_test on, an entity that belongs to a sketch, or that is an rpo dimension, keeps its
// link records. With it off, the records go unconditionally.
void fixup_sketch_links(tag_t entity, bool sketch_test) {
  if (sketch_test) {
    HostArray<tag_t> sketches;
    ES_find_sketch_of_member(entity, sketches.count_out(), sketches.out());
    if (sketches.count() > 0 && sketches[0] != NULL_TAG) return;
    if (RPO_is_rpo_dim(entity)) return;
  }
  for (int index : {1318, 1352}) {
    if (count_of(entity, index) == 0) continue;
    int c = code(index);
    rm221(&entity, &c);
  }
}

// The view dependency is removed from the linked entities, not from the entity passed in, whose
// [1815] records are only read here.
void fixup_assoc_view_links(tag_t entity) {
  const int n = count_of(entity, 1815);
  for (int r = 1; r <= n; ++r) {
    tag_t linked = entity_link_of(entity, 1815, r);
    if (linked != NULL_TAG) ES_VDG_remove(linked, NULL_TAG);
  }
}

// Walks from the annotation to its origin point, to the parameters of that point and on to the
// offset point, and takes the view dependency off the last. Each step may end the walk with
// nothing changed.
void fixup_relative_origin(tag_t entity) {
  if (!is_of(entity, ANNOT_annotationClassId)) return;
  tag_t point = ANN_ORIGIN_ask_origin_point_tag(entity);
  if (!is_of(point, POINT_ClassId)) return;
  const Orv::SO_parms* parms = SO_ask_parms(point);
  // GetOffsetTagPoint needs parameters of this class, so the class is checked before the call.
  if (parms == nullptr || !OM_IsSubClass(parms->GetClassId(), ANN_ORIGIN_relative_to_geomClassId)) return;
  tag_t offset = Orv::ANN_ORIGIN_relative_to_geom::GetOffsetTagPoint(parms);
  if (offset != NULL_TAG) ES_VDG_remove(offset, NULL_TAG);
}

void fixup_record_1372(tag_t entity, int version) {
  if (version >= 38 || OCC_is_occurrence(entity)) return;
  const int n = count_of(entity, 1372);
  if (n == 0 || UPDATE_is_entity_logged_to_delete(entity)) return;
  const int c = code(1372);
  // Leaves record 1 as the only one; the write below goes to that record.
  for (int r = n; r >= 2; --r) rm310(&entity, &c, &r);
  double values[4] = {0, 0, 0, 0};
  es269a(&entity, values);
  const double tol = EQ_ask_length_tolerance();
  // Only the last two values are repaired, since zero is not accepted there: 3, 4, 0, 2 becomes 3,
  // 4, 1, 2. The array starts at zero, so values that were not filled in also become 1.
  for (int i = 2; i < 4; ++i)
    if (std::fabs(values[i]) <= tol) values[i] = 1.0;
  const int first = 1, item = 1, count = 4;
  rm433(&entity, &c, &first, &item, &count, values);
}

// Adds one to the stored height index. Nothing marks the entity as done, so the caller must run
// this once per entity for a given old version; a second run would add one more.
void fixup_finish_char_height(tag_t entity, int version) {
  if (version > 39) return;
  int height = 0;
  if (ATTR_ask_value(entity, kFinishClass, kFinishHeight, &height))
    ATTR_set_value(entity, kFinishClass, kFinishHeight, height + 1);
}

void fixup_duplicate_symbols(tag_t entity) {
  for (int index : {44, 34}) {
    const int n = count_of(entity, index);
    for (int r = 1; r <= n; ++r) {
      tag_t sub = entity_link_of(entity, index, r);
      if (sub == NULL_TAG) continue;
      const int symbols = count_of(sub, kSymbolRecords);
      if (symbols <= 1) continue;
      // An oversized sub-entity ends the walk through this index; the other index is still
      // processed.
      if (symbols > kSymbolScanLimit) break;
      reduce_symbols(sub);
    }
  }
}

// Drops both cached display objects of a dimension. Occurrences are left alone.
void fixup_cached_display_data(tag_t dimension) {
  if (OCC_is_occurrence(dimension) || !is_of(dimension, ANNOT_annotationClassId)) return;
  Orv::OM::Object* o = TAG_ask_pointer_of_tag(dimension);
  using M = ANNOT_annotation_members;
  for (const Orv::OM::AttributeId* att : {&M::symbol_display_dataAttId, &M::text_display_dataAttId}) {
    tag_t cached = OM_ask_tag(o, *att);
    if (cached == NULL_TAG) continue;
    UPDATE_log_object_to_delete(cached);
    // The reference is cleared as well, so the dimension does not keep pointing at an object that
    // is due to be deleted.
    OM_set_pointer(o, *att, nullptr);
  }
}

// Leaves an annotation listed once in each of its containers. When it is found three times, it is
// removed three times and added back once; a single entry is not touched and so keeps its place.
void fixup_container_membership(tag_t annotation) {
  HostArray<tag_t> containers;
  ANN_BASE_ask_containers(annotation, containers.count_out(), containers.out());
  for (int i = 0; i < containers.count(); ++i) {
    tag_t container = containers[i];
    int members = 0, seen = 0;
    es0153(&container, &members);
    for (int k = 1; k <= members; ++k) {
      tag_t member = NULL_TAG;
      es0151(&container, &k, &member);
      if (member == annotation) ++seen;
    }
    if (seen <= 1) continue;
    for (int k = 0; k < seen; ++k) ANNOT_container_remove_member(container, annotation);
    ANNOT_container_add_member(container, annotation);
  }
}

// Returns true when the entity is logged for deletion, whether by this call or before it, so the
// caller should stop working on it. False means it stays, possibly with one origin coordinate set
// to zero.
bool fixup_plane_check(tag_t entity) {
  if (UPDATE_is_entity_logged_to_delete(entity)) return true;
  logical flag = false;
  if (!ANN_BASE_ask_plane_check(entity, &flag)) return false;
  double origin[3] = {0, 0, 0};
  ANN_ask_origin(entity, origin);
  if (flag) {
    // One of these is enough to keep a flagged entity: it already lies at z zero within tolerance,
    // it sits on a drawing, or it depends on no view.
    if (std::fabs(origin[2]) <= kZeroTol || DWG_is_object_on_drawing(entity) || !ES_VDG_is_dependent(entity)) {
      snap_and_write(entity, origin, 2);
      return false;
    }
  }
  // A note gets a second chance whatever the flag says. If the last three matrix values of its
  // first view are plus or minus the X axis, the x coordinate is tested instead of z: with -1, 0,
  // 0 and origin 0, 5, 12 the note is kept.
  if (ANN_NOTE_is_note(entity)) {
    tag_t view = ES_VDG_ask_first_view(entity);
    if (view != NULL_TAG) {
      double m[9];
      VIEW_ask_matrix(view, m);
      const double tol = EQ_ask_length_tolerance();
      const double tol2 = tol * tol;
      if ((near(m + 6, 1, 0, 0, tol2) || near(m + 6, -1, 0, 0, tol2)) && std::fabs(origin[0]) <= kZeroTol) {
        snap_and_write(entity, origin, 0);
        return false;
      }
    }
  }
  UPDATE_log_entity_to_delete(entity);
  return true;
}

// One old code is enough, but the point must also have [4] and [2] records, which the parameter
// repair reads.
bool is_old_draft_point(tag_t entity) {
  bool old = std::any_of(kOldDraftPointCodes.begin(), kOldDraftPointCodes.end(), [entity](int c) {
    int n = 0;
    return rm503(&entity, &c, &n) > 0;
  });
  return old && count_of(entity, 4) > 0 && count_of(entity, 2) > 0;
}

// Turns the curve parameter in the seventh [2] value into a fraction of the curve's range. The
// marker attribute makes this happen once: on a range of 0 to 4 a parameter of 1 becomes 0.25, and
// a second pass would make it 0.0625. Points that fail a test get no marker.
void fixup_draft_point_parameter(tag_t point) {
  const char* marker = Orv::Annot::Utils::draftingPointIntAttrTitle;
  if (point == NULL_TAG || !ANN_DRFPT_is_draft_point(point) || UPDATE_is_entity_logged_to_delete(point) ||
      Orv::Annot::Utils::HasIntAttrOfTitle(point, marker))
    return;
  // The owner: the first associated object, else the link of its [1565] record (a point
  // without one has none).
  tag_t owner = ANN_ASSOC_ask_num_ann_obj(point) > 0 ? ANN_ASSOC_ask_ann_obj(point, 1)
                : count_of(point, 1565) > 0          ? link_of(point, 1565, 1)
                                                     : NULL_TAG;
  if (!DIM_is_dimension(owner)) return;
  // The reads below take item 2 of the [4] record and items 1 to 7 of the [2] record, so both must
  // be long enough.
  if (elements_of(point, 4) < 2 || elements_of(point, 2) < 7) return;
  int word = 0;
  const int c4 = code(4), c2 = code(2), second = 2, one = 1, first = 1, seven = 7;
  rm402(&point, &c4, &second, &one, &word);
  if (word != 6) return;
  double range[2] = {0, 0};
  if (!point_curve_range(point, range)) return;
  double d[7];
  rm403(&point, &c2, &first, &seven, d);
  const double t0 = range[0], t1 = range[1];
  double h = d[6];
  // The range may run downwards, hence min and max. From 4 to 0, a parameter of 1 is inside and
  // becomes (1 - 4) / (0 - 4) = 0.75.
  if (h < std::min(t0, t1) - kZeroTol || h > std::max(t0, t1) + kZeroTol) return;
  // A range without length would make the division below meaningless.
  if (std::fabs(t0 - t1) <= kZeroTol) return;
  h = (h - t0) / (t1 - t0);
  // On a short range the allowed overshoot grows when divided: with 0 to 0.001, an excess of 5e-11
  // gives 1.00000005, which is pulled back to 1.
  if (h > 1.0000000001)
    h = 1.0;
  else if (h < -kZeroTol)
    h = 0.0;
  d[6] = h;
  rm413(&point, &c2, &first, &seven, d);
  Orv::Annot::Utils::SetIntAttrOfTitle(point, marker, 1);
}

// Moves associations that point to a view on a different drawing over to the entity's own view.
// Associations without a view, or whose view is on no drawing, stay as they are.
void fixup_drawing_view_links(tag_t entity) {
  HostArray<tag_t> views;
  ES_VDG_ask_all_views(entity, views.count_out(), views.out());
  for (int i = 0; i < views.count(); ++i) {
    tag_t view = views[i];
    tag_t drawing = DWG_ask_drawing_of_view(view);
    if (drawing == NULL_TAG) continue;
    const int n = ANN_ASSOC_ask_num_assoc(entity);
    for (int j = 1; j <= n; ++j) {
      tag_t other = ANN_ASSOC_ask_assoc_view(entity, j);
      if (other == NULL_TAG || other == view) continue;
      tag_t other_drawing = DMV_ask_drawing_of_view(other);
      if (other_drawing != NULL_TAG && other_drawing != drawing) ANN_ASSOC_set_assoc_view(entity, j, view);
    }
  }
}

// When a perpendicular dimension refers to a circle centerline through a drawing view, the
// association takes over the centerline's own member view. The first association that qualifies is
// changed and the search ends there.
void fixup_perpendicular_dim_views(tag_t dimension) {
  if (!DWG_is_object_on_drawing(dimension) || !is_of(dimension, Orv::Annot::PerpendicularDimensionClassId)) return;
  const int n = ANN_ASSOC_ask_num_assoc(dimension);
  for (int i = 1; i <= n; ++i) {
    tag_t object = ANN_ASSOC_ask_assoc_obj(dimension, i);
    if (!is_of(object, Orv::Annot::CircleCenterlineClassId) || ANN_ASSOC_ask_type(dimension, i) != 3) continue;
    tag_t c = ANN_ASSOC_ask_assoc_view(object, 1);
    tag_t d = ANN_ASSOC_ask_assoc_view(dimension, i);
    if (c == NULL_TAG || d == NULL_TAG || is_stub(c) || is_stub(d)) continue;
    if (VIEW_ask_type(d) != kDrawingViewType || !VIEW_is_drafting_member(c)) continue;
    ANN_ASSOC_set_assoc_view(dimension, i, c);
    UPDATE_log_object_to_update(dimension);
    return;
  }
}

// Handles dimensions attached to a drafting point between a section line curve and a centerline.
// An association is moved from the drawing view to the parent view of the section line, provided
// the centerline is already in that parent view.
void fixup_base_dim_views(tag_t dimension) {
  if (!DWG_is_object_on_drawing(dimension) || !is_of(dimension, Orv::Annot::BaseDimensionClassId)) return;
  bool changed = false;
  const int n = ANN_ASSOC_ask_num_assoc(dimension);
  for (int i = 1; i <= n; ++i) {
    tag_t view = ANN_ASSOC_ask_assoc_view(dimension, i);
    if (view == NULL_TAG || is_stub(view) || VIEW_ask_type(view) != kDrawingViewType) continue;
    tag_t point = ANN_ASSOC_ask_assoc_obj(dimension, i);
    if (!ANN_DRFPT_is_draft_point(point) || OCC_is_occurrence(point) || ANN_ASSOC_ask_num_assoc(point) != 2) continue;
    // The curve and the centerline may come in either order, so both are tried: 3 - j gives 2 for
    // 1 and 1 for 2.
    for (int j = 1; j <= 2; ++j) {
      tag_t curve = ANN_ASSOC_ask_assoc_obj(point, j);
      tag_t other = ANN_ASSOC_ask_assoc_obj(point, 3 - j);
      if (curve == NULL_TAG) continue;
      int type = 0, subtype = 0;
      RM_ask_entity_type_and_subtype(curve, &type, &subtype);
      if ((type != 3 && type != 5) || subtype != 0) continue;
      // Each lookup needs the result of the one before, so a null tag is passed down the chain and
      // rejected by drafting_member_view.
      tag_t segment = SX_ask_sxseg_of_curve(curve);
      tag_t line = segment == NULL_TAG ? NULL_TAG : SX_ask_sxline_of_sxseg(segment);
      tag_t parent = line == NULL_TAG ? NULL_TAG : SX_ask_parent_view_of_sxline(line);
      if (!drafting_member_view(parent)) continue;
      if (!is_of(other, Orv::Annot::CenterlineClassId) || ANN_ASSOC_ask_assoc_view(other, 1) != parent) continue;
      ANN_ASSOC_set_assoc_view(dimension, i, parent);
      changed = true;
      break;
    }
  }
  // Unlike the perpendicular case, several associations may change, and the dimension is logged
  // once for all of them.
  if (changed) UPDATE_log_object_to_update(dimension);
}

}  // namespace varnel::drafting
