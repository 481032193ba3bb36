// Drafting record steps of V7 to V12 parts: drafting aids and dimensions brought to
// the V9 record layout release by release, and the drafting defaults of the part's
// drafting-parameter entity applied before that entity goes.
#include <array>
#include <cmath>
#include <vector>

#include "drafting/ann_old_drafting.h"
#include "drafting/record_access.h"
#include "support/support.h"
#include "varnel/drafting.h"
#include "zjhost/annotation.h"
#include "zjhost/evaluators.h"
#include "zjhost/kernel.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {

// Brings drafting aids and dimensions to newer record layouts in four steps: pre-V8, pre-V10, V10
// defaults and pre-V13. Each step has a pass over the part and a routine for one entity, and
// cycle_drafting runs that routine over the aids, then the dimensions, then hands over the
// drafting-parameter entity if the step treats it. A typical conversion reads the old record,
// writes one under another code and only then deletes the old. The counts one step writes fit
// those the next reads, for dimensions 27 ints and 7 reals, then 30 and 8, so the steps belong in
// version order. The dimspc and acom blocks supply shared settings and the length scale.
constexpr const char* kSourceFile = "varnel/no/ind/ann_old_drafting";

using varnel::drafting::code;
using varnel::drafting::count_of;
using varnel::drafting::count_of_code;

// Unit factors of dual dimensions.
constexpr double kMetreToInch = 39.37007874015748;
constexpr double kMillimetreToInch = 0.03937007874015748;
constexpr double kInchToMetre = 0.0254;
constexpr double kInchToMillimetre = 25.4;
// Arrow angles (radians): the wide one of arrow type 2 and the narrow default.
constexpr double kWideArrowAngle = 2.09439510230319;
// About 18.9 degrees, against 120 degrees for the wide angle.
constexpr double kNarrowArrowAngle = 0.33029735482925;
// Arrow length and text size in length-scale units; the smallest text size kept.
constexpr double kArrowLengthFactor = 0.02;
constexpr double kTextSizeFactor = 0.1;
// A size must be greater than this to be used for arrowheads; otherwise the fallback factor times
// the length scale replaces it.
constexpr double kSmallestTextSize = 1e-4;
constexpr double kFallbackTextFactor = 0.0005;

constexpr int kParameterEntityType = 53;
constexpr int kParameterEntitySubtype = 16;
// Not limited to the parameter entity: set_pre_v13_draft_point_flag reads int 2 of the same code
// on draft points.
constexpr int kParameterEntityData = 65600;
constexpr int kV8ParameterDataCount = 37;
constexpr int kParameterLinks = 0x40010581;
constexpr int kDraftPointSubtype = 37;

// Table entries.
enum : int { kArrowRecord = 94, kConvertedPreV8Dimension = 1006, kArrowLength = 1008, kOldV10DimensionParms = 1058,
             kV9DimensionParms = 1120, kFrameRecord = 1070 };
// Literal codes.
constexpr int kPreV8Dimension = 3539746;
// The literal codes go straight to the rm routines and count_of_code, whereas the table entries
// above must pass through code() or count_of first.
constexpr int kOldLinks = 0x4030263;
constexpr int kMiscRecord = 0xc043f00;
constexpr int kAidFlags = 738018;
constexpr double kAidFlagsTolerance = 0.002;
constexpr int kOldTextLink = 0x4c2105e3;
constexpr int kTextLink = 0x4c2d45e3;
constexpr int kOldArrowheads = 918082;
constexpr int kArrowheads = 1787330;
constexpr int kOldPoint = 0xc0846a0;
constexpr int kPoint = 0xc1055c0;
constexpr int kCurveData = 0xc040020;
constexpr int kLabelAid = 2966850;

// Host block places.
constexpr std::size_t kAcomLengthScale = 1040;
constexpr std::size_t kCrvdatStart = 0;
constexpr std::size_t kCrvdatType = 1240;
constexpr std::size_t kDimspcUnits = 404, kDimspcDualUnits = 408, kDimspcArrowType = 468;
constexpr std::size_t kDimspcGdtFrame = 500, kDimspcGdtFill = 504, kDimspcTextArrowType = 520;
constexpr std::size_t kDimspcFrameSize = 112, kDimspcFillDistance = 120;
constexpr std::size_t kDimspcValue1 = 8, kDimspcValue2 = 16, kDimspcDual1 = 192, kDimspcDual2 = 200;
constexpr std::size_t kDimspcCharSize = 48, kDimspcTextSize = 224;
constexpr std::size_t kDimspcArrowLength = 208, kDimspcArrowAngle = 216;
constexpr std::size_t kDimspcSymbolScales[] = {264, 272, 280};
constexpr std::size_t kDimspcGap = 32, kDimspcDoubleGap = 176;
constexpr std::size_t kDimspcToleranceSize = 64, kDimspcGdtSize = 128;

double length_scale() { return zjhost::block("acom")->get_real(kAcomLengthScale); }
// Only type 2 gets the wide angle; 0, 1 and 3 all get the narrow one.
double arrow_angle(int arrow_type) { return arrow_type == 2 ? kWideArrowAngle : kNarrowArrowAngle; }

// Elements of all records of a code, as the simple-code routines address them.
int element_count(tag_t entity, int c) {
  // Two records of 5 and 3 elements give 8, and no record gives 0, so a caller can test that an
  // item exists before reading it.
  int n = 0;
  for (int r = count_of_code(entity, c); r >= 1; --r) n += RM_ask_record_length(entity, c, r);
  return n;
}
// The result has `count` elements, so callers index it without testing its length. A count of 0
// gives an empty vector and no host call. The caller checks beforehand that the record exists.
std::vector<int> read_ints(tag_t entity, int c, int record, int item, int count) {
  std::vector<int> v(static_cast<std::size_t>(count));
  if (count > 0) rm422(&entity, &c, &record, &item, &count, v.data());
  return v;
}
// Reals continue the numbering of the ints, so behind 20 ints the first real is item 21.
std::vector<double> read_reals(tag_t entity, int c, int record, int item, int count) {
  std::vector<double> v(static_cast<std::size_t>(count));
  if (count > 0) rm423(&entity, &c, &record, &item, &count, v.data());
  return v;
}
// The count comes from the vector, so its length decides how many items are overwritten; an empty
// one writes nothing.
void write_ints(tag_t entity, int c, int record, int item, const std::vector<int>& v) {
  int count = static_cast<int>(v.size());
  if (count > 0) rm432(&entity, &c, &record, &item, &count, v.data());
}
void write_reals(tag_t entity, int c, int record, int item, const std::vector<double>& v) {
  int count = static_cast<int>(v.size());
  if (count > 0) rm433(&entity, &c, &record, &item, &count, v.data());
}
// The number answered need not be 1 when the entity already has records of the code, so callers
// write to this number and not to a fixed one.
int new_record(tag_t entity, int c) {
  int added = 0;
  rm206(&entity, &c, &added);
  return added;
}
void remove_all(tag_t entity, int c) {
  if (count_of_code(entity, c) > 0) rm221(&entity, &c);
}
// Unlike remove_all this makes no test of its own; callers have already found at least one record.
void remove_first(tag_t entity, int c) {
  int first = 1;
  int one = 1;
  rm222(&entity, &c, &first, &one);
}

// Primary values a and b given in `units` (below 3 metric, 2 metres; from 3 inches):
// metric values become inches and keep their metric form as dual values; inch values
// get dual values in metres (dual units 2) or millimetres.
void convert_dual_units(int units, int dual_units, double& a, double& b, double& dual_a, double& dual_b) {
  // The dual values must be saved before a and b are scaled. With units 1, a = 50.8 leaves dual_a
  // = 50.8 and a = 2; with units 2, a = 0.0508 also gives 2. Earlier dual values are overwritten
  // in both branches.
  if (units < 3) {
    dual_a = a;
    dual_b = b;
    const double f = units == 2 ? kMetreToInch : kMillimetreToInch;
    a *= f;
    b *= f;
  } else {
    // Any dual unit other than 2 means millimetres: 2 inches give 50.8, or 0.0508 with dual unit
    // 2.
    const double f = dual_units == 2 ? kInchToMetre : kInchToMillimetre;
    dual_a = a * f;
    dual_b = b * f;
  }
}

// The part's first drafting-parameter entity (type 53, subtype 16), 0 when none.
tag_t first_parameter_entity() {
  int type = kParameterEntityType;
  int state = 0;
  tag_t entity = NULL_TAG;
  // rm610 starts the walk and rm611 continues it from `state`; entities of type 53 with another
  // subtype are stepped over.
  for (rm610(&type, &entity, &state); entity != NULL_TAG; rm611(&entity, &state))
    if (RM_ask_entity_subtype(entity) == kParameterEntitySubtype) return entity;
  return NULL_TAG;
}

// The drafting-parameter entity emptied of its links and logged for deletion.
void remove_parameter_entity(tag_t entity) {
  int unused = 0;
  es5310(&unused);
  int c = kParameterLinks;
  // Links are deleted from the last so that the numbers of the remaining ones hold, and the entity
  // is logged only once they are gone.
  for (int r = count_of_code(entity, c); r >= 1; --r) rm310(&entity, &c, &r);
  UPDATE_log_entity_to_delete(entity);
}

using EntityRoutine = void (*)(const tag_t*, const int*);
// Every drafting aid, then every dimension, through the routine; then the part's
// drafting-parameter entity through `parameter_entity` when one is given.
void cycle_drafting(EntityRoutine routine, void (*parameter_entity)(tag_t)) {
  // A local copy of the type is needed because both the host walk and the routine take it by
  // address.
  for (int type : {static_cast<int>(RM_TYPE_DRAFTING_AID), static_cast<int>(RM_TYPE_DIMENSION)}) {
    int state = 0;
    tag_t entity = NULL_TAG;
    for (rm610(&type, &entity, &state); entity != NULL_TAG; rm611(&entity, &state)) routine(&entity, &type);
  }
  // The parameter entity comes after all aids and dimensions because its step ends by logging it
  // for deletion. A part without one keeps its global settings untouched.
  if (parameter_entity == nullptr) return;
  const tag_t entity = first_parameter_entity();
  if (entity != NULL_TAG) parameter_entity(entity);
}

template <class Body>
void guarded(Body body) {
  // Common frame of the public passes. The line stamped on an exception is the one in this
  // template, whichever pass failed.
  varnel::StorageMark mark;
  try {
    body();
  } catch (...) {
    varnel::stamp_and_rethrow(kSourceFile, __LINE__);
  }
}

// The entity routines can be called directly with some other type, so each tests this first and
// then does nothing.
bool is_drafting(const int* type) { return *type == RM_TYPE_DRAFTING_AID || *type == RM_TYPE_DIMENSION; }

// ---------------------------------------------------------------------------
// Pre-V8
// ---------------------------------------------------------------------------
void convert_pre_v8() { cycle_drafting(ann_convert_pre_v8_entity, remove_parameter_entity); }

// ---------------------------------------------------------------------------
// Pre-V10
// ---------------------------------------------------------------------------
// Sources of the items of a rewritten record: an item of the old record (from 1), 0
// for a zero, or one of these.
constexpr int kLinkFlag = -1;  // 1 when the entity holds old link records, else 0
constexpr int kOne = -2;

constexpr int kAnySubtype = -1;
// One row per layout change: which entity it fits, the code and counts of the old record, and for
// each item of the new record where its value comes from. The lengths of the two source lists fix
// the counts of the new record.
struct PreV10Rewrite {
  int type;
  int subtype;
  int old_code;
  int old_ints;
  int old_reals;
  int new_code;
  std::vector<int> ints;   // per new int, its source among the old ints
  std::vector<int> reals;  // per new real, its source among the old reals
};
// Built on the first call and shared afterwards. The dimension row turns 27 ints and 7 reals into
// 30 and 8: int 28 is 0, int 29 repeats old int 22, int 30 is 1 and real 8 repeats old real 6.
const std::vector<PreV10Rewrite>& pre_v10_rewrites() {
  static const std::vector<PreV10Rewrite> table = {
      {25, 2, 1246114, 7, 3, 2114114, {1, 2, 3, 4, 5, 7, kLinkFlag, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {1, 2, 3}},
      {25, 4, 1246018, 7, 3, 2114178, {1, 2, 3, 4, 5, 7, kLinkFlag, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {1, 2, 3}},
      {25, 3, 983906, 7, 2, 1852002, {1, 2, 3, 4, 6, 7, kLinkFlag, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {1, 2}},
      {25, 5, 1180418, 2, 4, 1458850, {1, 2}, {1, 2, 3, 4, 0}},
      {26, kAnySubtype, 3620578, 27, 7, 4080162,
       {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
        16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 0,  22, kOne},
       {1, 2, 3, 4, 5, 6, 7, 6}},
  };
  return table;
}

void rewrite_pre_v10_record(tag_t entity, const PreV10Rewrite& row) {
  if (count_of_code(entity, row.old_code) == 0) return;
  // Record 1 is the only one carried over, although remove_all below deletes every record of the
  // old code.
  const std::vector<int> old_ints = read_ints(entity, row.old_code, 1, 1, row.old_ints);
  const std::vector<double> old_reals = read_reals(entity, row.old_code, 1, row.old_ints + 1, row.old_reals);
  const int link_flag = count_of_code(entity, kOldLinks) > 0 ? 1 : 0;
  std::vector<int> ints;
  // Sources count from 1 and vectors from 0, hence s - 1. For an aid of subtype 2, new int 6 is
  // old int 7, new int 7 is the link flag and new int 8 is old int 6.
  for (int s : row.ints)
    ints.push_back(s > 0 ? old_ints[static_cast<std::size_t>(s - 1)] : s == kLinkFlag ? link_flag : s == kOne ? 1 : 0);
  std::vector<double> reals;
  for (int s : row.reals) reals.push_back(s > 0 ? old_reals[static_cast<std::size_t>(s - 1)] : 0.0);
  const int r = new_record(entity, row.new_code);
  write_ints(entity, row.new_code, r, 1, ints);
  // The reals start right behind the new ints: at item 21 for 20 ints, at item 31 for the 30 of a
  // dimension.
  write_reals(entity, row.new_code, r, static_cast<int>(ints.size()) + 1, reals);
  remove_all(entity, row.old_code);
}

void rewrite_misc_record(tag_t entity) {
  if (count_of_code(entity, kMiscRecord) == 0) return;
  // One real is all that survives of the old record; it becomes item 4, behind three zero ints,
  // with the tolerance 0.002 as item 5.
  const double value = read_reals(entity, kMiscRecord, 1, 1, 1)[0];
  const int r = new_record(entity, kAidFlags);
  write_ints(entity, kAidFlags, r, 1, {0, 0, 0});
  write_reals(entity, kAidFlags, r, 4, {value, kAidFlagsTolerance});
  remove_all(entity, kMiscRecord);
}

// Sets fixed pre-V10 values and derives three from the block itself: the text arrow type copies
// the arrow type, the GD&T size copies the tolerance size, and the double gap is twice the gap, so
// 0.1 gives 0.2. Of the entity nothing is read; it serves as the sign that these settings are due,
// and goes at the end.
void apply_pre_v10_parameter_entity(tag_t entity) {
  zjhost::GlobalBlock& dimspc = *zjhost::block("dimspc");
  dimspc.set_int(kDimspcGdtFrame, 0);
  ANN_GBL_set_all_around_symbol(0);
  ANN_GBL_set_gdt_fill_arrowhead(0);
  ANN_GBL_set_arc_length_symbol(0);
  dimspc.set_int(kDimspcTextArrowType, dimspc.get_int(kDimspcArrowType));
  ANN_GBL_set_radius_dim_type(1);
  ANN_GBL_set_gdt_arrow_fill_dist(0.002);
  dimspc.set_real(kDimspcGdtSize, dimspc.get_real(kDimspcToleranceSize));
  ANN_GBL_set_cl_ext_distance(0.25);
  ANN_GBL_set_cl_gap_size(0.0625);
  ANN_GBL_set_cl_cross_size(0.125);
  ANN_GBL_set_cl_angle(0.0);
  ANN_GBL_set_intersection_dist(0.125);
  dimspc.set_real(kDimspcDoubleGap, 2.0 * dimspc.get_real(kDimspcGap));
  ANN_GBL_set_target_point_angle(0.0);
  remove_parameter_entity(entity);
}

// ---------------------------------------------------------------------------
// V10 defaults
// ---------------------------------------------------------------------------
struct V10AidRow {
  // Ties an aid subtype to the table indexes of its old and new records. The counts describe the
  // old record; the new one holds one int and three reals more.
  int subtype;
  int old_index;
  int old_ints;
  int old_reals;
  int new_index;
  bool angle_by_type;  // the arrow angle follows old int 3 (else the narrow angle)
};
constexpr V10AidRow kV10AidRows[] = {
    {1, 60, 2, 1, 1110, false},    {2, 1060, 20, 3, 1108, true}, {3, 1062, 20, 2, 1106, true},
    {4, 1064, 20, 3, 1104, true},  {5, 1066, 2, 5, 1102, false}, {6, 68, 3, 4, 1114, false},
    {8, 1090, 2, 4, 1100, false},  {9, 1068, 2, 3, 1112, false},
};
constexpr int kLabelBitCleared = 8;
constexpr int kLabelBitSet = 4;

// The aid's parameter record of its subtype with the arrow values and the text size
// appended; answers the text size (0 without a record of the subtype).
double set_v10_aid_parms(tag_t aid, int subtype) {
  for (const V10AidRow& row : kV10AidRows) {
    if (row.subtype != subtype) continue;
    const int old_code = code(row.old_index);
    // Answering 0 here makes the caller fall back to a text size from the length scale.
    if (count_of_code(aid, old_code) == 0) return 0.0;
    std::vector<int> ints = read_ints(aid, old_code, 1, 1, row.old_ints);
    std::vector<double> reals = read_reals(aid, old_code, 1, row.old_ints + 1, row.old_reals);
    const double text_size = kTextSizeFactor * reals[0];
    // Old int 3 may be read only in rows marked for it, which all have 20 ints; several of the
    // others have just 2.
    const double angle = row.angle_by_type ? arrow_angle(ints[2]) : kNarrowArrowAngle;
    // Clears bit value 8 and sets 4, leaving the rest: 9 becomes 1 + 4 = 5.
    if (subtype == 2) ints[1] = (ints[1] & ~kLabelBitCleared) | kLabelBitSet;
    // The appended int moves the reals up by one: a 20-int record becomes 21 ints with reals from
    // item 22. For subtype 2 these are the 21 ints that set_pre_v13_label_bits reads.
    ints.push_back(2);
    reals.insert(reals.end(), {kArrowLengthFactor * length_scale(), angle, text_size});
    const int new_code = code(row.new_index);
    const int r = new_record(aid, new_code);
    write_ints(aid, new_code, r, 1, ints);
    write_reals(aid, new_code, r, static_cast<int>(ints.size()) + 1, reals);
    remove_all(aid, old_code);
    return text_size;
  }
  return 0.0;
}

// The frame settings of a GD&T aid (subtype 4) without a frame record, from the part's.
// The host's frame routine takes two settings and two sizes (as the fix-up pass hands
// them from the part's preferences); the third word of the block's settings, at byte
// 508, has no place in it and is not passed.
void set_v10_frame(tag_t aid) {
  // An aid that has its own frame record keeps it; the part's settings only fill the gap.
  if (count_of(aid, kFrameRecord) > 0) return;
  const zjhost::GlobalBlock& dimspc = *zjhost::block("dimspc");
  const int grip = dimspc.get_int(kDimspcGdtFrame);
  const int fill = dimspc.get_int(kDimspcGdtFill);
  const double frame = dimspc.get_real(kDimspcFrameSize);
  const double distance = dimspc.get_real(kDimspcFillDistance);
  es2594(&aid, &grip, &fill, &frame, &distance);
}

// The dimension's parameter record with dual units, arrow values and text size;
// answers the text size (0 without one).
double set_v10_dimension_parms(tag_t dimension) {
  const int old_code = code(kOldV10DimensionParms);
  if (count_of_code(dimension, old_code) == 0) return 0.0;
  std::vector<int> ints = read_ints(dimension, old_code, 1, 1, 30);
  std::vector<double> reals = read_reals(dimension, old_code, 1, 31, 8);
  // Makes room for one int and five reals, zeroed. This must come before the unit conversion,
  // which writes through references to reals[8] and reals[9].
  ints.resize(31);
  reals.resize(13);
  const double text_size = kTextSizeFactor * reals[0];
  // Reals 2 and 3 are the primary values, and their dual forms go to the new reals 9 and 10. Real
  // 1, the source of the text size, is not converted.
  convert_dual_units(ints[9], ints[10], reals[1], reals[2], reals[8], reals[9]);
  ints[30] = 2;
  // Clears bit values 4 and 8 together, then sets both when int 15 is 3 and only 4 otherwise: 9
  // becomes 13 or 5.
  ints[17] = (ints[17] & ~12) | (ints[14] == 3 ? 12 : 4);
  reals[10] = kArrowLengthFactor * length_scale();
  reals[11] = arrow_angle(ints[21]);
  reals[12] = text_size;
  const int new_code = code(kV9DimensionParms);
  const int r = new_record(dimension, new_code);
  write_ints(dimension, new_code, r, 1, ints);
  write_reals(dimension, new_code, r, 32, reals);
  // Takes away just record 1, the one that was converted, where the aid routine removes all
  // records of the code.
  remove_first(dimension, old_code);
  return text_size;
}

// Each old text link (always record 1 of its code) into a text link to the same text.
void convert_v10_text_links(tag_t entity) {
  int old_code = kOldTextLink;
  int new_code = kTextLink;
  int one = 1;
  // k only counts the rounds. Each round ends by deleting record 1, which makes the next old link
  // the new record 1.
  for (int k = count_of_code(entity, old_code); k >= 1; --k) {
    tag_t text = NULL_TAG;
    rm424(&entity, &old_code, &one, &text);
    const std::vector<int> kinds = read_ints(entity, old_code, 1, 2, 4);
    const std::vector<double> place = read_reals(entity, old_code, 1, 6, 2);
    const std::vector<double> item14 = read_reals(entity, old_code, 1, 14, 1);
    const std::vector<double> item18 = read_reals(entity, old_code, 1, 18, 1);
    const std::vector<double> items22 = read_reals(entity, old_code, 1, 22, 3);
    const int partner = 0;
    int r = 0;
    // Makes the new link to the text read from the old one and answers its record number in r, so
    // it has to run before the item writes.
    rm208(&entity, &new_code, &partner, &text, &r);
    write_ints(entity, new_code, r, 2, kinds);
    write_reals(entity, new_code, r, 6, place);
    write_reals(entity, new_code, r, 14, item14);
    write_reals(entity, new_code, r, 18, item18);
    write_reals(entity, new_code, r, 22, items22);
    // These three items are not taken from the old link; each new link starts them at 1.0.
    for (int item : {34, 38, 42}) write_reals(entity, new_code, r, item, {1.0});
    rm310(&entity, &old_code, &one);
  }
}

// Copies the arrowheads one by one and gives each the arrow length, angle and text size that the
// old record lacked. The text size is that of the entity's parameter record or the caller's
// fallback.
void convert_v10_arrowheads(tag_t entity, double text_size) {
  const int n = count_of_code(entity, kOldArrowheads);
  for (int s = 1; s <= n; ++s) {
    const std::vector<int> ints = read_ints(entity, kOldArrowheads, s, 1, 2);
    const std::vector<double> ends = read_reals(entity, kOldArrowheads, s, 3, 2);
    const std::vector<double> item11 = read_reals(entity, kOldArrowheads, s, 11, 1);
    const int r = new_record(entity, kArrowheads);
    // The third int, fixed at 2, shifts what follows by one: the ends move from items 3 and 4 to 4
    // and 5, and item 11 moves to 12.
    write_ints(entity, kArrowheads, r, 1, {ints[0], ints[1], 2});
    write_reals(entity, kArrowheads, r, 4, ends);
    write_reals(entity, kArrowheads, r, 12, item11);
    write_reals(entity, kArrowheads, r, 16, {kArrowLengthFactor * length_scale()});
    write_reals(entity, kArrowheads, r, 20, {arrow_angle(ints[0])});
    write_reals(entity, kArrowheads, r, 24, {text_size});
  }
  // Deleting after the loop keeps the record numbers s valid while the old records are read.
  remove_all(entity, kOldArrowheads);
}

// Gives the part's global settings the values that the entity routines give single records: 0.1 of
// the character size as text size, 0.02 of the length scale as arrow length, and the angle by
// arrow type.
void apply_v10_parameter_entity(tag_t entity) {
  ANN_GBL_set_ud_symbol_scale(1.0);
  ANN_GBL_set_ud_aspect_ratio(1.0);
  ANN_GBL_set_ud_symbol_length(0.0);
  ANN_GBL_set_ud_symbol_height(0.0);
  ANN_GBL_set_ud_symbol_size_flag(1);
  ANN_GBL_set_vertical_text_just(1);
  ANN_GBL_set_filled_arrowhead(2);
  zjhost::GlobalBlock& dimspc = *zjhost::block("dimspc");
  for (std::size_t at : kDimspcSymbolScales) dimspc.set_real(at, 1.0);
  dimspc.set_real(kDimspcTextSize, kTextSizeFactor * dimspc.get_real(kDimspcCharSize));
  dimspc.set_real(kDimspcArrowLength, kArrowLengthFactor * length_scale());
  dimspc.set_real(kDimspcArrowAngle, arrow_angle(dimspc.get_int(kDimspcArrowType)));
  // convert_dual_units changes its arguments in place, so the four block values pass through
  // locals and are then all written back.
  double a = dimspc.get_real(kDimspcValue1);
  double b = dimspc.get_real(kDimspcValue2);
  double dual_a = dimspc.get_real(kDimspcDual1);
  double dual_b = dimspc.get_real(kDimspcDual2);
  convert_dual_units(dimspc.get_int(kDimspcUnits), dimspc.get_int(kDimspcDualUnits), a, b, dual_a, dual_b);
  dimspc.set_real(kDimspcValue1, a);
  dimspc.set_real(kDimspcValue2, b);
  dimspc.set_real(kDimspcDual1, dual_a);
  dimspc.set_real(kDimspcDual2, dual_b);
  remove_parameter_entity(entity);
}

// ---------------------------------------------------------------------------
// Pre-V13
// ---------------------------------------------------------------------------
void convert_pre_v13_point(tag_t entity) {
  if (count_of_code(entity, kOldPoint) == 0) return;
  const std::vector<double> point = read_reals(entity, kOldPoint, 1, 1, 2);
  const int r = new_record(entity, kPoint);
  // The new record holds four reals: the two old ones and two zeros behind them.
  write_reals(entity, kPoint, r, 1, {point[0], point[1], 0.0, 0.0});
  remove_first(entity, kOldPoint);
}

// A draft point on a curve of type 5 or 6 whose curve flag (real 8 of its curve data)
// is unset gets 2 when its parameter (real 7) is off the curve's start, else 1.
void set_pre_v13_draft_point_flag(tag_t point) {
  int data = kParameterEntityData;
  // Needs a link to a curve and at least two data elements, since item 2 is read next; only the
  // value 5 there goes on.
  if (count_of_code(point, kOldLinks) == 0 || element_count(point, data) < 2) return;
  int second = 2;
  int one = 1;
  int value = 0;
  rm402(&point, &data, &second, &one, &value);
  if (value != 5) return;
  int links = kOldLinks;
  tag_t curve = NULL_TAG;
  rm424(&point, &links, &one, &curve);
  if (varnel::drafting::entity_or_null(curve) == NULL_TAG) return;  // no curve to evaluate
  double range[2];
  double ends[6];
  int error = 0;
  // Must run before crvdat_x is read, so that the curve type and start belong to this point's
  // curve.
  e7009(&curve, range, ends, &error);
  const zjhost::GlobalBlock& crvdat = *zjhost::block("crvdat_x");
  const int curve_type = crvdat.get_int(kCrvdatType);
  int c = kCurveData;
  // Eight elements are required because items 7 and 8 are read together and item 8 may be written.
  if ((curve_type != 5 && curve_type != 6) || element_count(point, c) < 8) return;
  std::array<double, 2> item{};
  int seventh = 7;
  int two = 2;
  rm403(&point, &c, &seventh, &two, item.data());
  const double zero = 0.0;
  const int mode = 0;
  // An answer of 0 for real 8 compared with 0.0 ends the routine here and leaves the stored flag
  // alone.
  if (h805(&item[1], &zero, &mode) == 0) return;
  // With a start of 0.0, a parameter of 0.5 gives 2, while 0.000005 lies within the tolerance and
  // gives 1.
  const double flag = std::fabs(item[0] - crvdat.get_real(kCrvdatStart)) > 1e-5 ? 2.0 : 1.0;
  int eighth = 8;
  rm413(&point, &c, &eighth, &one, &flag);
}

// Int 5 of the label aid's record keeps bits 0 and 1; int 2 gets bit 2.
void set_pre_v13_label_bits(tag_t aid) {
  if (count_of_code(aid, kLabelAid) == 0) return;
  // Changed in place: all 21 ints of record 1 are read and written back, and the reals behind them
  // are not touched.
  std::vector<int> ints = read_ints(aid, kLabelAid, 1, 1, 21);
  const int first = 0;
  const int width = 2;
  // Extracts two bits from bit 0, so 13 (binary 1101) becomes 1.
  ints[4] = mbtex(&ints[4], &first, &width);
  const int bit = 2;
  mbtst(&ints[1], &bit);
  write_ints(aid, kLabelAid, 1, 1, ints);
}

}  // namespace

// Dimensions get their parameter records moved to a new code with one more int; aids and
// dimensions alike get an arrow length when they have an arrow record.
void ann_convert_pre_v8_entity(const tag_t* entity, const int* type) {
  if (!is_drafting(type)) return;
  const tag_t e = *entity;
  if (*type == RM_TYPE_DIMENSION) {
    const int n = count_of_code(e, kPreV8Dimension);
    const int converted = code(kConvertedPreV8Dimension);
    for (int r = 1; r <= n; ++r) {
      std::vector<int> ints = read_ints(e, kPreV8Dimension, r, 1, 26);
      const std::vector<double> reals = read_reals(e, kPreV8Dimension, r, 27, 7);
      // The added int, set to 1, makes 27 ints, so the 7 reals that began at item 27 are written
      // from item 28. The pre-V10 table expects these counts.
      ints.push_back(1);
      const int added = new_record(e, converted);
      write_ints(e, converted, added, 1, ints);
      write_reals(e, converted, added, 28, reals);
    }
    // All n old records go in one run after the loop, since deleting inside it would shift the
    // numbers being read.
    if (n > 0) {
      int c = kPreV8Dimension;
      int first = 1;
      int count = n;
      rm222(&e, &c, &first, &count);
    }
  }
  if (count_of(e, kArrowRecord) > 0) {
    int c = code(kArrowLength);
    int one = 1;
    const double length = 2.5;
    rm203(&e, &c, &one, &length);
  }
}

void ann_convert_pre_v10_entity(const tag_t* entity, const int* type) {
  if (!is_drafting(type)) return;
  const tag_t e = *entity;
  const int subtype = RM_ask_entity_subtype(e);
  // At most one row applies. Aids of a subtype without a row keep their parameter record, but the
  // misc record below is handled for all aids and dimensions.
  for (const PreV10Rewrite& row : pre_v10_rewrites())
    if (row.type == *type && (row.subtype == kAnySubtype || row.subtype == subtype)) {
      rewrite_pre_v10_record(e, row);
      break;
    }
  rewrite_misc_record(e);
}

// The parameter record is handled first because it yields the text size that the arrowheads need
// at the end.
void ann_set_v10_entity_defaults(const tag_t* entity, const int* type) {
  if (!is_drafting(type)) return;
  const tag_t e = *entity;
  double text_size = 0.0;
  if (*type == RM_TYPE_DRAFTING_AID) {
    const int subtype = RM_ask_entity_subtype(e);
    text_size = set_v10_aid_parms(e, subtype);
    if (subtype == 4) set_v10_frame(e);
  } else {
    text_size = set_v10_dimension_parms(e);
  }
  convert_v10_text_links(e);
  // Written as a negated comparison so that 0, a negative size and a NaN all take the fallback. A
  // length scale of 25.4 gives 0.0127.
  if (!(text_size > kSmallestTextSize)) text_size = kFallbackTextFactor * length_scale();
  convert_v10_arrowheads(e, text_size);
}

void ann_convert_pre_v13_entity(const tag_t* entity, const int* type) {
  if (!is_drafting(type)) return;
  const tag_t e = *entity;
  // Points are converted on aids and dimensions; the flag and label steps below concern aids
  // alone.
  convert_pre_v13_point(e);
  if (*type != RM_TYPE_DRAFTING_AID) return;
  const int subtype = RM_ask_entity_subtype(e);
  if (subtype == kDraftPointSubtype) set_pre_v13_draft_point_flag(e);
  if (subtype == 2) set_pre_v13_label_bits(e);
}

// Runs the pre-V8 conversion only when the part has a drafting-parameter entity whose data record
// count is not 37. A part without that entity is left as it is.
void ann_check_v8_drafting_format() {
  guarded([] {
    const tag_t entity = first_parameter_entity();
    if (entity != NULL_TAG && count_of_code(entity, kParameterEntityData) != kV8ParameterDataCount) convert_pre_v8();
  });
}

// Converts without the count test of ann_check_v8_drafting_format, for callers that already know
// the part needs it.
void ann_convert_pre_v8_drafting() {
  guarded(convert_pre_v8);
}

void ann_convert_pre_v10_drafting() {
  guarded([] { cycle_drafting(ann_convert_pre_v10_entity, apply_pre_v10_parameter_entity); });
}

// Reads 30 ints and 8 reals from a dimension and 20 ints from aids of subtypes 2 to 4, the sizes
// the pre-V10 pass writes.
void ann_set_v10_drafting_defaults() {
  guarded([] { cycle_drafting(ann_set_v10_entity_defaults, apply_v10_parameter_entity); });
}

void ann_convert_pre_v13_drafting() {
  // Passes no parameter step, so this pass changes records of aids and dimensions but no global
  // setting.
  guarded([] { cycle_drafting(ann_convert_pre_v13_entity, nullptr); });
}
