// The V16 in-path converters of planar-milling and contour operation data: the dialog
// item list rewritten, the old milling parameter blocks of the operation's parameter
// set copied into parameter indexes with their ranges and defaults, and the geometry
// lists turned into the new geometry parameters.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "cam_objects/k160_cam.h"
#include "varnel/cam_objects.h"
#include "zjhost/cam_records.h"
#include "zjhost/expressions.h"
#include "zjhost/kernel.h"
#include "zjhost/occurrences.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/smart_objects.h"
#include "zjhost/system.h"

namespace varnel::cam {

// Turns the parameter blocks of an old operation into indexed parameters of a new data object,
// mostly through constant tables that pair a parameter index with an array element and a rule. The
// two global functions at the end are the entry points, one for planar-milling data and one for
// contour data. Both first run the common step, which rewrites the dialog items, reads the shared
// milling block and returns the parameter set. They then read their own block from that set and
// finally convert the geometry lists, which happens even when no parameter set was found. Within
// the common step the integer array is working state: failed transformations zero elements of it,
// so the integer table has to be written after them.
constexpr const char* kSource = "varnel/no/ind/k160_cam_pmop";

// ---------------------------------------------------------------------------
// Old block descriptors
// ---------------------------------------------------------------------------
int clamp_or(int v, int lo, int hi, int otherwise) { return v >= lo && v <= hi ? v : otherwise; }

// How an old integer becomes a parameter value.
enum class IntRule {
  Clamp,        // lo..hi, else the default
  NegativeTo,   // a negative value becomes the default
  Eight,        // 5 and values above 8 (negatives count as above 8) become 8
  OneTwoFour,   // 1, 2 or 4, else 1
  Constant,     // the default
  OneElseTwo,   // 1 when the value is 1, else 2
};
// Only Clamp reads lo and hi, and otherwise is read by Clamp, NegativeTo and Constant. The zeros
// in rows with other rules are fillers.
struct IntRow {
  int index;
  // -1 marks a row that reads no element, which only makes sense with the Constant rule.
  int source;  // element of the int array
  IntRule rule;
  int lo, hi, otherwise;
};
int apply(const IntRow& row, const int* ints) {
  // The guard keeps a row with source -1 from indexing before the array; the 0 it yields is then
  // ignored by Constant.
  const int v = row.source >= 0 ? ints[row.source] : 0;
  switch (row.rule) {
    case IntRule::Clamp: return clamp_or(v, row.lo, row.hi, row.otherwise);
    case IntRule::NegativeTo: return v < 0 ? row.otherwise : v;
    // 0 to 4 and 6 to 8 pass through unchanged, while 5, 9 and -1 all give 8. The 0 matters
    // because it is what a failed transformation leaves behind.
    case IntRule::Eight: return v == 5 || v < 0 || v > 8 ? 8 : v;
    case IntRule::OneTwoFour: return v == 1 || v == 2 || v == 4 ? v : 1;
    case IntRule::Constant: return row.otherwise;
    case IntRule::OneElseTwo: return v == 1 ? 1 : 2;
  }
  return v;
}
// The caller guarantees that the array reaches the highest source in the table; there is no length
// check here.
void write_ints(Orv::PARAM* data, const IntRow* rows, std::size_t n, const int* ints) {
  for (std::size_t i = 0; i < n; ++i) data->SetInt(rows[i].index, apply(rows[i], ints));
}

// A real row: a real, a length, a pair (second form) from two elements, or a list of
// six lengths from six elements.
enum class RealKind { Real, Length, Pair2, Lengths6 };
// For the kinds that take several elements, source is the first of a consecutive run. The planar
// row {274, Lengths6, 3} takes elements 3 to 8, and the next row goes on at 9.
struct RealRow {
  int index;
  RealKind kind;
  int source;
};
void write_reals(Orv::PARAM* data, const RealRow* rows, std::size_t n, const double* reals) {
  for (std::size_t i = 0; i < n; ++i) {
    const RealRow& r = rows[i];
    switch (r.kind) {
      case RealKind::Real: data->SetReal(r.index, reals[r.source]); break;
      case RealKind::Length: data->SetLength(r.index, reals[r.source]); break;
      case RealKind::Pair2: data->SetPair2(r.index, &reals[r.source]); break;
      case RealKind::Lengths6: data->SetLengthList(r.index, 6, &reals[r.source]); break;
    }
  }
}

constexpr IntRule C = IntRule::Clamp;

// The common milling block's integers, in the order written (I0, I3, I15 and I26 as
// the geometry rows left them).
const IntRow kCommonInts[] = {
    {220, 0, C, 0, 2, 0},   {221, 1, C, 1, 5, 1},   {240, 3, IntRule::Eight, 0, 0, 0}, {285, 8, C, 1, 2, 1},
    {247, 10, IntRule::OneTwoFour, 0, 0, 0},        {250, 15, IntRule::Eight, 0, 0, 0}, {202, 16, C, 0, 2, 0},
    {207, 17, C, 0, 1, 0},  {201, 18, C, 0, 1, 0},  {208, 19, C, 0, 1, 1},  {210, 20, IntRule::NegativeTo, 0, 0, 1},
    {279, 21, C, 0, 3, 3},  {270, 22, C, 1, 4, 4},  {280, 25, C, 0, 2, 0},  {226, 26, C, 0, 2, 0},
    {277, 28, C, 1, 2, 2},  {218, 30, C, 1, 3, 3},  {260, 31, C, 1, 2, 1},  {33, 37, C, 0, 1, 1},
    {229, 38, C, 0, 2, 0},  {278, 39, C, 0, 1, 0},  {214, 41, C, 0, 1, 1},  {235, 42, C, 0, 1, 0},
    {233, 43, IntRule::NegativeTo, 0, 0, 1},        {234, 44, C, 0, 1, 1},  {230, 45, C, 0, 2, 0},
    {241, 46, C, 0, 3, 0},  {251, 47, C, 0, 3, 0},  {302, -1, IntRule::Constant, 0, 0, 1},
};

// The planar-milling block.
const RealRow kPlanarReals[] = {
    {317, RealKind::Real, 0},    {323, RealKind::Pair2, 1},   {274, RealKind::Lengths6, 3}, {312, RealKind::Length, 9},
    {313, RealKind::Length, 10}, {310, RealKind::Length, 11}, {311, RealKind::Length, 12}, {314, RealKind::Length, 13},
    {318, RealKind::Length, 15}, {326, RealKind::Length, 16}, {330, RealKind::Length, 17}, {331, RealKind::Length, 18},
};
const IntRow kPlanarIntsBeforeList[] = {
    {305, 1, C, 0, 2, 1}, {300, 2, C, 0, 7, 7}, {306, 3, C, 0, 2, 1}, {319, 4, IntRule::NegativeTo, 0, 0, 0},
    {316, 5, C, 0, 2, 1},
};
// Parameters 340 and 341 have no old counterpart in this table and are set to 0.
const IntRow kPlanarIntsAfterList[] = {
    {304, 16, C, 0, 4, 1}, {303, 17, C, 1, 2, 1}, {315, 18, C, 0, 1, 0}, {307, 19, C, 0, 1, 1},
    {308, 20, C, 0, 1, 1}, {309, 21, C, 0, 1, 1}, {320, 22, C, 0, 1, 0}, {321, 23, C, 0, 1, 0},
    {322, 24, C, 0, 1, 1}, {325, 25, C, 0, 1, 0}, {332, 28, C, 0, 1, 1}, {333, 29, C, 0, 1, 1},
    {335, 30, C, 0, 3, 0}, {340, -1, IntRule::Constant, 0, 0, 0}, {341, -1, IntRule::Constant, 0, 0, 0},
};
// Elements 8 to 13 form one list of six integers written to parameter 275, between the two planar
// tables.
constexpr int kPlanarListFirst = 8;

// The contour block.
const RealRow kContourReals[] = {
    {317, RealKind::Real, 0},    {323, RealKind::Pair2, 1},   {274, RealKind::Lengths6, 4},
    {318, RealKind::Length, 34}, {330, RealKind::Length, 35}, {331, RealKind::Length, 36},
};
// Many parameter indexes are the same as in the planar tables, but the elements and ranges are
// not. Parameter 308 comes from element 4 here and from 20 there, and 305 accepts 0 to 4 here and
// 0 to 2 there, so the tables can't be merged.
const IntRow kContourIntsBeforeList[] = {
    {305, 1, C, 0, 4, 1}, {300, 2, C, 0, 7, 7}, {306, 3, C, 0, 2, 1}, {308, 4, C, 0, 1, 1},
    {319, 6, IntRule::NegativeTo, 0, 0, 0}, {309, 7, C, 0, 1, 1}, {307, 8, C, 0, 1, 1},
};
// Parameter 303 treats odd values differently from the planar table: an old 0 or 3 becomes 2 here,
// but 1 there.
const IntRow kContourIntsAfterList[] = {
    {303, 18, IntRule::OneElseTwo, 0, 0, 0}, {304, 19, C, 0, 4, 1}, {316, 21, C, 0, 2, 1}, {320, 22, C, 0, 1, 0},
    {321, 23, C, 0, 1, 0}, {322, 24, C, 0, 1, 1}, {329, 25, C, 0, 1, 0}, {328, 26, C, 0, 1, 0},
    {327, 27, C, 0, 1, 1}, {332, 28, C, 0, 1, 1}, {335, 29, C, 0, 3, 0},
};
// Elements 11 to 16 go to parameter 275 as the list of six.
constexpr int kContourListFirst = 11;

// The row count is deduced from the array type, so a table can grow without a count to update, and
// passing a plain pointer does not compile.
template <std::size_t N>
constexpr std::size_t size_of(const IntRow (&)[N]) { return N; }
template <std::size_t N>
constexpr std::size_t size_of(const RealRow (&)[N]) { return N; }

// ---------------------------------------------------------------------------
// Geometry helpers shared by the class converters
// ---------------------------------------------------------------------------
double squared3(const double v[3]) { return v[0] * v[0] + v[1] * v[1] + v[2] * v[2]; }

// The limit applies to the squared length, so an axis of length 1e-10 or less yields NULL_TAG. The
// first two triples of the matrix built from z are handed over as the axis vectors, with scale
// 1.0. Callers must be ready for NULL_TAG.
tag_t k160_xform_from_z(tag_t part, const double z[3], const double origin[3]) {
  if (squared3(z) <= 1e-20) return NULL_TAG;
  double m[9];
  MTX3_init_z(z, m);
  return XFORM_create_doubles(part, 0, origin, &m[0], &m[3], 1.0);
}

// Uses the same squared limit as the transformation helper. The callers leave their parameter
// untouched when NULL_TAG comes back.
tag_t k160_direction(tag_t part, const double v[3]) {
  static const double origin[3] = {0, 0, 0};
  return squared3(v) > 1e-20 ? DIRR_create_doubles(part, 0, origin, v) : NULL_TAG;
}

namespace {

double norm3(const double v[3]) { return std::sqrt(squared3(v)); }

// Sets the tag to a transformation with the Z axis at the origin; for a short axis
// there is none and the old integer that asked for it counts as 0.
void transform_or_reset(Orv::PARAM* data, int index, tag_t part, const double z[3], const double origin[3],
                        int* flag) {
  // On failure the parameter keeps what it held. The zero goes into the caller's integer array,
  // from where write_ints later carries it into the matching integer parameter.
  if (tag_t t = k160_xform_from_z(part, z, origin); t != NULL_TAG)
    data->SetTag(index, t);
  else
    *flag = 0;
}

// ---------------------------------------------------------------------------
// Dialog items
// ---------------------------------------------------------------------------
}  // namespace

// Works in two passes: the first finds the last position of the codes that are merged or
// substituted, the second builds the new list in the old order. For a class that is neither planar
// nor contour, only the merging and dropping take place.
void K160_cam_convert_pmop_items(Orv::PARAM* data) {
  const tag_t self = data->ask_tag();
  HostArray<CAM_item_id_s> items;
  OPER_read_dialog_custom_data(self, items.count_out(), items.out());
  const int n = items.count();
  if (n <= 0) return;
  if (items.get() == nullptr) no_storage(kSource, __LINE__, "%d dialog items", n);
  CAM_item_id_s* a = items.get();
  const bool planar = Orv::OM::IsSubClass(data->GetClassId(), Orv::PMOP_pm_dataClassId);
  const bool contour = Orv::OM::IsSubClass(data->GetClassId(), Orv::PMOP_cv_dataClassId);

  // Later duplicates overwrite earlier ones, so the text of the last item with a code is the one
  // carried over.
  int last33 = -1, last1 = -1, last35 = -1, last4 = -1, last3 = -1;
  for (int i = 0; i < n; ++i) {
    switch (a[i].code) {
      case 33: last33 = i; break;
      case 1: last1 = i; break;
      case 35: last35 = i; break;
      case 4: last4 = i; break;
      case 3: last3 = i; break;
      default: break;
    }
  }
  // Code 33 stands in for code 1 only when the list has no 1. The change is made in the array so
  // that the second pass handles the item as a 1, including the planar expansion. With two 33s and
  // no 1, the last becomes 1 and the first is dropped.
  if (last33 >= 0 && last1 < 0) a[last33].code = 1;

  std::vector<CAM_item_id_s> out;
  out.reserve(static_cast<std::size_t>(n) + 8);
  bool grouped = false;
  for (int i = 0; i < n; ++i) {
    const int code = a[i].code;
    if (code == 3 || code == 4 || code == 35) {
      // The first item with code 3, 4 or 35 emits the whole group at its place, and later ones are
      // swallowed. The inner order is fixed: codes 35, 4, 10 become 4088, 4091, 4092, 4089, 10.
      if (grouped) continue;
      grouped = true;
      out.push_back(k160_item(4088, ""));
      if (last3 >= 0) out.push_back(k160_item(4090, a[last3].text));
      if (last4 >= 0) out.push_back(k160_item(4091, a[last4].text));
      if (last35 >= 0) out.push_back(k160_item(4092, a[last35].text));
      out.push_back(k160_item(4089, ""));
      continue;
    }
    // Any 33 still present here is superfluous, because the list then holds a 1.
    if (code == 33) continue;
    // The comparison is with the last item written, not the last one read. So 1000, 33, 1000 also
    // collapses to a single 1000, since the 33 between them was dropped.
    if (code == 1000 && !out.empty() && out.back().code == 1000) continue;
    // The copied item keeps its other fields and only its code changes, here and in the two planar
    // cases below.
    if (contour && code == 15) {
      out.push_back(a[i]);
      out.back().code = 16;
      out.push_back(k160_item(43, ""));
    } else if (planar && code == 1) {
      out.push_back(a[i]);
      out.back().code = 4094;
      // 4095 is last on purpose of the sequence: it follows 4100 and ends the run that the 4094
      // item begins.
      for (int added : {4096, 4097, 4098, 4099, 4100, 4095}) out.push_back(k160_item(added, ""));
    } else if (planar && code == 2) {
      out.push_back(a[i]);
      out.back().code = 44;
    } else {
      out.push_back(a[i]);
    }
  }
  OPER_write_dialog_custom_data(self, static_cast<int>(out.size()), out.data());
}

// Returns the parameter set even if its milling block could not be read, so the caller can still
// try its own block. NULL_TAG means that there is no set at all.
tag_t K160_cam_convert_pmop_common(Orv::PARAM* data, tag_t old) {
  // Done before the first early return, so the dialog items are converted even without a parameter
  // set.
  K160_cam_convert_pmop_items(data);
  const tag_t pset = et0136(&old, &kOne);
  if (pset == NULL_TAG) return NULL_TAG;
  const int subtype = RM_ask_entity_subtype(pset);
  int ints[kMillBlockInts];
  double R[kMillBlockReals];
  int error = 0;
  // The reader takes the tag by address; the copy keeps pset unchanged for the return value.
  tag_t set = pset;
  et0733(&set, ints, R, &error);
  if (error != 0) return pset;
  const tag_t part = PART_ask_part_of_object(old);
  const double tolerance = EQ_ask_length_tolerance();

  // In a state other than 1 neither the parameter nor ints[0] is touched, so the old integer
  // reaches parameter 220 through its normal range check.
  if (data->AskState(1200) == 1 && ints[0] != 0) transform_or_reset(data, 1200, part, &R[0], &R[3], &ints[0]);
  data->SetPair(246, &R[9]);
  // With mode 1 the distance is the length of the vector in R[20] to R[22]: (0, 3, 4) gives 5.
  // Other modes use the stored R[11].
  data->SetLength(244, ints[3] == 1 ? norm3(&R[20]) : R[11]);
  // If ints[3] is 2 and the axis in R[14] to R[16] is zero, ints[3] becomes 0 and parameter 240
  // later receives 0 instead of 2.
  if (ints[3] == 2 || ints[3] == 3) transform_or_reset(data, 1208, part, &R[14], &R[17], &ints[3]);
  data->SetTag(1207, ES_create_point_in_part_condemn(part, &R[17]));
  if (tag_t d = k160_direction(part, &R[20]); d != NULL_TAG) data->SetTag(1209, d);
  data->SetLength(264, R[24]);
  if (data->AskState(1201) == 1 && ints[26] != 0) transform_or_reset(data, 1201, part, &R[27], &R[30], &ints[26]);
  data->SetReal(206, R[34]);
  data->SetReal(205, R[35]);
  data->SetLength(203, R[36]);
  data->SetLength(211, R[37]);
  data->SetReal(209, R[38]);
  data->SetReal(212, R[39]);
  // From here to parameter 1212 the steps repeat those for parameters 246, 244, 1208, 1207 and
  // 1209, with the real elements 46 further on (R[9] becomes R[55], R[20] becomes R[66]) and
  // ints[15] in the role of ints[3]. A change to one group probably concerns the other.
  data->SetPair(256, &R[55]);
  data->SetLength(254, ints[15] == 1 ? norm3(&R[66]) : R[57]);
  if (ints[15] == 2 || ints[15] == 3) transform_or_reset(data, 1211, part, &R[60], &R[63], &ints[15]);
  data->SetTag(1210, ES_create_point_in_part_condemn(part, &R[63]));
  if (tag_t d = k160_direction(part, &R[66]); d != NULL_TAG) data->SetTag(1212, d);
  data->SetLength(271, R[69]);
  data->SetLength(265, R[70]);
  data->SetLength(272, R[71]);
  if (tag_t d = k160_direction(part, &R[74]); d != NULL_TAG) data->SetTag(1202, d);
  data->SetReal(273, R[88]);
  // The old real is reduced to a switch: its sign and size are lost, and a value within the length
  // tolerance counts as 0.
  data->SetInt(337, std::fabs(R[89]) > tolerance ? 1 : 0);
  data->SetLength(258, R[94]);
  data->SetLength(259, R[95]);
  data->SetReal(219, R[96]);
  data->SetLength(257, R[97]);
  data->SetLength(215, R[100]);
  data->SetLength(216, R[101]);
  data->SetLength(217, R[102]);
  data->SetReal(231, R[103]);
  data->SetLength(232, R[104]);
  data->SetLength(266, R[105]);
  data->SetVector(261, &R[113]);
  // Must stay below the transform_or_reset calls, which may still zero elements 0, 3, 15 and 26.
  write_ints(data, kCommonInts, size_of(kCommonInts), ints);

  // Only subtypes 110 and 260 have extra parameters; for others the common part above is all that
  // is written.
  if (subtype == 110) {
    data->SetLength(263, R[23]);
    data->SetInt(262, clamp_or(ints[4], 1, 2, 1));
    data->SetInt(236, clamp_or(ints[49], 0, 4, 0));
  } else if (subtype == 260) {
    // The two values are not adjacent in the old block, and SetPair2 takes a pointer to
    // consecutive reals, so they are gathered first.
    const double pair[2] = {R[25], R[33]};
    data->SetPair2(109, pair);
    data->SetReal(268, R[116]);
    data->SetLength(269, R[117]);
    // Records whether the lengths written to 264 and 265 are equal within the tolerance.
    data->SetInt(346, std::fabs(R[24] - R[70]) <= tolerance ? 1 : 0);
  }
  return pset;
}

// by_kind maps record kinds 1 to 5 to parameter indexes, and a 0 means the kind has no parameter.
// Records are numbered from 1. If several records have the same kind, the last one decides.
void k160_geometry_tags(Orv::PARAM* data, tag_t geometry, const int (&by_kind)[6], bool inherited_only) {
  const int n = OPER_ask_count_geom_list_recs(geometry);
  for (int j = 1; j <= n; ++j) {
    int flag = 0, kind = 0;
    tag_t member = NULL_TAG;
    OPER_read_geom_list_record(geometry, j, &flag, &kind, &member);
    if (kind < 1 || kind > 5 || by_kind[kind] == 0) continue;
    if (inherited_only && data->AskState(by_kind[kind]) != 1) continue;
    // The parameter refers to the geometry list as a whole, not to the record's member. A zero
    // flag clears it.
    data->SetTag(by_kind[kind], flag != 0 ? geometry : NULL_TAG);
  }
}

// Looks through the object's geometry lists, counted from 1, and converts only the first of the
// wanted kind. Entries that can't be read are passed over.
void k160_first_geometry_tags(Orv::PARAM* data, int geometry_kind, const int (&by_kind)[6], bool inherited_only) {
  tag_t self = data->ask_tag();
  const int n = gmi138(&self);
  for (int i = 1; i <= n; ++i) {
    int kind = 0, error = 0;
    tag_t geometry = NULL_TAG;
    et0133(&self, &i, &kind, &geometry, &error);
    if (error != 0 || kind != geometry_kind) continue;
    k160_geometry_tags(data, geometry, by_kind, inherited_only);
    return;
  }
}

void K160_cam_convert_pm_geometry(Orv::PARAM* data) {
  // Kind 1 goes to 3003, 2 to 3005, 3 to 3004 and 5 to 3006, while kind 4 is ignored. The indexes
  // do not rise with the kind.
  static const int kTags[6] = {0, 3003, 3005, 3004, 0, 3006};
  k160_first_geometry_tags(data, 5, kTags, false);
}

namespace {

// An item entity the conversion cannot look at: asleep, a stub, or an occurrence whose
// prototype is one of these.
bool unavailable(tag_t entity) {
  auto asleep_or_stub = [](tag_t t) {
    if (RM_is_rm_entity(t) && RM_ask_sleep_state(t)) return true;
    Orv::OM::Object* o = TAG_ask_pointer_of_tag(t);
    return o != nullptr && OM_is_stub(o);
  };
  if (asleep_or_stub(entity)) return true;
  // Only one level is followed: the prototype itself is tested, but not a prototype of the
  // prototype.
  if (!OCC_is_occurrence(entity)) return false;
  const tag_t prototype = OCC_ask_prototype_of_occ(entity);
  return prototype != NULL_TAG && asleep_or_stub(prototype);
}

// The transformation of a face item: at the face's middle, x towards the point at
// parameter (1.0, 0.5), z along the face's normal.
tag_t face_transformation(tag_t part, tag_t face) {
  const double parameters[2][2] = {{0.5, 0.5}, {1.0, 0.5}};
  tag_t points[2];
  for (int k = 0; k < 2; ++k) {
    const tag_t u = SCALAR_create_double(part, 0, parameters[k][0], 0);
    const tag_t v = SCALAR_create_double(part, 0, parameters[k][1], 0);
    points[k] = POINT_create_on_surface(part, 2, face, u, v);
  }
  // The order of the points sets the sense of x, from the middle to the second point. The middle
  // point is used again below as the origin.
  const tag_t x_direction = DIRR_create_two_points(part, 2, points);
  const tag_t z_direction = DIRR_create_plane(part, 2, face, 0);
  return XFORM_create_point_xz_dirs(part, 2, points[0], x_direction, z_direction);
}

}  // namespace

// The first pass reads the items of the kind 2 lists and creates transformations; only then does a
// second pass remove the lists, since the first still needs them.
void K160_cam_convert_pm_face_points(Orv::PARAM* data, tag_t old) {
  constexpr int kFacePointLists = 2;
  constexpr int kItems = 1278;
  tag_t self = data->ask_tag();
  const tag_t part = PART_ask_part_of_object(old);
  const double tolerance = EQ_ask_length_tolerance();
  zjhost::GlobalBlock& mgeom = *zjhost::block("mgeom");
  const int n = gmi138(&self);
  for (int i = 1; i <= n; ++i) {
    int kind = 0, error = 0;
    tag_t geometry = NULL_TAG;
    et0133(&self, &i, &kind, &geometry, &error);
    if (error != 0 || kind != kFacePointLists || geometry == NULL_TAG) continue;
    const int items = count_of(geometry, kItems);
    for (int item = 1; item <= items; ++item) {
      // The global block is both input and output of et1131: the list tag goes in at 496, and the
      // entity, point and vector are read back after the call. Nothing that uses the block may
      // come between the call and these reads.
      mgeom.set_tag(496, geometry);
      int status = 0;
      et1131(&item, &status);
      if (status != 0) continue;
      const tag_t entity = mgeom.get_tag(488);
      double point[3], vector[3];
      for (std::size_t k = 0; k < 3; ++k) {
        // The offsets step by the 8 bytes of a double, so the point occupies 248 to 271 and the
        // vector starts right behind it at 272.
        point[k] = mgeom.get_real(248 + 8 * k);
        vector[k] = mgeom.get_real(272 + 8 * k);
      }
      bool face_item = false;
      if (entity != NULL_TAG) {
        // An unavailable entity is not queried. The operation gets attribute 8, and the item is
        // still converted from the point and vector stored in the record.
        if (unavailable(entity)) {
          CAM_add_attr(self, 8);
        } else if (ES_solid_is_a_face(entity)) {
          double normal[3];
          int found = 0;
          tag_t face = entity;
          pxnorm(&face, point, normal, &found);
          // Without a normal the stored vector stays in use and face_item stays false, so the
          // transformation is built from point and vector instead of from the face.
          if (found == 1) {
            std::copy(normal, normal + 3, vector);
            face_item = true;
          }
        } else if (ES_ask_entity_type(entity) == kTypeTransformation) {
          XFORM_ask_z_direction(entity, vector);
          XFORM_ask_point(entity, point);
        }
      }
      // Removes noise so that a nearly aligned axis becomes exactly aligned. The negated
      // comparison also turns a NaN into 0, which a plain "less or equal" test would let through.
      for (double& c : vector)
        if (!(std::fabs(c) > tolerance)) c = 0.0;
      // Can be true after the cleaning above even if the stored vector was not zero; such an item
      // gets no transformation.
      if (squared3(vector) <= 1e-20) continue;
      const tag_t xform = face_item ? face_transformation(part, entity) : k160_xform_from_z(part, vector, point);
      data->SetTag(3007, xform);
    }
  }
  // The face-point lists go, from the last to the first, with their geometry entities.
  for (int i = n; i >= 1; --i) {
    int kind = 0, error = 0;
    tag_t geometry = NULL_TAG;
    et0133(&self, &i, &kind, &geometry, &error);
    if (error != 0 || kind != kFacePointLists) continue;
    int code = rc(592), position = i;
    rm310(&self, &code, &position);
    // The list entity is logged for deletion only after its entry has been taken out of the
    // object.
    if (geometry != NULL_TAG && es0022(&geometry) != 0) UPDATE_log_entity_to_delete(geometry);
  }
}

namespace {
// The contour geometry lists: kinds 9 and 11.
void convert_contour_geometry(Orv::PARAM* data) {
  tag_t self = data->ask_tag();
  const int n = gmi138(&self);
  // Unlike the planar search, this does not stop at the first match: with several kind 9 or kind
  // 11 lists, later ones overwrite the parameters set by earlier ones.
  for (int i = 1; i <= n; ++i) {
    int kind = 0, error = 0;
    tag_t geometry = NULL_TAG;
    et0133(&self, &i, &kind, &geometry, &error);
    if (error != 0) continue;
    if (kind == 9) {
      // Kinds 1, 2 and 3 go to 3000, 3002 and 3001; kinds 4 and 5 have no parameter here.
      static const int kTags[6] = {0, 3000, 3002, 3001, 0, 0};
      k160_geometry_tags(data, geometry, kTags, false);
    } else if (kind == 11 && geometry != NULL_TAG) {
      int code = rc(1672);
      // The read below asks for number 2, so a geometry with fewer than two is skipped and
      // parameter 342 keeps its value.
      if (rm503(&geometry, &code, nullptr) < 2) continue;
      int two = 2, four = 4;
      double reals[4] = {0, 0, 0, 0};
      rm423(&geometry, &code, &two, &two, &four, reals);
      data->SetLength(342, reals[3]);
    }
  }
}
}  // namespace

}  // namespace varnel::cam

// A missing parameter set or an unreadable planar block skips only the table-driven part; the
// geometry lists belong to the new object and are converted regardless.
void K160_cam_convert_pmop_pm_data(Orv::PMOP_pm_data* data, unsigned old_operation) {
  using namespace varnel::cam;
  if (data == nullptr) return;
  tag_t pset = K160_cam_convert_pmop_common(data, old_operation);
  if (pset != NULL_TAG) {
    int ints[kOldBlockInts], error = 0;
    double reals[kOldBlockReals];
    et0741(&pset, ints, reals, &error);
    if (error == 0) {
      write_reals(data, kPlanarReals, size_of(kPlanarReals), reals);
      write_ints(data, kPlanarIntsBeforeList, size_of(kPlanarIntsBeforeList), ints);
      data->SetIntList(275, 6, &ints[kPlanarListFirst]);
      write_ints(data, kPlanarIntsAfterList, size_of(kPlanarIntsAfterList), ints);
    }
  }
  K160_cam_convert_pm_geometry(data);
  K160_cam_convert_pm_face_points(data, old_operation);
}

// Follows the same path as the planar entry point, with its own reader, tables and list position.
void K160_cam_convert_pmop_cv_data(Orv::PMOP_cv_data* data, unsigned old_operation) {
  using namespace varnel::cam;
  if (data == nullptr) return;
  tag_t pset = K160_cam_convert_pmop_common(data, old_operation);
  if (pset != NULL_TAG) {
    int ints[kOldBlockInts], error = 0;
    double reals[kOldBlockReals];
    et0743(&pset, ints, reals, &error);
    if (error == 0) {
      write_reals(data, kContourReals, size_of(kContourReals), reals);
      // Sets the starting value that a kind 11 geometry list may replace, so
      // convert_contour_geometry has to run after this block.
      data->SetLength(342, 0.0);
      write_ints(data, kContourIntsBeforeList, size_of(kContourIntsBeforeList), ints);
      data->SetIntList(275, 6, &ints[kContourListFirst]);
      write_ints(data, kContourIntsAfterList, size_of(kContourIntsAfterList), ints);
    }
  }
  convert_contour_geometry(data);
}
